#include "search/MniSearchData.h"

#include "data/QvSQLDatabase.h"
#include "search/FilterText.h"

namespace {

// The person's columns as the search grid shows them.
const QString PersonColumns = QStringLiteral(
    " MNI.ECSOID, UPPER(MNI.LNAME) AS LNAME, UPPER(MNI.FNAME) AS FNAME, UPPER(MNI.MNAME) AS MNAME, "
    "UPPER(MNI.TITLE) AS TITLE, MNI.DOB, \r\n"
    " ISNULL(CAST(cfg.dbo.fnqv_AgeOnDate(MNI.DOB, GETDATE()) AS varchar(5)), MNI.APPROX_AGE) AS APPROX_AGE, "
    "MNI.RACE, MNI.SEX, MNI.HEIGHT, \r\n"
    " MNI.WEIGHT, MNI.HAIR, MNI.EYES, MNI.SSN, MNI.IDNO, MNI.IDSTATE, MNI.IDTYPE, MNI.OCA, MNI.I_VIOLENT, "
    "MNI.I_DECEASED, \r\n"
    " MNI.I_SUICIDE, MNI.I_UNIVPRE, MNI.I_LEO, MNI.I_STATEATT, MNI.I_ThreatToLawEnforcement, MNI.WARACT, "
    "MNI.FI_REQUEST, MNI.JAILBOOK, MNI.TWARNING, \r\n"
    " MNI.B_CITY, MNI.B_COUNTY, MNI.B_STATE, MNI.B_NATION, MNI.CITIZEN_OF, MNI.UNIQUEKEY, MNI.FBI, "
    "Cfg.dbo.fnqv_IsJuvenile2(MNI.DOB, GetDate(), GetDate(), 'General') AS Juv");
// %1 the columns, %2 the tables, %3 the condition.
const QString UnionPartSql = QStringLiteral("SELECT \r\n%1\r\n\r\nFROM %2\r\n \r\nWHERE\r\n%3");
const QString AllPersonsSql = QStringLiteral("SELECT \r\n%1\r\n\r\nFROM MNI");
const QString UnionSeparator = QStringLiteral("\r\n UNION \r\n");
// %1 "TOP limit " or nothing.
const QString UnionSearchSql =
    QStringLiteral("SELECT %1* FROM (%2) TEMP_TABLE ORDER BY LNAME, FNAME, MNAME, TITLE, DOB, UNIQUEKEY");
const QString AliasJoin = QStringLiteral("MNI_AKA.ECSOID = MNI.ECSOID");
const QString NicknameJoin = QStringLiteral("MNI_SNAM.ECSOID = MNI.ECSOID");

const QString IdTypesSql = QStringLiteral("SELECT * FROM MNI.dbo.CFG_MNI_ID_TYPE WHERE Enabled = '1'");
const QString TrackingChoicesSql = QStringLiteral(
    "SELECT Description, UniqueKey, Include FROM Cfg..CfgSpecialTrackingChoices (nolock) WHERE Category = "
    "%1");
const QString ByDescription = QStringLiteral("\nORDER BY Description");
const QString NoMonitoringStatus = QStringLiteral("\nUNION ALL SELECT '<none>', NULL, 1");
// Category numbers of the special-tracking choices.
constexpr int MonitoringStatus = 1;
constexpr int ConvictionType = 2;
constexpr int OffenderTier = 3;
constexpr int TrackingType = 9;
const QString OccupationValuesSql = QStringLiteral(
    "SELECT DISTINCT %1 FROM MNI.dbo.MNI_OCCU (READUNCOMMITTED) WHERE LTRIM(RTRIM(%1)) <> '' ORDER BY %1");

// The name terms of a part: one per name given, joined by AND after the part's join.
QString PartCondition(const QString& join, const QStringList& columns, const QStringList& values,
                      bool soundex) {
    QStringList terms;
    if (!join.isEmpty())
        terms.append(join);
    for (qsizetype i = 0; i < columns.size(); ++i) {
        if (!values[i].isEmpty())
            terms.append(SqlPrefixCondition(columns[i], values[i], soundex));
    }
    return terms.join(QStringLiteral(" AND "));
}

}  // namespace

QString MniUnionSearchSql(const TMniNameSearch& search, int limit) {
    const QStringList names = {search.LastName.trimmed(), search.FirstName.trimmed(),
                               search.MiddleName.trimmed()};
    const QString nickname = search.Nickname.trimmed();
    const bool anyName =
        std::any_of(names.begin(), names.end(), [](const QString& name) { return !name.isEmpty(); });
    QStringList parts;
    const QString person =
        PartCondition({}, {QStringLiteral("LNAME"), QStringLiteral("FNAME"), QStringLiteral("MNAME")}, names,
                      search.UseSoundex);
    if (!person.isEmpty())
        parts.append(UnionPartSql.arg(PersonColumns, QStringLiteral("MNI"), person));
    if (anyName)
        parts.append(
            UnionPartSql.arg(PersonColumns, QStringLiteral("MNI, MNI_AKA"),
                             PartCondition(AliasJoin,
                                           {QStringLiteral("MNI_AKA.LNAME"), QStringLiteral("MNI_AKA.FNAME"),
                                            QStringLiteral("MNI_AKA.MNAME")},
                                           names, search.UseSoundex)));
    if (!nickname.isEmpty())
        parts.append(UnionPartSql.arg(PersonColumns, QStringLiteral("MNI, MNI_SNAM"),
                                      PartCondition(NicknameJoin, {QStringLiteral("MNI_SNAM.STREETNAME")},
                                                    {nickname}, search.UseSoundex)));
    const QString persons = parts.isEmpty() ? AllPersonsSql.arg(PersonColumns) : parts.join(UnionSeparator);
    return UnionSearchSql.arg(limit > 0 ? QStringLiteral("TOP %1 ").arg(limit) : QString(), persons);
}

TMniSearchData::TMniSearchData(TQvSQLDatabase& configuration) : FConfiguration(configuration) {
    PrepareReadOnlyQuery(FqryIDType, configuration, QStringLiteral("qryIDType"), IdTypesSql);
    PrepareReadOnlyQuery(FqryMonitoringStatus, configuration, QStringLiteral("qryMonitoringStatus"),
                         TrackingChoicesSql.arg(MonitoringStatus) + NoMonitoringStatus + ByDescription);
    PrepareReadOnlyQuery(FqryConvictionType, configuration, QStringLiteral("qryConvictionType"),
                         TrackingChoicesSql.arg(ConvictionType) + ByDescription);
    PrepareReadOnlyQuery(FqryOffenderTier, configuration, QStringLiteral("qryOffenderTier"),
                         TrackingChoicesSql.arg(OffenderTier) + ByDescription);
    PrepareReadOnlyQuery(FqryTrackingType, configuration, QStringLiteral("qryTrackingType"),
                         TrackingChoicesSql.arg(TrackingType));
}

void TMniSearchData::Open() {
    for (TQvMSQuery* query :
         {&FqryIDType, &FqryMonitoringStatus, &FqryConvictionType, &FqryOffenderTier, &FqryTrackingType}) {
        if (!query->Active())
            query->Open();
    }
}

QStringList TMniSearchData::OccupationBusinesses() {
    return QueryColumn(FConfiguration, OccupationValuesSql.arg(QStringLiteral("Business")));
}

QStringList TMniSearchData::OccupationPositions() {
    return QueryColumn(FConfiguration, OccupationValuesSql.arg(QStringLiteral("Title")));
}
