// Next numbers of the configuration database, the current address and phone of a person,
// and unique keys made by the database.

#include "data/QvErrors.h"
#include "data/QvUniqueID.h"
#include "data/embedded/EmbeddedRoutines.h"
#include "site/SiteRoutines.h"

#include <QDate>
#include <QRegularExpression>

namespace {

// Return codes of qvsp_GetNextNumber; its NextNumber then holds the description.
enum TNextNumberResult {
    NumberGiven = 0,
    NoSeries = 1,
    UnknownAgency = 2,
    UnknownServer = 3,
    SeriesExhausted = 4
};
constexpr int LargestSequence = 999999;

int Fail(TParams& p, TNextNumberResult code, const QString& description) {
    ParamValue(p, "NextNumber") = description;
    return code;
}

// The next report number of a series: agency, two-digit year, number type and a six-digit
// sequence that starts again every year. One UPDATE takes the number, so that two
// workstations asking at once never get the same one.
int GetNextNumber(TEmbeddedDatabase& db, TParams& p) {
    const QString type = ParamValue(p, "NumberType").toString().trimmed().toUpper();
    const QString agency = ParamValue(p, "Agency").toString().trimmed().toUpper();
    const QString server = ParamValue(p, "ServerKey").toString().trimmed();
    const QString cfg = QStringLiteral("Cfg");
    if (db.QueryValue(QStringLiteral("SELECT 1 FROM %1 WHERE ORG_ABBREV = ?1").arg(db.Table(cfg, "CFGAGNCY")),
                      {agency})
            .isNull())
        return Fail(p, UnknownAgency, QStringLiteral("Agency '%1' does not exist.").arg(agency));
    if (!server.isEmpty() &&
        db.QueryValue(QStringLiteral("SELECT 1 FROM %1 WHERE UniqueKey = ?1").arg(db.Table(cfg, "CfgServer")),
                      {server})
            .isNull())
        return Fail(p, UnknownServer,
                    QStringLiteral("Server key '%1' is not registered in CfgServer.").arg(server));
    // A series of this server comes before one that serves every server.
    const QVariant series =
        db.QueryValue(QStringLiteral("SELECT UniqueKey FROM %1 WHERE [TYPE] = ?1 AND AGENCY = ?2 AND "
                                     "(ServerKey = ?3 OR ServerKey IS NULL) "
                                     "ORDER BY ServerKey IS NULL LIMIT 1")
                          .arg(db.Table(cfg, "CfgNextNumber")),
                      {type, agency, server});
    if (series.isNull())
        return Fail(p, NoSeries,
                    QStringLiteral("There is no number series '%1' for agency '%2'.").arg(type, agency));
    const int year = QDate::currentDate().year();
    const int sequence =
        db.QueryValue(
              QStringLiteral("UPDATE %1 SET NextNumber = CASE WHEN CurrentYear = ?2 THEN NextNumber + 1 "
                             "ELSE 2 END, CurrentYear = ?2 WHERE UniqueKey = ?1 "
                             "RETURNING NextNumber - 1")
                  .arg(db.Table(cfg, "CfgNextNumber")),
              {series, year})
            .toInt();
    if (sequence > LargestSequence)
        return Fail(p, SeriesExhausted,
                    QStringLiteral("The number series '%1' of agency '%2' is used up for %3.")
                        .arg(type, agency)
                        .arg(year));
    ParamValue(p, "NextNumber") = agency + QStringLiteral("%1").arg(year % 100, 2, 10, QLatin1Char('0')) +
                                  type + QStringLiteral("%1").arg(sequence, 6, 10, QLatin1Char('0'));
    return NumberGiven;
}

// Makes one row of a person's rows current and the others of the same kind not: answers 0,
// or 1 when the person has no such row (nothing changes then).
int SetCurrent(TEmbeddedDatabase& db, const QString& table, const QString& personColumn,
               const QString& flagColumn, const QString& sameKind, const QVariantList& values) {
    const QString rows = db.Table(QStringLiteral("MNI"), table);
    if (db.QueryValue(QStringLiteral("SELECT 1 FROM %1 WHERE %2 = ?1 AND UniqueKey = ?2%3")
                          .arg(rows, personColumn, sameKind),
                      values)
            .isNull())
        return 1;
    db.Exec(QStringLiteral("UPDATE %1 SET %2 = CASE WHEN UniqueKey = ?2 THEN 1 ELSE 0 END "
                           "WHERE %3 = ?1%4 AND %2 <> CASE WHEN UniqueKey = ?2 THEN 1 ELSE 0 END")
                .arg(rows, flagColumn, personColumn, sameKind),
            values);
    return 0;
}

int SetAddressCurrent(TEmbeddedDatabase& db, TParams& p) {
    return SetCurrent(db, QStringLiteral("MNI_ADD"), QStringLiteral("ECSOID"), QStringLiteral("CurrentAdd"),
                      QString(), {ParamValue(p, "MNINumber"), ParamValue(p, "UniqueKey")});
}

int SetPhoneCurrent(TEmbeddedDatabase& db, TParams& p) {
    return SetCurrent(
        db, QStringLiteral("MNI_PHONE"), QStringLiteral("MNINo"), QStringLiteral("PrimaryNumber"),
        QStringLiteral(" AND PhoneType = ?3"),
        {ParamValue(p, "MNINumber"), ParamValue(p, "UniqueKey"), ParamValue(p, "PhoneType").toInt()});
}

QVariant UniqueIdOfGuid(TEmbeddedDatabase&, const QVariantList& args) {
    if (args[0].isNull())
        return {};
    static const QRegularExpression guidPattern(QStringLiteral(
        "^\\{?[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}\\}?$"));
    const QString text = args[0].toString().trimmed();
    if (!guidPattern.match(text).hasMatch())
        throw EQvError(QStringLiteral("'%1' is not a GUID.").arg(text));
    return UniqueKeyFromGuid(QUuid::fromString(text));
}

}  // namespace

void RegisterRecordRoutines() {
    TEmbeddedRoutines::RegisterProcedure({QStringLiteral("qvsp_GetNextNumber"),
                                          {"NumberType", "Agency", "ServerKey", "NextNumber"},
                                          {QStringLiteral("Cfg")},
                                          GetNextNumber});
    TEmbeddedRoutines::RegisterProcedure({QStringLiteral("spqv_SetAddressCurrent"),
                                          {"MNINumber", "UniqueKey"},
                                          {QStringLiteral("MNI")},
                                          SetAddressCurrent});
    TEmbeddedRoutines::RegisterProcedure({QStringLiteral("spqv_SetPhoneCurrent"),
                                          {"MNINumber", "UniqueKey", "PhoneType"},
                                          {QStringLiteral("MNI")},
                                          SetPhoneCurrent});
    TEmbeddedRoutines::RegisterFunction({QStringLiteral("fnqv_GetUniqueID"), 1, true, {}, UniqueIdOfGuid});
}
