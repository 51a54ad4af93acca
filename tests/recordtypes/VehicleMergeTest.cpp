// The vehicle merge on a small generated site: a planted group with its references and the
// re-keying of the vehicle's detail and link rows, and an automatic merge of the whole site.

#include "recordtypes/VehicleMerge.h"
#include "tests/recordtypes/RecordTypeTestSite.h"

namespace {

using ::testing::IsEmpty;

const QString Vaz = QStringLiteral("VAZ");
const QString Mvi = QStringLiteral("MVI");

QString KeyOf(const TRecordSite& site, const QString& vehicle) {
    return site.Value(
        Vaz, QStringLiteral("SELECT UniqueKey FROM MasterIndexes.Vehicle WHERE MVINo = '%1'").arg(vehicle));
}

// The rows of a detail table of the vehicles, each as "vehicle key: value of column", sorted.
QStringList Details(const TRecordSite& site, const char* table, const char* column,
                    const QStringList& vehicleKeys) {
    QStringList rows;
    for (const QStringList& row :
         site.Rows(Vaz, QStringLiteral("SELECT VehicleKey, %1 FROM MasterIndexes.%2 WHERE VehicleKey IN %3")
                            .arg(QLatin1String(column), QLatin1String(table), ListOf(vehicleKeys))))
        rows.append(row[0] + QStringLiteral(": ") + row[1]);
    rows.sort();
    return rows;
}

QStringList Sorted(QStringList rows) {
    rows.sort();
    return rows;
}

TEST(VehicleMergeTest, MergesAPlantedGroupAndReKeysItsDetails) {
    const TRecordSite site;
    TPlantedGroup group;
    for (const TPlantedGroup& planted : site.Planted(Mvi, DuplicatesKind)) {
        if (planted.Numbers.size() >= 3)
            group = planted;
    }
    ASSERT_GE(group.Numbers.size(), 3);
    const QString main = group.Numbers[0];
    const QStringList dups = {group.Numbers[1], group.Numbers[2]};
    const QStringList numbers = {main, dups[0], dups[1]};
    const TReferences references(site, Mvi, dups);
    ASSERT_GT(references.Count(), 0);
    const QString p = KeyOf(site, main), d1 = KeyOf(site, dups[0]), d2 = KeyOf(site, dups[1]);
    const QStringList keys = {p, d1, d2};
    for (const char* table : {"VehicleColor", "VehicleFeature", "VehiclePerson", "VehicleBusiness",
                              "VehicleCommercial", "VehicleOdometer", "VehiclePicture", "VehicleTrailer"}) {
        const QString column = QLatin1String(table) == u"VehicleCommercial" ? "UniqueKey" : "VehicleKey";
        site.Exec(Vaz, QStringLiteral("DELETE FROM MasterIndexes.%1 WHERE %2 IN %3")
                           .arg(QLatin1String(table), column, ListOf(keys)));
    }
    // Colours, features, persons and businesses: the main vehicle's own stay; a duplicate's
    // of something the main one lacks moves, the others stay with the duplicate.
    site.Exec(Vaz, QStringLiteral("INSERT INTO MasterIndexes.VehicleColor (VehicleKey, BodyLocation, Color, "
                                  "UniqueKey) VALUES ('%1', 'BODY', 'RED', 'C1'), ('%2', 'BODY', 'BLU', "
                                  "'C2'), ('%2', 'ROOF', 'WHI', 'C3')")
                       .arg(p, d1));
    site.Exec(Vaz, QStringLiteral("INSERT INTO MasterIndexes.VehicleFeature (VehicleKey, Feature, "
                                  "UniqueKey) VALUES ('%1', 'SUNROOF', 'F1'), ('%2', 'SUNROOF', 'F2'), "
                                  "('%2', 'SPOILER', 'F3')")
                       .arg(p, d2));
    site.Exec(Vaz, QStringLiteral("INSERT INTO MasterIndexes.VehiclePerson (VehicleKey, PersonKey, "
                                  "UniqueKey) VALUES ('%1', 'PERSON-A', 'P1'), ('%2', 'PERSON-A', "
                                  "'P2'), ('%2', 'PERSON-B', 'P3')")
                       .arg(p, d1));
    site.Exec(Vaz, QStringLiteral("INSERT INTO MasterIndexes.VehicleBusiness (VehicleKey, BusinessKey, "
                                  "UniqueKey) VALUES ('%1', 'BUSINESS-A', 'B1'), ('%2', 'BUSINESS-A', 'B2'), "
                                  "('%2', 'BUSINESS-B', 'B3')")
                       .arg(p, d2));
    // Every odometer reading, picture and trailer moves.
    site.Exec(Vaz,
              QStringLiteral("INSERT INTO MasterIndexes.VehicleOdometer (VehicleKey, Reading, UniqueKey) "
                             "VALUES ('%1', 100, 'O1'), ('%2', 200, 'O2'), ('%3', 300, 'O3')")
                  .arg(p, d1, d2));
    site.Exec(Vaz, QStringLiteral("INSERT INTO MasterIndexes.VehiclePicture (VehicleKey, Caption, UniqueKey) "
                                  "VALUES ('%1', 'front', "
                                  "'V1'), ('%2', 'back', 'V2')")
                       .arg(d1, d2));
    site.Exec(Vaz, QStringLiteral("INSERT INTO MasterIndexes.VehicleTrailer (VehicleKey, TrailerTag, "
                                  "UniqueKey) VALUES ('%1', 'TR1', 'T1')")
                       .arg(d2));
    // The first duplicate hands the main vehicle its commercial data; the second fills what is missing.
    site.Exec(Vaz, QStringLiteral("INSERT INTO MasterIndexes.VehicleCommercial (CarrierName, USDOTNumber, "
                                  "GVWR, UniqueKey) VALUES ('ACME HAULING', NULL, 26000, '%1'), ('OTHER "
                                  "CARRIER', '1234567', 33000, '%2')")
                       .arg(d1, d2));
    TMergeReport report;
    const auto merge = NewMerge<TVehicleMerge>(site, report);

    EXPECT_EQ(MergeSelection(*merge, numbers), QString());
    EXPECT_THAT(report.Handled, IsEmpty());

    EXPECT_EQ(RecordsLeft(site, *merge, numbers), QStringList{main});
    references.ExpectMovedTo(main);
    EXPECT_EQ(Details(site, "VehicleColor", "BodyLocation", keys),
              Sorted({p + ": BODY", d1 + ": BODY", p + ": ROOF"}));
    EXPECT_EQ(Details(site, "VehicleColor", "Color", {p}), Sorted({p + ": RED", p + ": WHI"}));
    EXPECT_EQ(Details(site, "VehicleFeature", "Feature", keys),
              Sorted({p + ": SPOILER", p + ": SUNROOF", d2 + ": SUNROOF"}));
    EXPECT_EQ(Details(site, "VehiclePerson", "PersonKey", keys),
              Sorted({p + ": PERSON-A", d1 + ": PERSON-A", p + ": PERSON-B"}));
    EXPECT_EQ(Details(site, "VehicleBusiness", "BusinessKey", keys),
              Sorted({p + ": BUSINESS-A", d2 + ": BUSINESS-A", p + ": BUSINESS-B"}));
    EXPECT_EQ(Details(site, "VehicleOdometer", "Reading", keys),
              Sorted({p + ": 100", p + ": 200", p + ": 300"}));
    EXPECT_EQ(Details(site, "VehiclePicture", "Caption", keys), Sorted({p + ": back", p + ": front"}));
    EXPECT_EQ(Details(site, "VehicleTrailer", "TrailerTag", keys), Sorted({p + ": TR1"}));
    EXPECT_EQ(site.Rows(Vaz, QStringLiteral(
                                 "SELECT UniqueKey, CarrierName, USDOTNumber, GVWR FROM "
                                 "MasterIndexes.VehicleCommercial WHERE UniqueKey IN %1 ORDER BY CarrierName")
                                 .arg(ListOf(keys))),
              std::vector<QStringList>(
                  {{p, "ACME HAULING", "1234567", "26000"}, {d2, "OTHER CARRIER", "1234567", "33000"}}));
    EXPECT_EQ(
        site.Column(
            Vaz, QStringLiteral("SELECT COUNT(*) FROM ZudAruvuLog WHERE ErrCode = 0 AND ReportNo = '%1' AND "
                                "CurrentDatabase = 'VAZ' AND Comment LIKE '<MergeComment MVINo=%%'")
                     .arg(main)),
        QStringList{"2"});
    EXPECT_THAT(site.LockTables(), IsEmpty());
}

TEST(VehicleMergeTest, AnAutomaticMergeLeavesOneVehicleOfEachGroup) {
    const TRecordSite site;
    TMergeReport report;
    const auto merge = NewMerge<TVehicleMerge>(site, report);

    merge->PerformAutoMerge(true);

    EXPECT_THAT(report.Handled, IsEmpty());
    EXPECT_THAT(DuplicateGroups(*merge), IsEmpty());
    ExpectOneLeftOfEachGroup(site, *merge, Mvi);
    EXPECT_THAT(site.LockTables(), IsEmpty());
}

}  // namespace
