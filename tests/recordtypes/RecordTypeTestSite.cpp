#include "tests/recordtypes/RecordTypeTestSite.h"

#include "data/TerminalLoginUI.h"
#include "data/dmSharedINI.h"

#include "data/embedded/SqliteConnection.h"
#include "merge/MergeErrors.h"
#include "site/Minutiae.h"
#include "tests/support/TestDatabases.h"

#include <QDir>
#include <QSet>

TRecordSite::TRecordSite() : FSite(TTestSite::Shared().Copy()) {}

TRecordSite::TRecordSite(const TSiteBuildOptions& options) : FSite(std::make_unique<TTestSite>(options)) {}

TSiteEnvironment TRecordSite::Environment() const {
    return {QDir(Folder()).filePath(QStringLiteral("Quorvane.App/Bin/")),
            [] { return std::vector<TMountedVolume>{}; }};
}

QStringList TRecordSite::Column(const QString& database, const QString& sql) const {
    QStringList values;
    for (const QStringList& row : Rows(database, sql))
        values.append(row.value(0));
    return values;
}

QString TRecordSite::Value(const QString& database, const QString& sql) const {
    return Column(database, sql).value(0);
}

void TRecordSite::Exec(const QString& database, const QString& sql) const {
    FSite->Open(database)->Execute(sql);
}

void TRecordSite::RunSqlite(const QString& databaseFile, const QString& sql) const {
    TSqliteConnection(QDir(Folder()).filePath(QStringLiteral("db/") + databaseFile), false).Exec(sql);
}

std::vector<TPlantedGroup> TRecordSite::Planted(const QString& recordType, const QString& kind) const {
    std::vector<TPlantedGroup> groups;
    for (const TPlantedGroup& group : FSite->Planted()) {
        if (group.RecordType == recordType && group.Kind == kind)
            groups.push_back(group);
    }
    return groups;
}

QStringList TRecordSite::LockTables() const {
    return RecordLocksIn(QDir(Folder()).filePath(QStringLiteral("db")));
}

QString ListOf(const QStringList& numbers) {
    return TMerge::StringListToSet(numbers);
}

void Search(TMerge& merge, const QStringList& numbers) {
    TMergeData& data = merge.MergeData();
    data.OpenSearch(
        QStringLiteral("SELECT * FROM ") + data.MainTableName,
        data.MainTableName + u'.' + data.DatabaseFieldName() + QStringLiteral(" IN ") + ListOf(numbers));
}

QString MergeSelection(TMerge& merge, const QStringList& numbers) {
    TMergeData& data = merge.MergeData();
    Search(merge, numbers);
    data.AddAllToSelection();
    EXPECT_TRUE(data.SelectionDataSet().Locate(data.DatabaseFieldName(), numbers.first()));
    data.SelectionDataSet().Edit();
    data.SelectionDataSet().FieldByName(data.MainColumnName()).SetValue(true);
    data.UpdateMainRecord();
    merge.LoadMerge();
    try {
        merge.PerformMerge();
    } catch (const EMNIMergeError& collected) {
        return collected.Message();
    }
    return {};
}

QStringList RecordsLeft(const TRecordSite& site, TMerge& merge, const QStringList& numbers) {
    const TMergeData& data = merge.MergeData();
    return site.Column(data.CurrentDatabase,
                       QStringLiteral("SELECT %1 FROM %2 WHERE %1 IN %3 ORDER BY %1")
                           .arg(data.DatabaseFieldName(), data.MainTableName, ListOf(numbers)));
}

void ExpectOneLeftOfEachGroup(const TRecordSite& site, TMerge& merge, const QString& recordType) {
    for (const TPlantedGroup& group : site.Planted(recordType, DuplicatesKind))
        EXPECT_EQ(RecordsLeft(site, merge, group.Numbers).size(), 1)
            << group.Numbers.join(u',').toStdString();
    for (const TPlantedGroup& nearMiss : site.Planted(recordType, NearMissKind))
        EXPECT_EQ(RecordsLeft(site, merge, nearMiss.Numbers).size(), nearMiss.Numbers.size())
            << nearMiss.Numbers.join(u',').toStdString();
}

std::vector<QSet<QString>> DuplicateGroups(TMerge& merge) {
    merge.FindGroupsOfDuplicates(true);
    std::vector<QSet<QString>> groups;
    for (int i = 0; i < merge.MergeData().GroupCount(); ++i) {
        const QStringList& group = merge.MergeData().GetGroup(i);
        groups.emplace_back(group.begin(), group.end());
    }
    return groups;
}

std::vector<QSet<QString>> AsSets(const std::vector<TPlantedGroup>& groups) {
    std::vector<QSet<QString>> sets;
    for (const TPlantedGroup& group : groups)
        sets.emplace_back(group.Numbers.begin(), group.Numbers.end());
    return sets;
}

TReferences::TReferences(const TRecordSite& site, const QString& mergeType, const QStringList& numbers)
    : FSite(site), FNumbers(numbers) {
    for (const QStringList& field : site.Rows(
             QStringLiteral("Cfg"),
             QStringLiteral("SELECT DatabaseName, TableName, FieldName FROM CfgMergeFields WHERE MergeType "
                            "= '%1' AND Include = 1")
                 .arg(mergeType))) {
        const QStringList keys =
            site.Column(field[0], QStringLiteral("SELECT UniqueKey FROM %1 WHERE %2 IN %3")
                                      .arg(field[1], field[2], ListOf(numbers)));
        FFields.push_back({field[0], field[1], field[2], keys});
    }
}

int TReferences::Count() const {
    int count = 0;
    for (const TField& field : FFields)
        count += static_cast<int>(field.Keys.size());
    return count;
}

void TReferences::ExpectAllReferTo(const QString& record, const QStringList& prunedTables) const {
    for (const TField& field : FFields) {
        if (field.Keys.isEmpty())
            continue;
        SCOPED_TRACE((field.Database + u'.' + field.Table + u'.' + field.Field).toStdString());
        const QStringList now =
            FSite.Column(field.Database, QStringLiteral("SELECT %1 FROM %2 WHERE UniqueKey IN %3")
                                             .arg(field.Field, field.Table, ListOf(field.Keys)));
        if (!prunedTables.contains(field.Table)) {
            EXPECT_EQ(now.size(), field.Keys.size());
        }
        for (const QString& value : now)
            EXPECT_EQ(value, record);
    }
}

void TReferences::ExpectMovedTo(const QString& main, const QStringList& prunedTables) const {
    ExpectAllReferTo(main, prunedTables);
    for (const TField& field : FFields) {
        SCOPED_TRACE((field.Database + u'.' + field.Table + u'.' + field.Field).toStdString());
        EXPECT_EQ(FSite.Value(field.Database, QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 IN %3")
                                                  .arg(field.Table, field.Field, ListOf(FNumbers))),
                  QStringLiteral("0"));
    }
}

namespace {
TMinutiae Twenty() {
    TMinutiae points;
    for (int i = 0; i < 20; ++i)
        points.push_back({40 + (i % 5) * 100, 40 + (i / 5) * 100, (i * 37) % 360});
    return points;
}
}  // namespace

QString TwentyMinutiae() {
    return FormatMinutiae(Twenty());
}

QString NineteenOfTwentyMinutiae() {
    TMinutiae points = Twenty();
    points.back() = {90, 90, 180};
    return FormatMinutiae(points);
}

TSharedSettingReader SiteSharedSettings(const TRecordSite& site) {
    // Failures to read go to stderr, as the headless tools report them.
    const auto ui = std::make_shared<TTerminalLoginUI>();
    const auto settings = std::make_shared<TdtmSharedINI>(*ui, site.Environment());
    return [ui, settings](const QString& group, const QString& id, const QString& defaultValue) {
        return settings->GetStringValue(group, id, defaultValue);
    };
}
