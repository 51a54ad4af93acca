#include "tests/drills/SiteConsistency.h"

#include "recordtypes/UMNIMergeCommon.h"

namespace {

struct TMasterTable {
    const char* MergeType;
    const char* Database;
    const char* Select;
};

const TMasterTable MasterTables[] = {{"MNI", "MNI", "SELECT ECSOID FROM MNI"},
                                     {"MBI", "MBI", "SELECT ECSOBID FROM MBI"},
                                     {"MVI", "VAZ", "SELECT MVINo FROM MasterIndexes.Vehicle"},
                                     {"MHI", "VAZ", "SELECT MHINo FROM MasterIndexes.Vessel"}};

// The biometric clean-up deletes the older records of each kind: rows that may go.
const QString CleanedUpTable = QStringLiteral("MNIBiometrics");

const QString SelectTwoCurrentRows = QStringLiteral(
    "SELECT ECSOID FROM MNI_ADD WHERE CurrentAdd = 1 GROUP BY ECSOID HAVING COUNT(*) > 1 UNION "
    "SELECT MNINo FROM MNI_PHONE WHERE PrimaryNumber = 1 GROUP BY MNINo, PhoneType HAVING COUNT(*) > 1");

// Two columns of a statement's rows: the first as key, the second as value.
QHash<QString, QString> Pairs(const TTestSite& site, const QString& database, const QString& sql) {
    QHash<QString, QString> pairs;
    for (const QStringList& row : site.Rows(database, sql))
        pairs.insert(row[0], row[1]);
    return pairs;
}

// The rows of after that before lacks.
template <typename T>
QList<T> Added(const QHash<QString, T>& before, const QHash<QString, T>& after) {
    QList<T> added;
    for (auto row = after.begin(); row != after.end(); ++row) {
        if (!before.contains(row.key()))
            added.append(row.value());
    }
    return added;
}

}  // namespace

TSiteState TSiteState::Read(const TTestSite& site) {
    TSiteState state;
    for (const TMasterTable& master : MasterTables) {
        QSet<QString>& numbers = state.Records[QLatin1String(master.MergeType)];
        for (const QStringList& row : site.Rows(QLatin1String(master.Database), QLatin1String(master.Select)))
            numbers.insert(row[0].toUpper());
    }
    for (const QStringList& field :
         site.Rows(QStringLiteral("Cfg"),
                   QStringLiteral("SELECT DatabaseName, TableName, FieldName, MergeType FROM "
                                  "CfgMergeFields WHERE Include = 1 ORDER BY UniqueKey"))) {
        state.Fields.push_back(
            {field[0], field[1], field[2], field[3],
             Pairs(site, field[0],
                   QStringLiteral("SELECT UniqueKey, [%2] FROM [%1] WHERE ISNULL([%2], '') <> ''")
                       .arg(field[1], field[2]))});
    }
    for (const QStringList& row :
         site.Rows(QStringLiteral("VAZ"),
                   QStringLiteral("SELECT UniqueKey, ErrCode, ReportNo, OldReportNo FROM ZudAruvuLog")))
        state.Log.insert(row[0], {row[1].toInt(), row[2].toUpper(), row[3].toUpper()});
    state.MniLog =
        Pairs(site, QStringLiteral("MNI"), QStringLiteral("SELECT UniqueKey, OLD_MNINO FROM MNI_LOG"));
    state.Witnesses =
        Pairs(site, QStringLiteral("MNI"),
              QStringLiteral("SELECT UniqueKey, ID FROM MNI_ID WHERE TypeFKey = '%1'").arg(WitnessIdType));
    for (const QStringList& row : site.Rows(QStringLiteral("MNI"), SelectTwoCurrentRows))
        state.TwoCurrentRows.insert(row[0].toUpper());
    return state;
}

QStringList TSiteState::Problems(const TSiteState& before, const TSiteState& after) {
    QStringList problems;
    // The success rows written since before, by the record merged away.
    QHash<QString, QList<TLogRow>> successes;
    for (const TLogRow& row : Added(before.Log, after.Log)) {
        if (row.ErrCode == 0)
            successes[row.OldReportNo].append(row);
    }
    std::map<QString, QSet<QString>> vanished;
    for (const auto& [type, numbers] : before.Records) {
        const QSet<QString>& remaining = after.Records.at(type);
        for (const QString& number : numbers) {
            const qsizetype rows = successes.value(number).size();
            if (!remaining.contains(number)) {
                vanished[type].insert(number);
                if (rows != 1)
                    problems.append(QStringLiteral("%1 vanished with %2 success rows").arg(number).arg(rows));
            } else if (rows != 0) {
                problems.append(
                    QStringLiteral("%1 has %2 success rows but was not deleted").arg(number).arg(rows));
            }
        }
    }
    // Where the references to a record belong now: to itself, or to what it was merged into.
    const auto resolve = [&](const QString& type, QString number) {
        for (int step = 0;
             step < 100 && vanished[type].contains(number) && successes.value(number).size() == 1; ++step)
            number = successes.value(number).first().ReportNo;
        return number;
    };

    for (size_t i = 0; i < before.Fields.size() && i < after.Fields.size(); ++i) {
        const TField& was = before.Fields[i];
        const TField& is = after.Fields[i];
        const QString field = was.Database + QStringLiteral("..") + was.Table + u'.' + was.Field;
        const QSet<QString>& records = before.Records.at(was.MergeType);
        for (auto row = was.Rows.begin(); row != was.Rows.end(); ++row) {
            const QString number = row.value().toUpper();
            if (!records.contains(number))
                continue;
            const QString expected = resolve(was.MergeType, number);
            if (!is.Rows.contains(row.key())) {
                if (was.Table.compare(CleanedUpTable, Qt::CaseInsensitive) != 0)
                    problems.append(QStringLiteral("%1: row %2 of %3 is gone").arg(field, row.key(), number));
            } else if (is.Rows.value(row.key()).toUpper() != expected) {
                problems.append(QStringLiteral("%1: row %2 refers to %3, not %4 (was %5)")
                                    .arg(field, row.key(), is.Rows.value(row.key()), expected, number));
            }
        }
        for (auto row = is.Rows.begin(); row != is.Rows.end(); ++row) {
            if (vanished[was.MergeType].contains(row.value().toUpper()))
                problems.append(QStringLiteral("%1: row %2 refers to %3, which is gone")
                                    .arg(field, row.key(), row.value()));
        }
    }

    // A merged-away person keeps one MNI_LOG row and one witness identifier.
    const QList<QString> logged = Added(before.MniLog, after.MniLog);
    const QList<QString> witnessed = Added(before.Witnesses, after.Witnesses);
    for (const QString& person : vanished["MNI"]) {
        const auto count = [&](const QList<QString>& rows) {
            return std::count_if(rows.begin(), rows.end(),
                                 [&](const QString& n) { return n.toUpper() == person; });
        };
        if (count(logged) != 1 || count(witnessed) != 1)
            problems.append(QStringLiteral("%1 vanished with %2 MNI_LOG rows and %3 witness rows")
                                .arg(person)
                                .arg(count(logged))
                                .arg(count(witnessed)));
    }
    for (const QString& person : after.TwoCurrentRows - before.TwoCurrentRows)
        problems.append(
            QStringLiteral("%1 has two current addresses or primary phones of a type").arg(person));
    return problems;
}
