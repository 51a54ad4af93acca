// The vessel merge on a small generated site: a planted group with its references, links and
// engines; a failing duplicate that leaves nothing of itself behind; a merge inside the
// caller's transaction; and an automatic merge of the whole site.

#include "recordtypes/VesselMerge.h"
#include "tests/recordtypes/RecordTypeTestSite.h"

namespace {

using ::testing::IsEmpty;

const QString Vaz = QStringLiteral("VAZ");
const QString Mhi = QStringLiteral("MHI");

QString KeyOf(const TRecordSite& site, const QString& vessel) {
    return site.Value(
        Vaz, QStringLiteral("SELECT UniqueKey FROM MasterIndexes.Vessel WHERE MHINo = '%1'").arg(vessel));
}

// A planted group of three vessels at least.
TPlantedGroup GroupOfThree(const TRecordSite& site) {
    for (const TPlantedGroup& group : site.Planted(Mhi, DuplicatesKind)) {
        if (group.Numbers.size() >= 3)
            return group;
    }
    ADD_FAILURE() << "the seed planted no group of three vessels";
    return {};
}

// The rows of the vessels' engines and links, as "vessel key: row key", sorted.
QStringList VesselRows(const TRecordSite& site, const QStringList& vesselKeys) {
    QStringList rows;
    for (const char* table : {"VesselEngine", "VesselPerson", "VesselBusiness"}) {
        for (const QStringList& row :
             site.Rows(Vaz, QStringLiteral("SELECT VesselKey, UniqueKey FROM MasterIndexes.%1 WHERE "
                                           "VesselKey IN %2")
                                .arg(QLatin1String(table), ListOf(vesselKeys))))
            rows.append(row[0] + QStringLiteral(": ") + row[1]);
    }
    rows.sort();
    return rows;
}

TEST(VesselMergeTest, MergesAPlantedGroupWithItsEnginesAndLinks) {
    const TRecordSite site;
    const TPlantedGroup group = site.Planted(Mhi, DuplicatesKind).front();
    const QString main = group.Numbers.first();
    const QString dup = group.Numbers[1];
    const TReferences references(site, Mhi, {dup});
    ASSERT_GT(references.Count(), 0);
    const QString p = KeyOf(site, main), d = KeyOf(site, dup);
    for (const char* table : {"VesselEngine", "VesselPerson", "VesselBusiness"})
        site.Exec(Vaz, QStringLiteral("DELETE FROM MasterIndexes.%1 WHERE VesselKey IN ('%2', '%3')")
                           .arg(QLatin1String(table), p, d));
    site.Exec(Vaz, QStringLiteral("INSERT INTO MasterIndexes.VesselEngine (VesselKey, EngineMake, UniqueKey) "
                                  "VALUES ('%1', 'MERCURY', 'E1'), ('%2', 'YAMAHA', 'E2')")
                       .arg(p, d));
    site.Exec(Vaz, QStringLiteral(
                       "INSERT INTO MasterIndexes.VesselPerson (VesselKey, PersonKey, UniqueKey) "
                       "VALUES ('%1', 'PERSON-A', 'P1'), ('%2', 'PERSON-A', 'P2'), ('%2', 'PERSON-B', 'P3')")
                       .arg(p, d));
    site.Exec(Vaz, QStringLiteral("INSERT INTO MasterIndexes.VesselBusiness (VesselKey, BusinessKey, "
                                  "UniqueKey) VALUES ('%1', 'BUSINESS-A', 'B1')")
                       .arg(d));
    TMergeReport report;
    const auto merge = NewMerge<TVesselMerge>(site, report);

    EXPECT_EQ(MergeSelection(*merge, {main, dup}), QString());
    EXPECT_THAT(report.Handled, IsEmpty());

    EXPECT_EQ(KeyOf(site, dup), QString());
    references.ExpectMovedTo(main);
    // All engines move; a link the main vessel has already stays with the duplicate's key.
    EXPECT_EQ(VesselRows(site, {p, d}),
              QStringList({p + ": B1", p + ": E1", p + ": E2", p + ": P1", p + ": P3", d + ": P2"}));
    EXPECT_FALSE(merge->MergeData().dbMerge().InTransaction());
    EXPECT_THAT(site.LockTables(), IsEmpty());
}

TEST(VesselMergeTest, AFailingDuplicateLeavesNothingOfItselfBehindAndTheEarlierOneMerged) {
    const TRecordSite site;
    const TPlantedGroup group = GroupOfThree(site);
    const QString main = group.Numbers[0], first = group.Numbers[1], second = group.Numbers[2];
    const TReferences firstReferences(site, Mhi, {first});
    const TReferences secondReferences(site, Mhi, {second});
    ASSERT_GT(secondReferences.Count(), 0);
    const QString p = KeyOf(site, main), d1 = KeyOf(site, first), d2 = KeyOf(site, second);
    site.Exec(Vaz, QStringLiteral("INSERT INTO MasterIndexes.VesselEngine (VesselKey, EngineMake, UniqueKey) "
                                  "VALUES ('%1', 'YAMAHA', 'E1'), ('%2', 'EVINRUDE', 'E2')")
                       .arg(d1, d2));
    const QStringList secondRows = VesselRows(site, {d2});
    // The database refuses to move the second duplicate's engines.
    site.RunSqlite(
        QStringLiteral("VAZ.MasterIndexes.sqlite"),
        QStringLiteral("CREATE TRIGGER KeepEngines BEFORE UPDATE ON VesselEngine WHEN OLD.VesselKey = '%1' "
                       "BEGIN SELECT RAISE(ABORT, 'engines of this vessel are kept'); END")
            .arg(d2));
    TMergeReport report;
    const auto merge = NewMerge<TVesselMerge>(site, report);

    MergeSelection(*merge, {main, first, second});

    ASSERT_EQ(report.Handled.size(), 1);
    EXPECT_TRUE(report.Handled[0].contains(QStringLiteral("engines of this vessel are kept")))
        << report.Handled[0].toStdString();
    EXPECT_EQ(KeyOf(site, first), QString());
    firstReferences.ExpectMovedTo(main);
    EXPECT_THAT(VesselRows(site, {p}), testing::Contains(p + QStringLiteral(": E1")));
    // The second duplicate is as it was: its row, references, engines and links, and no success in the log.
    EXPECT_EQ(KeyOf(site, second), d2);
    secondReferences.ExpectAllReferTo(second);
    EXPECT_EQ(VesselRows(site, {d2}), secondRows);
    EXPECT_EQ(
        site.Column(Vaz,
                    QStringLiteral("SELECT ErrCode FROM ZudAruvuLog WHERE OldReportNo = '%1'").arg(second)),
        QStringList{"1"});
    EXPECT_FALSE(merge->MergeData().dbMerge().InTransaction());
    EXPECT_THAT(site.LockTables(), IsEmpty());
}

TEST(VesselMergeTest, InsideTheCallersTransactionTheMergeLeavesCommittingToTheCaller) {
    const TRecordSite site;
    const TPlantedGroup group = GroupOfThree(site);
    TMergeReport report;
    const auto merge = NewMerge<TVesselMerge>(site, report);
    TQvSQLDatabase& connection = merge->MergeData().dbMerge();
    connection.StartTransaction();

    EXPECT_EQ(MergeSelection(*merge, group.Numbers), QString());

    ASSERT_TRUE(connection.InTransaction());
    connection.Rollback();
    EXPECT_EQ(RecordsLeft(site, *merge, group.Numbers).size(), group.Numbers.size());
    EXPECT_EQ(
        site.Value(
            Vaz,
            QStringLiteral("SELECT COUNT(*) FROM ZudAruvuLog WHERE ReportNo = '%1'").arg(group.Numbers[0])),
        QStringLiteral("0"));
}

TEST(VesselMergeTest, AnAutomaticMergeLeavesOneVesselOfEachGroup) {
    const TRecordSite site;
    TMergeReport report;
    const auto merge = NewMerge<TVesselMerge>(site, report);

    merge->PerformAutoMerge(true);

    EXPECT_THAT(report.Handled, IsEmpty());
    EXPECT_THAT(DuplicateGroups(*merge), IsEmpty());
    ExpectOneLeftOfEachGroup(site, *merge, Mhi);
    EXPECT_THAT(site.LockTables(), IsEmpty());
}

}  // namespace
