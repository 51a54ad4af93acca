// The seed plants groups of duplicates that the four duplicates queries find, and
// near-misses that they must not; the duplicates carry references and supporting rows of
// their own for the merge to move.

#include "DuplicatesQueries.h"
#include "tests/support/SiteFixture.h"

#include "site/Minutiae.h"

#include <QSet>

#include <gtest/gtest.h>

namespace {

const TTestSite& Site() {
    return TTestSite::Shared();
}

struct TRecordType {
    const char* Type;
    const char* Database;
    QString Query;
    const char* Key;
    QStringList CompareFields;
};

const TRecordType RecordTypes[] = {
    {"MNI", "MNI", DuplicatesQueries::Persons, "ECSOID", {"LNAME", "FNAME", "MNAME", "RACE", "SEX", "DOB"}},
    {"MBI",
     "MBI",
     DuplicatesQueries::Businesses + DuplicatesQueries::BusinessOrder,
     "ECSOBID",
     {"Business", "HouseNu", "Street", "Quad", "HouseSU", "City", "State", "Zip"}},
    {"MVI",
     "VAZ",
     DuplicatesQueries::Vehicles,
     "MVINo",
     {"RegistrationTag", "RegistrationState", "Make", "Model", "Year"}},
    {"MHI",
     "VAZ",
     DuplicatesQueries::Vessels,
     "MHINo",
     {"RegistrationNumber", "RegistrationState", "Make", "VesselType", "Year"}},
};

// Groups the rows of a duplicates query as the merge does: a group runs while the compare
// fields stay those of its first row.
std::vector<QStringList> FoundGroups(const QString& database, const QString& query, const QString& key,
                                     const QStringList& compareFields) {
    const auto session = Site().Open(database);
    const auto rows = session->Execute(query);
    std::vector<int> compare;
    int keyColumn = -1;
    for (int i = 0; i < static_cast<int>(rows->Columns().size()); ++i) {
        const QString name = rows->Columns()[i].Name;
        if (name.compare(key, Qt::CaseInsensitive) == 0)
            keyColumn = i;
        if (compareFields.contains(name, Qt::CaseInsensitive))
            compare.push_back(i);
    }
    EXPECT_EQ(compare.size(), static_cast<size_t>(compareFields.size()));
    std::vector<QStringList> groups;
    QVariantList current;
    while (rows->Next()) {
        QVariantList values;
        for (const int column : compare)
            values.append(rows->Value(column));
        if (groups.empty() || values != current)
            groups.emplace_back();
        current = values;
        groups.back().append(rows->Value(keyColumn).toString());
    }
    return groups;
}

std::vector<TPlantedGroup> Planted(const QString& type, const QStringList& kinds) {
    std::vector<TPlantedGroup> planted;
    for (const TPlantedGroup& group : Site().Planted()) {
        if (group.RecordType == type && kinds.contains(group.Kind))
            planted.push_back(group);
    }
    return planted;
}

QSet<QString> AsSet(const QStringList& list) {
    return QSet<QString>(list.begin(), list.end());
}

std::vector<QSet<QString>> Sorted(std::vector<QSet<QString>> groups) {
    std::sort(groups.begin(), groups.end(), [](const QSet<QString>& a, const QSet<QString>& b) {
        return *std::min_element(a.begin(), a.end()) < *std::min_element(b.begin(), b.end());
    });
    return groups;
}

void ExpectGroups(const std::vector<QStringList>& found, const std::vector<TPlantedGroup>& expected,
                  const std::vector<TPlantedGroup>& neverGrouped) {
    std::vector<QSet<QString>> foundSets;
    for (const QStringList& group : found)
        foundSets.push_back(AsSet(group));
    std::vector<QSet<QString>> expectedSets;
    for (const TPlantedGroup& group : expected)
        expectedSets.push_back(AsSet(group.Numbers));
    EXPECT_EQ(Sorted(foundSets), Sorted(expectedSets));
    for (const TPlantedGroup& nearMiss : neverGrouped) {
        for (const QSet<QString>& group : foundSets) {
            for (const QString& number : nearMiss.Numbers)
                EXPECT_FALSE(group.contains(number)) << number.toStdString();
        }
    }
}

TEST(SiteDuplicatesTest, QueriesFindThePlantedGroupsAndNoNearMiss) {
    for (const TRecordType& type : RecordTypes) {
        SCOPED_TRACE(type.Type);
        const auto groups = FoundGroups(type.Database, type.Query, type.Key, type.CompareFields);
        const auto expected = Planted(type.Type, {DuplicatesKind, BiometricConflictKind, AutoNearMissKind});
        EXPECT_GE(Planted(type.Type, {DuplicatesKind}).size(), 2u);
        ASSERT_FALSE(Planted(type.Type, {NearMissKind}).empty());
        ASSERT_FALSE(Planted(type.Type, {NearDuplicatesKind}).empty());
        ExpectGroups(groups, expected,
                     Planted(type.Type, {NearMissKind, NearDuplicatesKind, LookAlikesKind}));
    }
}

TEST(SiteDuplicatesTest, OldestPersonComesFirstInItsGroup) {
    std::map<QString, QString> firstOfGroup;
    for (const TPlantedGroup& group : Planted("MNI", {DuplicatesKind, BiometricConflictKind}))
        firstOfGroup[group.Numbers.first()] = group.Numbers.first();
    for (const QStringList& group :
         FoundGroups("MNI", DuplicatesQueries::Persons, "ECSOID", RecordTypes[0].CompareFields))
        EXPECT_TRUE(firstOfGroup.count(group.first())) << group.join(u',').toStdString();
}

TEST(SiteDuplicatesTest, AutomaticMergeLeavesOutBusinessesThatDifferInActivity) {
    const auto groups =
        FoundGroups("MBI",
                    DuplicatesQueries::Businesses + DuplicatesQueries::BusinessAutoMergeCondition + "\r\n" +
                        DuplicatesQueries::BusinessOrder,
                    "ECSOBID", RecordTypes[1].CompareFields);
    ASSERT_FALSE(Planted("MBI", {AutoNearMissKind}).empty());
    ExpectGroups(groups, Planted("MBI", {DuplicatesKind}), Planted("MBI", {NearMissKind, AutoNearMissKind}));
}

TEST(SiteDuplicatesTest, PlantsEveryKindOfNearMiss) {
    QSet<QString> reasons;
    for (const TPlantedGroup& group : Site().Planted()) {
        if (group.Kind != DuplicatesKind)
            reasons.insert(group.RecordType + u' ' + group.Kind + u' ' + group.Reason);
    }
    for (const char* reason :
         {"MNI NearMiss blank first name",
          "MNI NearMiss no date of birth",
          "MNI NearMiss a group of two and a copy with a blank first name",
          "MNI BiometricConflict equal name and date of birth, fingerprints of different people",
          "MBI NearMiss blank business name",
          "MBI AutoNearMiss equal name and address, one of them out of business",
          "MVI NearMiss blank year",
          "MHI NearMiss blank registration number",
          "MNI NearDuplicates a typo in the last name",
          "MNI NearDuplicates a typo in the first name",
          "MNI NearDuplicates a familiar form of the first name",
          "MNI NearDuplicates first and last name swapped",
          "MNI NearDuplicates middle name left out or reduced to its initial",
          "MNI NearDuplicates day and month of birth swapped",
          "MNI NearDuplicates date of birth one digit off",
          "MNI LookAlikes twins: last name, date of birth and address alike",
          "MNI LookAlikes father and son: the same name, SR and JR",
          "MNI LookAlikes a common name and the same date of birth",
          "MBI NearDuplicates a typo in the name",
          "MBI NearDuplicates the name abbreviated otherwise",
          "MBI NearDuplicates the address written otherwise",
          "MBI LookAlikes another branch of the same name",
          "MVI NearDuplicates two characters of the plate swapped",
          "MVI NearDuplicates the VIN one character off, no plate",
          "MHI NearDuplicates two characters of the registration swapped",
          "MHI NearDuplicates the HIN one character off, no registration"})
        EXPECT_TRUE(reasons.contains(QLatin1String(reason))) << reason;
}

// The numbers of the planted duplicates of a record type, the first of each group left out.
QStringList DuplicateNumbers(const QString& type) {
    QStringList numbers;
    for (const TPlantedGroup& group : Planted(type, {DuplicatesKind}))
        numbers += group.Numbers.mid(1);
    return numbers;
}

QString SqlList(const QStringList& values) {
    return QStringLiteral("('") + values.join(QStringLiteral("', '")) + QStringLiteral("')");
}

TEST(SiteDuplicatesTest, EveryConfiguredFieldRefersToSomeDuplicate) {
    for (const QStringList& field : Site().Rows("Cfg",
                                                "SELECT MergeType, DatabaseName, TableName, FieldName FROM "
                                                "CfgMergeFields WHERE Include = 1")) {
        SCOPED_TRACE(field.join(u'.').toStdString());
        const auto count =
            Site().Rows("Cfg", QStringLiteral("SELECT COUNT(*) FROM %1..%2 WHERE %3 IN %4")
                                   .arg(field[1], field[2], field[3], SqlList(DuplicateNumbers(field[0]))));
        EXPECT_GT(count[0][0].toInt(), 0);
    }
}

TEST(SiteDuplicatesTest, EveryPersonHasOneCurrentAddressAndOnePrimaryPhonePerType) {
    EXPECT_EQ(Site().Rows("MNI",
                          "SELECT COUNT(*) FROM (SELECT ECSOID FROM MNI_ADD GROUP BY ECSOID "
                          "HAVING SUM(CASE WHEN CurrentAdd = 1 THEN 1 ELSE 0 END) <> 1) x")[0][0],
              QStringLiteral("0"));
    EXPECT_EQ(Site().Rows("MNI",
                          "SELECT COUNT(*) FROM (SELECT MNINo FROM MNI_PHONE GROUP BY MNINo, PhoneType "
                          "HAVING SUM(CASE WHEN PrimaryNumber = 1 THEN 1 ELSE 0 END) <> 1) x")[0][0],
              QStringLiteral("0"));
    EXPECT_EQ(Site().Rows("MNI",
                          "SELECT COUNT(*) FROM (SELECT MNINO FROM MNI_CURRENT_ID GROUP BY MNINO, TypeFKey "
                          "HAVING COUNT(*) <> 1) x")[0][0],
              QStringLiteral("0"));
}

// How many of a duplicate group's later members have something of their own that the merge must handle.
int DuplicatesWith(const char* database, const QString& condition) {
    int count = 0;
    for (const TPlantedGroup& group : Planted("MNI", {DuplicatesKind})) {
        for (const QString& duplicate : group.Numbers.mid(1)) {
            const QString sql = QString(condition)
                                    .replace(QStringLiteral(":First"), u'\'' + group.Numbers.first() + u'\'')
                                    .replace(QStringLiteral(":Duplicate"), u'\'' + duplicate + u'\'');
            count += Site().Rows(QLatin1String(database), sql)[0][0].toInt() > 0 ? 1 : 0;
        }
    }
    return count;
}

TEST(SiteDuplicatesTest, DuplicatePersonsCarrySupportingRowsOfTheirOwn) {
    EXPECT_GT(DuplicatesWith("MNI", "SELECT COUNT(*) FROM MNI_AKA WHERE ECSOID = :Duplicate"), 0);
    EXPECT_GT(DuplicatesWith("MNI",
                             "SELECT COUNT(*) FROM MNI_ADD d WHERE d.ECSOID = :Duplicate AND NOT EXISTS "
                             "(SELECT 1 FROM MNI_ADD f WHERE f.ECSOID = :First AND f.STREET = d.STREET AND "
                             "f.HOUSENU = d.HOUSENU)"),
              0);
    EXPECT_GT(
        DuplicatesWith("MNI",
                       "SELECT COUNT(*) FROM MNI_PHONE d WHERE d.MNINo = :Duplicate AND d.PhoneType NOT IN "
                       "(SELECT PhoneType FROM MNI_PHONE WHERE MNINo = :First)"),
        0);
    EXPECT_GT(DuplicatesWith(
                  "MNI",
                  "SELECT COUNT(*) FROM MNI_CURRENT_ID d JOIN MNI_CURRENT_ID f ON f.TypeFKey = d.TypeFKey "
                  "WHERE d.MNINO = :Duplicate AND f.MNINO = :First"),
              0);
    EXPECT_GT(DuplicatesWith(
                  "MNI",
                  "SELECT COUNT(*) FROM MNIBiometrics d JOIN MNIBiometrics f ON f.BiometricType = "
                  "d.BiometricType AND f.BiometricSubType = d.BiometricSubType WHERE d.MNINO = :Duplicate "
                  "AND f.MNINO = :First AND d.CreationDate > f.CreationDate"),
              0);
    EXPECT_GT(
        DuplicatesWith(
            "VAZ",
            "SELECT COUNT(*) FROM MasterIndexes.VehiclePerson d JOIN MasterIndexes.VehiclePerson f "
            "ON f.VehicleKey = d.VehicleKey WHERE d.PersonKey = (SELECT UNIQUEKEY FROM MNI..MNI WHERE "
            "ECSOID = :Duplicate) AND f.PersonKey = (SELECT UNIQUEKEY FROM MNI..MNI WHERE ECSOID = :First)"),
        0);
}

// The share of a finger's points that a recapture of it has within the documented bounds.
double Agreement(const TMinutiae& finger, const TMinutiae& other) {
    const int reach = RecaptureMaxShift + RecaptureMaxJitter;
    int matched = 0;
    for (const TMinutia& p : finger) {
        const bool found = std::any_of(other.begin(), other.end(), [&](const TMinutia& q) {
            const int turn = std::abs(p.Angle - q.Angle);
            return std::abs(p.X - q.X) <= reach && std::abs(p.Y - q.Y) <= reach &&
                   std::min(turn, 360 - turn) <= RecaptureMaxTurn;
        });
        matched += found ? 1 : 0;
    }
    return finger.empty() ? 0 : static_cast<double>(matched) / static_cast<double>(finger.size());
}

// For each pair of a group's first record and another member: the agreement of their same fingers.
std::vector<double> FingerAgreements(const QString& kind) {
    std::vector<double> agreements;
    for (const TPlantedGroup& group : Planted("MNI", {kind})) {
        for (const QString& other : group.Numbers.mid(1)) {
            const auto pairs = Site().Rows(
                "MNI",
                QStringLiteral(
                    "SELECT f.MinutiaeString, d.MinutiaeString FROM MNIBiometrics f JOIN MNIBiometrics d "
                    "ON d.BiometricSubType = f.BiometricSubType AND d.BiometricType = f.BiometricType "
                    "WHERE f.MNINO = '%1' AND d.MNINO = '%2' AND f.BiometricType = '1lInU7l1P6wAPaYVGpQ3pt'")
                    .arg(group.Numbers.first(), other));
            for (const QStringList& pair : pairs)
                agreements.push_back(Agreement(ParseMinutiae(pair[0]), ParseMinutiae(pair[1])));
        }
    }
    return agreements;
}

TEST(SiteDuplicatesTest, FingerprintsOfOnePersonAgreeAndOfTwoPeopleDoNot) {
    const auto same = FingerAgreements(DuplicatesKind);
    const auto different = FingerAgreements(BiometricConflictKind);
    ASSERT_FALSE(same.empty());
    ASSERT_FALSE(different.empty());
    EXPECT_GE(*std::min_element(same.begin(), same.end()), 0.9);
    EXPECT_LE(*std::max_element(different.begin(), different.end()), 0.3);
}

}  // namespace
