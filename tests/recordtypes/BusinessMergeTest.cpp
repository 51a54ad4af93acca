// The business merge on a small generated site: a planted group with its references and its
// links to vehicles and vessels, and an automatic merge of the whole site.

#include "merge/MergeErrors.h"
#include "recordtypes/MBIMerge.h"
#include "tests/recordtypes/RecordTypeTestSite.h"

#include <QSet>

namespace {

using ::testing::IsEmpty;
using ::testing::UnorderedElementsAreArray;

const QString Mbi = QStringLiteral("MBI");
const QString Vaz = QStringLiteral("VAZ");

QString KeyOf(const TRecordSite& site, const QString& business) {
    return site.Value(Mbi, QStringLiteral("SELECT UniqueKey FROM MBI WHERE ECSOBID = '%1'").arg(business));
}

TEST(BusinessMergeTest, MergesAPlantedGroupWithItsReferencesAndLinks) {
    const TRecordSite site;
    const TPlantedGroup group = site.Planted(Mbi, DuplicatesKind).front();
    const QString main = group.Numbers.first();
    const QStringList dups = group.Numbers.mid(1);
    const TReferences references(site, Mbi, dups);
    ASSERT_GT(references.Count(), 0);
    // The main business lacks a phone number that a duplicate has.
    site.Exec(Mbi, QStringLiteral("UPDATE MBI SET PHONE2 = NULL WHERE ECSOBID = '%1'").arg(main));
    site.Exec(
        Mbi,
        QStringLiteral("UPDATE MBI SET PHONE2 = '(904)555-0199' WHERE ECSOBID = '%1'").arg(dups.first()));
    // Both are linked to the first vehicle and vessel, the duplicate alone to the second ones.
    const QString mainKey = KeyOf(site, main);
    const QString dupKey = KeyOf(site, dups.first());
    for (const auto& [links, master, column] : {std::tuple{"VehicleBusiness", "Vehicle", "VehicleKey"},
                                                std::tuple{"VesselBusiness", "Vessel", "VesselKey"}}) {
        const QStringList targets = site.Column(
            Vaz, QStringLiteral("SELECT UniqueKey FROM MasterIndexes.%1 WHERE UniqueKey IN (SELECT "
                                "MIN(UniqueKey) FROM MasterIndexes.%1 UNION SELECT MAX(UniqueKey) FROM "
                                "MasterIndexes.%1) ORDER BY UniqueKey")
                     .arg(QLatin1String(master)));
        site.Exec(
            Vaz,
            QStringLiteral("INSERT INTO MasterIndexes.%1 (%2, BusinessKey, UniqueKey) VALUES ('%3', '%4', "
                           "'%1-1'), ('%3', '%5', '%1-2'), ('%6', '%5', '%1-3')")
                .arg(QLatin1String(links), QLatin1String(column), targets[0], mainKey, dupKey, targets[1]));
    }
    TMergeReport report;
    const auto merge = NewMerge<TMbiMerge>(site, report);

    EXPECT_EQ(MergeSelection(*merge, group.Numbers), QString());
    EXPECT_THAT(report.Handled, IsEmpty());

    EXPECT_EQ(RecordsLeft(site, *merge, group.Numbers), QStringList{main});
    references.ExpectMovedTo(main);
    EXPECT_EQ(site.Value(Mbi, QStringLiteral("SELECT PHONE2 FROM MBI WHERE ECSOBID = '%1'").arg(main)),
              QStringLiteral("(904)555-0199"));
    // The duplicate's link that the main business lacked moved; the other went.
    for (const char* links : {"VehicleBusiness", "VesselBusiness"}) {
        SCOPED_TRACE(links);
        EXPECT_EQ(site.Rows(Vaz, QStringLiteral("SELECT BusinessKey, UniqueKey FROM MasterIndexes.%1 WHERE "
                                                "UniqueKey LIKE '%1-%' ORDER BY UniqueKey")
                                     .arg(QLatin1String(links))),
                  std::vector<QStringList>(
                      {{mainKey, QLatin1String(links) + "-1"}, {mainKey, QLatin1String(links) + "-3"}}));
    }
    for (const QString& dup : dups) {
        SCOPED_TRACE(dup.toStdString());
        const auto log =
            site.Rows(Vaz, QStringLiteral("SELECT UserName, ErrCode, ReportNo, CurrentDatabase, Comment FROM "
                                          "ZudAruvuLog WHERE OldReportNo = '%1'")
                               .arg(dup));
        ASSERT_EQ(log.size(), 1u);
        EXPECT_EQ(log[0].mid(0, 4), QStringList({"ADMIN", "0", main, "MBI"}));
        EXPECT_TRUE(log[0][4].startsWith(QStringLiteral("<MergeComment Business=\"")))
            << log[0][4].toStdString();
    }
    QStringList expected;
    const QStringList modules = site.Column(
        QStringLiteral("Cfg"),
        QStringLiteral("SELECT DISTINCT DatabaseName FROM CfgMergeFields WHERE MergeType = 'MBI' AND "
                       "Include = 1 ORDER BY DatabaseName"));
    for (int i = 0; i < dups.size(); ++i) {
        expected << "Caching log data"
                 << "Find/Replace MBINo";
        for (const QString& module : modules)
            expected << QStringLiteral("Find/Replace ") + module;
        expected << "Merge Supporting Tables"
                 << "Merge MBI Record"
                 << "Write Log Record"
                 << "Delete old MBI Record";
    }
    expected << "Done";
    EXPECT_EQ(report.Captions, expected);
    EXPECT_EQ(report.LastMax, static_cast<int>(dups.size()) * (static_cast<int>(modules.size()) + 6) + 1);
    EXPECT_THAT(site.LockTables(), IsEmpty());
}

TEST(BusinessMergeTest, AnAutomaticMergeKeepsTheGreatestNumberAndLeavesBusinessesThatDifferInActivity) {
    const TRecordSite site;
    TMergeReport report;
    const auto merge = NewMerge<TMbiMerge>(site, report);

    merge->PerformAutoMerge(true);

    EXPECT_THAT(report.Handled, IsEmpty());
    EXPECT_THAT(DuplicateGroups(*merge),
                UnorderedElementsAreArray(AsSets(site.Planted(Mbi, AutoNearMissKind))));
    ExpectOneLeftOfEachGroup(site, *merge, Mbi);
    for (const TPlantedGroup& group : site.Planted(Mbi, DuplicatesKind))
        EXPECT_EQ(RecordsLeft(site, *merge, group.Numbers),
                  QStringList{*std::max_element(group.Numbers.begin(), group.Numbers.end())});
    // Nothing is left for the next automatic merge, also when it starts at a search row.
    Search(*merge, {site.Planted(Mbi, AutoNearMissKind).front().Numbers.first()});
    merge->PerformAutoMerge(false);
    EXPECT_EQ(report.Shown, QStringList{"No records were found that needed to be merged."});
    EXPECT_THAT(site.LockTables(), IsEmpty());
}

}  // namespace
