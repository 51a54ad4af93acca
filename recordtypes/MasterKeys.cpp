#include "recordtypes/MasterKeys.h"

#include "data/QvMSAccess.h"

namespace {

// Parameters bound in the order in which their names first occur: :NewKey, then :OldKey.
const QString MoveLinksStatement = QStringLiteral(
    "UPDATE %1\r\n"
    "  SET %2 = :NewKey\r\n"
    "  WHERE %2 = :OldKey\r\n"
    "  AND %3 NOT IN (SELECT %3\r\n"
    "    FROM %1\r\n"
    "    WHERE %2 = :NewKey)");
const QString MoveAllStatement = QStringLiteral("UPDATE %1 SET %2 = :NewKey WHERE %2 = :OldKey");
const QString DeleteLinksStatement = QStringLiteral("DELETE FROM %1 WHERE %2 = :OldKey");

}  // namespace

TMasterKeys::TMasterKeys(TQvSQLDatabase& connection, const QString& keyStatement, const QString& dup,
                         const QString& main)
    : FConnection(connection),
      FOld(QueryValue(connection, keyStatement, {dup}).toString()),
      FNew(QueryValue(connection, keyStatement, {main}).toString()) {}

void TMasterKeys::MoveLinks(const QString& table, const QString& keyColumn,
                            const QString& otherColumn) const {
    FConnection.ExecSQL(MoveLinksStatement.arg(table, keyColumn, otherColumn), {FNew, FOld});
}

void TMasterKeys::DeleteLinks(const QString& table, const QString& keyColumn) const {
    FConnection.ExecSQL(DeleteLinksStatement.arg(table, keyColumn), {FOld});
}

void TMasterKeys::MoveAll(const QString& table, const QString& keyColumn) const {
    FConnection.ExecSQL(MoveAllStatement.arg(table, keyColumn), {FNew, FOld});
}

void TMasterKeys::MergeVehicleAndVesselLinks(const QString& kind) const {
    const QString keyColumn = kind + QStringLiteral("Key");
    for (const char* master : {"Vehicle", "Vessel"}) {
        const QString links = QStringLiteral("VAZ.MasterIndexes.") + QLatin1String(master) + kind;
        MoveLinks(links, keyColumn, QLatin1String(master) + QStringLiteral("Key"));
        DeleteLinks(links, keyColumn);
    }
}
