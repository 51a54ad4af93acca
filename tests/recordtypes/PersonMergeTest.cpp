// The person merge on a small generated site: a planted group merged with everything that
// hangs on a person, the biometric check and clean-up, the supporting-row rules, the field
// rule, and an automatic merge of the whole site.

#include "data/QvUniqueID.h"
#include "data/SqlDateTime.h"
#include "data/SqlTokenizer.h"
#include "merge/MergeErrors.h"
#include "recordtypes/MNIMerge.h"
#include "recordtypes/UMNIMergeCommon.h"
#include "site/Minutiae.h"
#include "tests/recordtypes/RecordTypeTestSite.h"

#include <QDir>
#include <QFile>
#include <QSet>

namespace {

using ::testing::Contains;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;
using ::testing::UnorderedElementsAreArray;

const QString Mni = QStringLiteral("MNI");

// The first two persons of a planted group: they agree on every compare field.
std::pair<QString, QString> PlantedPair(const TRecordSite& site) {
    const TPlantedGroup group = site.Planted(Mni, DuplicatesKind).front();
    return {group.Numbers[0], group.Numbers[1]};
}

// A planted group of three or more persons of whom at least two have fingerprints.
TPlantedGroup PlantedGroupWithFingerprints(const TRecordSite& site) {
    for (const TPlantedGroup& group : site.Planted(Mni, DuplicatesKind)) {
        const int withFingers =
            site.Value(Mni,
                       QStringLiteral("SELECT COUNT(DISTINCT MNINO) FROM MNIBiometrics WHERE MNINO IN %1")
                           .arg(ListOf(group.Numbers)))
                .toInt();
        if (group.Numbers.size() >= 3 && withFingers >= 2)
            return group;
    }
    ADD_FAILURE() << "the seed planted no group of three with fingerprints";
    return {};
}

QString Today() {
    return SqlDateTimeLiteral(QDateTime(QDate::currentDate(), QTime(0, 0)));
}

void SetSetting(const TRecordSite& site, const char* id, const QString& value) {
    site.Exec(QStringLiteral("Cfg"),
              QStringLiteral("UPDATE SHAREDINI SET VariableValue = '%1' WHERE VariableGroup = "
                             "'Biometrics' AND VariableId = '%2'")
                  .arg(value, QLatin1String(id)));
}

TEST(PersonMergeTest, MergesAPlantedGroupWithEverythingThatHangsOnAPerson) {
    const TRecordSite site;
    const TPlantedGroup group = PlantedGroupWithFingerprints(site);
    const QString main = group.Numbers.first();
    const QStringList dups = group.Numbers.mid(1);
    const TReferences references(site, Mni, dups);
    ASSERT_GT(references.Count(), 0);
    std::map<QString, QString> newest;  // kind to creation date
    for (const QStringList& row :
         site.Rows(Mni, QStringLiteral("SELECT BiometricType, BiometricSubType, CreationDate "
                                       "FROM MNIBiometrics WHERE MNINO IN %1")
                            .arg(ListOf(group.Numbers)))) {
        QString& date = newest[row[0] + u'/' + row[1]];
        date = std::max(date, row[2]);
    }
    QStringList newestOfEachKind;
    for (const auto& [kind, date] : newest)
        newestOfEachKind.append(date);
    newestOfEachKind.sort();
    const auto names =
        site.Rows(Mni, QStringLiteral("SELECT ECSOID, LNAME, FNAME, DOB FROM MNI WHERE ECSOID IN %1 "
                                      "ORDER BY ECSOID")
                           .arg(ListOf(dups)));
    TMergeReport report;
    const auto merge = NewPersonMerge(site, report);

    EXPECT_EQ(MergeSelection(*merge, group.Numbers), QString());
    EXPECT_THAT(report.Handled, IsEmpty());

    EXPECT_EQ(RecordsLeft(site, *merge, group.Numbers), QStringList{main});
    references.ExpectMovedTo(main, {QStringLiteral("MNIBiometrics")});
    // Of each kind of biometric record only the newest stays, with the main person.
    EXPECT_EQ(
        site.Column(
            Mni,
            QStringLiteral("SELECT CreationDate FROM MNIBiometrics WHERE MNINO = '%1' ORDER BY 1").arg(main)),
        newestOfEachKind);

    // One MNI_LOG row per duplicate, holding who it was.
    for (const QStringList& dup : names) {
        SCOPED_TRACE(dup[0].toStdString());
        EXPECT_EQ(
            site.Rows(Mni, QStringLiteral("SELECT MNINO, USERNAME, LNAME, FNAME, DOB, LOG_ACTION, "
                                          "CASE WHEN [DATE] = %1 THEN 'today' END FROM MNI_LOG WHERE "
                                          "OLD_MNINO = '%2'")
                               .arg(Today(), dup[0])),
            std::vector<QStringList>({{main, "ADMIN", dup[1], dup[2], dup[3], "Merged Record", "today"}}));
        EXPECT_EQ(site.Rows(Mni, QStringLiteral("SELECT MNINo, Comment FROM MNI_ID WHERE TypeFKey = "
                                                "'%1' AND ID = '%2' AND CreatedDateTime > %3")
                                     .arg(WitnessIdType, dup[0], Today())),
                  std::vector<QStringList>({{main, QStringLiteral("Merged: %1 -> %2").arg(dup[0], main)}}));
        const auto log =
            site.Rows(QStringLiteral("VAZ"),
                      QStringLiteral("SELECT UserName, ErrCode, ReportNo, CurrentDatabase, Comment FROM "
                                     "ZudAruvuLog WHERE OldReportNo = '%1'")
                          .arg(dup[0]));
        ASSERT_EQ(log.size(), 1u);
        EXPECT_EQ(log[0].mid(0, 4), QStringList({"ADMIN", "0", main, "MNI"}));
        EXPECT_TRUE(log[0][4].startsWith(
            QStringLiteral("<MergeComment LName=\"%1\" FName=\"%2\"").arg(dup[1], dup[2])))
            << log[0][4].toStdString();
    }
    // The surviving person has one current address, and one current phone of each type.
    EXPECT_EQ(
        site.Value(
            Mni,
            QStringLiteral("SELECT COUNT(*) FROM MNI_ADD WHERE ECSOID = '%1' AND CurrentAdd = 1").arg(main)),
        QStringLiteral("1"));
    EXPECT_THAT(
        site.Rows(Mni, QStringLiteral("SELECT PhoneType FROM MNI_PHONE WHERE MNINo = '%1' GROUP BY PhoneType "
                                      "HAVING SUM(CASE WHEN PrimaryNumber = 1 THEN 1 ELSE 0 END) <> 1")
                           .arg(main)),
        IsEmpty());
    EXPECT_THAT(site.LockTables(), IsEmpty());
    EXPECT_TRUE(merge->MergeData().SelectionDataSet().IsEmpty());

    // Ten captions per duplicate with the modules inside its find/replace, then three.
    const QStringList modules = site.Column(
        QStringLiteral("Cfg"),
        QStringLiteral("SELECT DISTINCT DatabaseName FROM CfgMergeFields WHERE MergeType = 'MNI' AND "
                       "Include = 1 ORDER BY DatabaseName"));
    QStringList expected;
    for (int i = 0; i < dups.size(); ++i) {
        expected << "Caching log data"
                 << "Check if biometric data can be merged"
                 << "Find/Replace MNINo";
        for (const QString& module : modules)
            expected << QStringLiteral("Find/Replace ") + module;
        expected << "Merge MNI Record"
                 << "Merge MNI Current IDs"
                 << "Merge Supporting Tables"
                 << "Create MNINo Witness"
                 << "Add alias"
                 << "Write Log Record"
                 << "Delete old MNI Record";
    }
    expected << "Update Current Address"
             << "Update Current Phone#"
             << "Done";
    EXPECT_EQ(report.Captions, expected);
    EXPECT_EQ(report.LastMax, static_cast<int>(dups.size()) * (static_cast<int>(modules.size()) + 10) + 3);
    EXPECT_EQ(report.LastPosition, report.LastMax - 1);
}

// A biometric record to plant: type, subtype, minutiae, days before today it was taken.
struct TBiometric {
    QString Type;
    int SubType;
    QString Minutiae;
    int DaysAgo = 100;
};

const QString Palm = QStringLiteral("2PalmPrintTypeForTests");
const QString Finger = FingerprintBiometricType;

// Replaces a person's biometric records; answers their unique keys.
QStringList SetBiometrics(const TRecordSite& site, const QString& person,
                          const std::vector<TBiometric>& records) {
    site.Exec(Mni, QStringLiteral("DELETE FROM MNIBiometrics WHERE MNINO = '%1'").arg(person));
    QStringList keys;
    for (const TBiometric& record : records) {
        keys.append(NewUniqueKey());
        site.Exec(
            Mni,
            QStringLiteral("INSERT INTO MNIBiometrics (MNINO, BiometricType, BiometricSubType, "
                           "MinutiaeString, Quality, CreationDate, UniqueKey) VALUES ('%1', '%2', %3, "
                           "'%4', 90, %5, '%6')")
                .arg(person, record.Type)
                .arg(record.SubType)
                .arg(record.Minutiae,
                     SqlDateTimeLiteral(QDateTime::currentDateTime().addDays(-record.DaysAgo)), keys.last()));
    }
    return keys;
}

void RemoveMatcher(const TRecordSite& site) {
    ASSERT_TRUE(QFile::remove(QDir(site.Folder()).filePath(QStringLiteral("lib/libCMTFP.so"))));
}

struct TBiometricCase {
    const char* Name;
    std::vector<TBiometric> Main, Dup;
    QString PerPersonThreshold, PerBiometricThreshold;  // as stored; empty keeps the site's
    bool WithoutMatcher;
    QString Failure;  // the expected error collected for the group; empty when it merges
};

TEST(PersonMergeTest, BiometricRecordsMustMatchWellEnough) {
    const QString fail = QStringLiteral(
        "Biometric data cannot be merged: %1 common, %2 matches, match = %3%, threshold = %4%");
    const QString seventyFive = QLocale().toString(75.0, 'f', 2);
    const QString none = QLocale().toString(0.0, 'f', 2);
    const std::vector<TBiometric> fourPalms = {
        {Palm, 1, "a"}, {Palm, 2, "b"}, {Palm, 3, "c"}, {Palm, 4, "d"}};
    const std::vector<TBiometric> threeOfFour = {
        {Palm, 1, "a"}, {Palm, 2, "b"}, {Palm, 3, "c"}, {Palm, 4, "x"}};
    const TBiometricCase cases[] = {
        {"3 of 4 pairs match: 75 % fails",
         fourPalms,
         threeOfFour,
         {},
         {},
         false,
         fail.arg(4).arg(3).arg(seventyFive).arg(80)},
        {"4 of 5 pairs match: 80 % passes",
         {{Palm, 1, "a"}, {Palm, 2, "b"}, {Palm, 3, "c"}, {Palm, 4, "d"}, {Palm, 5, "e"}},
         {{Palm, 1, "a"}, {Palm, 2, "b"}, {Palm, 3, "c"}, {Palm, 4, "d"}, {Palm, 5, "x"}},
         {},
         {},
         false,
         {}},
        {"75 % passes a person threshold of 75", fourPalms, threeOfFour, "75", {}, false, {}},
        {"no pair of the same kind",
         {{Palm, 1, "a"}},
         {{Palm, 2, "a"}},
         {},
         {},
         false,
         fail.arg(0).arg(0).arg(none).arg(80)},
        {"only one person has records", fourPalms, {}, {}, {}, false, {}},
        {"a fingerprint pair scoring the threshold matches",
         {{Finger, 2, TwentyMinutiae()}},
         {{Finger, 2, NineteenOfTwentyMinutiae()}},
         {},
         {},
         false,
         {}},
        {"one below the threshold does not",
         {{Finger, 2, TwentyMinutiae()}},
         {{Finger, 2, NineteenOfTwentyMinutiae()}},
         {},
         "96",
         false,
         fail.arg(1).arg(0).arg(none).arg(80)},
        {"two prints of one finger are two pairs",
         {{Finger, 2, TwentyMinutiae()}},
         {{Finger, 2, TwentyMinutiae()}, {Finger, 2, "30,30,30;200,200,200"}},
         {},
         {},
         false,
         fail.arg(2).arg(1).arg(QLocale().toString(50.0, 'f', 2)).arg(80)},
        {"different palms never match, whatever a matcher would say",
         {{Palm, 1, TwentyMinutiae()}},
         {{Palm, 1, NineteenOfTwentyMinutiae()}},
         {},
         {},
         false,
         fail.arg(1).arg(0).arg(none).arg(80)},
        {"equal fingerprints need no matcher",
         {{Finger, 2, TwentyMinutiae()}},
         {{Finger, 2, TwentyMinutiae()}},
         {},
         {},
         true,
         {}},
    };
    for (const TBiometricCase& test : cases) {
        SCOPED_TRACE(test.Name);
        const TRecordSite site;
        const auto [main, dup] = PlantedPair(site);
        SetBiometrics(site, main, test.Main);
        SetBiometrics(site, dup, test.Dup);
        if (!test.PerPersonThreshold.isEmpty())
            SetSetting(site, "PerPersonThreshold", test.PerPersonThreshold);
        if (!test.PerBiometricThreshold.isEmpty())
            SetSetting(site, "PerBiometricThreshold", test.PerBiometricThreshold);
        if (test.WithoutMatcher)
            RemoveMatcher(site);
        TMergeReport report;
        const auto merge = NewPersonMerge(site, report);

        const QString collected = MergeSelection(*merge, {main, dup});

        EXPECT_THAT(report.Handled, IsEmpty());
        EXPECT_EQ(RecordsLeft(site, *merge, {dup}).size(), test.Failure.isEmpty() ? 0 : 1);
        if (test.Failure.isEmpty()) {
            EXPECT_EQ(collected, QString());
            continue;
        }
        EXPECT_EQ(collected,
                  QStringLiteral("The following errors have been encountered during merge:\r\n\r\n") +
                      test.Failure);
        // Nothing of the duplicate changed; the failure is in the merge log.
        EXPECT_EQ(
            site.Value(Mni, QStringLiteral("SELECT COUNT(*) FROM MNIBiometrics WHERE MNINO = '%1'").arg(dup)),
            QString::number(test.Dup.size()));
        EXPECT_THAT(
            site.Column(
                QStringLiteral("VAZ"),
                QStringLiteral("SELECT ErrMessage FROM ZudAruvuLog WHERE ErrCode = 1 AND OldReportNo = '%1'")
                    .arg(dup)),
            Contains(test.Failure));
    }
}

TEST(PersonMergeTest, WithoutTheMatcherDifferingFingerprintsEndTheRunNamingTheLibraryFolder) {
    const TRecordSite site;
    const auto [main, dup] = PlantedPair(site);
    SetBiometrics(site, main, {{Finger, 2, TwentyMinutiae()}});
    SetBiometrics(site, dup, {{Finger, 2, NineteenOfTwentyMinutiae()}});
    RemoveMatcher(site);
    TMergeReport report;
    const auto merge = NewPersonMerge(site, report);

    EXPECT_EQ(MergeSelection(*merge, {main, dup}), QString()) << "not an expected error of one group";

    ASSERT_EQ(report.Handled.size(), 1);
    EXPECT_TRUE(report.Handled[0].startsWith(QStringLiteral("Error loading CMTFP.DLL: ")))
        << report.Handled[0].toStdString();
    EXPECT_TRUE(report.Handled[0].endsWith(QStringLiteral("\r\nLibrary path: ") +
                                           QDir(site.Folder()).filePath("lib")));
    EXPECT_EQ(RecordsLeft(site, *merge, {dup}), QStringList{dup});
}

TEST(PersonMergeTest, TheCleanUpKeepsTheNewestRecordOfEachKindWhoeverHadIt) {
    const TRecordSite site;
    const auto [main, dup] = PlantedPair(site);
    const QStringList mainKeys =
        SetBiometrics(site, main, {{Finger, 2, TwentyMinutiae(), 10}, {Finger, 7, "1,1,1", 300}});
    const QStringList dupKeys =
        SetBiometrics(site, dup, {{Finger, 2, TwentyMinutiae(), 20}, {Finger, 7, "1,1,1", 30}});
    TMergeReport report;
    const auto merge = NewPersonMerge(site, report);

    EXPECT_EQ(MergeSelection(*merge, {main, dup}), QString());

    EXPECT_EQ(
        site.Column(Mni, QStringLiteral("SELECT UniqueKey FROM MNIBiometrics WHERE MNINO = '%1' ORDER BY "
                                        "BiometricSubType")
                             .arg(main)),
        QStringList({mainKeys[0], dupKeys[1]}));
}

TEST(PersonMergeTest, ABiometricThresholdThatIsNoNumberStopsTheMerge) {
    const TRecordSite site;
    SetSetting(site, "PerBiometricThreshold", QStringLiteral("9x"));
    TMergeReport report;
    try {
        NewPersonMerge(site, report);
        FAIL() << "no error";
    } catch (const EConvertError& error) {
        EXPECT_EQ(error.Message(), QStringLiteral("'9x' is not a valid integer value"));
    }
}

// Makes both persons the same person but for the given middle names and social security numbers.
void SetIdentities(const TRecordSite& site, const QString& person, const QString& middleName,
                   const QString& ssn) {
    site.Exec(Mni, QStringLiteral("UPDATE MNI SET LNAME = 'TESTER', FNAME = 'PAT', MNAME = '%1', TITLE = "
                                  "NULL, SSN = '%2', DOB = '1980-05-17T00:00:00.000', IDNO = NULL, IDSTATE = "
                                  "NULL, IDTYPE = NULL WHERE ECSOID = '%3'")
                       .arg(middleName, ssn, person));
    site.Exec(Mni, QStringLiteral("DELETE FROM MNI_AKA WHERE ECSOID = '%1'").arg(person));
}

TEST(PersonMergeTest, TheDuplicatesIdentityBecomesAnAliasWhenItSaysMore) {
    struct TCase {
        const char* DupMiddle;
        const char* MainMiddle;
        const char* DupSsn;
        const char* MainSsn;
        bool Alias;
    };
    const TCase cases[] = {
        {"A", "ANN", "123-45-6789", "123-45-6789", false},  // an initial matches the full name
        {"ANN", "A", "123-45-6789", "123-45-6789", true},   // the full name says more
        {"ANN", "ANN", "", "123-45-6789", false},           // an empty number says nothing
        {"ANN", "ANN", "123-45-6789", "987-65-4321", true},
    };
    for (const TCase& test : cases) {
        SCOPED_TRACE(QStringLiteral("%1/%2 %3/%4")
                         .arg(test.DupMiddle, test.MainMiddle, test.DupSsn, test.MainSsn)
                         .toStdString());
        const TRecordSite site;
        const auto [main, dup] = PlantedPair(site);
        SetIdentities(site, main, test.MainMiddle, test.MainSsn);
        SetIdentities(site, dup, test.DupMiddle, test.DupSsn);
        TMergeReport report;
        const auto merge = NewPersonMerge(site, report);

        EXPECT_EQ(MergeSelection(*merge, {main, dup}), QString());

        const auto aliases =
            site.Rows(Mni, QStringLiteral("SELECT LNAME, FNAME, MNAME, TITLE, SSN, DOB, IDNO FROM MNI_AKA "
                                          "WHERE ECSOID = '%1'")
                               .arg(main));
        if (!test.Alias) {
            EXPECT_THAT(aliases, IsEmpty());
            continue;
        }
        // A missing value stays missing; the date stays the date.
        EXPECT_EQ(aliases, std::vector<QStringList>({{"TESTER", "PAT", test.DupMiddle, "NULL", test.DupSsn,
                                                      "1980-05-17T00:00:00.000", "NULL"}}));
    }
}

TEST(PersonMergeTest, TheBestAddressAndPhoneOfEachTypeBecomeCurrent) {
    const TRecordSite site;
    const auto [main, dup] = PlantedPair(site);
    for (const QString& person : {main, dup}) {
        site.Exec(Mni, QStringLiteral("DELETE FROM MNI_ADD WHERE ECSOID = '%1'").arg(person));
        site.Exec(Mni, QStringLiteral("DELETE FROM MNI_PHONE WHERE MNINo = '%1'").arg(person));
    }
    const auto day = [](int days) { return SqlDateTimeLiteral(QDateTime::currentDateTime().addDays(days)); };
    const auto address = [&](const QString& person, const char* key, int current, int from, int to,
                             int verified) {
        site.Exec(
            Mni, QStringLiteral("INSERT INTO MNI_ADD (ECSOID, STREET, CurrentAdd, VerifyAdd, [From], "
                                "[To], [DATE], UniqueKey) VALUES ('%1', 'MAIN ST', %2, %3, %4, %5, %6, '%7')")
                     .arg(person)
                     .arg(current)
                     .arg(verified)
                     .arg(day(from), day(to), day(-1), QLatin1String(key)));
    };
    // Both current: the one whose period ended before it began ranks before the one spanning now.
    address(main, "ADDR-SPANS-NOW", 1, -400, 400, 1);
    address(dup, "ADDR-ENDS-BEFORE-START", 1, -100, -200, 0);
    address(dup, "ADDR-NOT-CURRENT", 0, -50, 50, 1);
    const auto phone = [&](const QString& person, const char* key, int type, int primary, int recorded) {
        site.Exec(Mni, QStringLiteral("INSERT INTO MNI_PHONE (MNINo, PhoneType, PHONE, PrimaryNumber, "
                                      "[DATE], UniqueKey) VALUES ('%1', %2, '(904)555-0101', %3, %4, '%5')")
                           .arg(person)
                           .arg(type)
                           .arg(primary)
                           .arg(day(recorded), QLatin1String(key)));
    };
    phone(main, "HOME-OLDER", 1, 1, -300);
    phone(dup, "HOME-NEWER", 1, 1, -3);
    phone(dup, "CELL-ONLY", 3, 0, -30);
    TMergeReport report;
    const auto merge = NewPersonMerge(site, report);

    EXPECT_EQ(MergeSelection(*merge, {main, dup}), QString());

    EXPECT_EQ(
        site.Column(
            Mni,
            QStringLiteral("SELECT UniqueKey FROM MNI_ADD WHERE ECSOID = '%1' AND CurrentAdd = 1").arg(main)),
        QStringList{"ADDR-ENDS-BEFORE-START"});
    EXPECT_EQ(site.Column(Mni, QStringLiteral("SELECT UniqueKey FROM MNI_PHONE WHERE MNINo = '%1' AND "
                                              "PrimaryNumber = 1 ORDER BY PhoneType")
                                   .arg(main)),
              QStringList({"HOME-NEWER", "CELL-ONLY"}));
}

TEST(PersonMergeTest, AGroupThatFailsAtALaterDuplicateLeavesOneCurrentAddressAndPhoneOfEachType) {
    const TRecordSite site;
    const TPlantedGroup group = PlantedGroupWithFingerprints(site);
    ASSERT_GE(group.Numbers.size(), 3);
    const QString main = group.Numbers[0], merged = group.Numbers[1], refused = group.Numbers[2];
    for (const QString& person : {main, merged}) {
        site.Exec(Mni, QStringLiteral("INSERT INTO MNI_ADD (ECSOID, STREET, CurrentAdd, UniqueKey) VALUES "
                                      "('%1', 'MAIN ST', 1, '%2')")
                           .arg(person, NewUniqueKey()));
        site.Exec(Mni, QStringLiteral("INSERT INTO MNI_PHONE (MNINo, PhoneType, PHONE, PrimaryNumber, "
                                      "UniqueKey) VALUES ('%1', 1, '(904)555-0101', 1, '%2')")
                           .arg(person, NewUniqueKey()));
    }
    SetBiometrics(site, main, {{Palm, 1, "a"}});
    SetBiometrics(site, merged, {});
    SetBiometrics(site, refused, {{Palm, 1, "x"}});
    TMergeReport report;
    const auto merge = NewPersonMerge(site, report);

    EXPECT_TRUE(MergeSelection(*merge, {main, merged, refused})
                    .contains(QStringLiteral("Biometric data cannot be merged")));

    EXPECT_THAT(RecordsLeft(site, *merge, {main, merged, refused}), UnorderedElementsAre(main, refused));
    EXPECT_EQ(
        site.Value(
            Mni,
            QStringLiteral("SELECT COUNT(*) FROM MNI_ADD WHERE ECSOID = '%1' AND CurrentAdd = 1").arg(main)),
        QStringLiteral("1"));
    EXPECT_EQ(
        site.Value(Mni, QStringLiteral("SELECT COUNT(*) FROM MNI_PHONE WHERE MNINo = '%1' AND PhoneType "
                                       "= 1 AND PrimaryNumber = 1")
                            .arg(main)),
        QStringLiteral("1"));
    EXPECT_THAT(site.LockTables(), IsEmpty());
}

TEST(PersonMergeTest, CurrentIdentifiersAndLinksMoveOnlyWhereTheMainPersonHasNone) {
    const TRecordSite site;
    const auto [main, dup] = PlantedPair(site);
    const QString dl = site.Value(Mni, "SELECT UniqueKey FROM CFG_MNI_ID_TYPE WHERE Code = 'DL'");
    const QString sid = site.Value(Mni, "SELECT UniqueKey FROM CFG_MNI_ID_TYPE WHERE Code = 'SID'");
    for (const QString& person : {main, dup})
        site.Exec(Mni, QStringLiteral("DELETE FROM MNI_CURRENT_ID WHERE MNINO = '%1'").arg(person));
    site.Exec(Mni, QStringLiteral("INSERT INTO MNI_CURRENT_ID (MNINO, TypeFKey, UniqueKey) VALUES ('%1', "
                                  "'%2', 'MAIN-DL'), ('%3', '%2', 'DUP-DL'), ('%3', '%4', 'DUP-SID')")
                       .arg(main, dl, dup, sid));

    const QString mainKey =
        site.Value(Mni, QStringLiteral("SELECT UNIQUEKEY FROM MNI WHERE ECSOID = '%1'").arg(main));
    const QString dupKey =
        site.Value(Mni, QStringLiteral("SELECT UNIQUEKEY FROM MNI WHERE ECSOID = '%1'").arg(dup));
    const QStringList vehicles = site.Column(QStringLiteral("VAZ"),
                                             "SELECT UniqueKey FROM MasterIndexes.Vehicle WHERE MVINo IN "
                                             "(SELECT MIN(MVINo) FROM MasterIndexes.Vehicle UNION "
                                             "SELECT MAX(MVINo) FROM MasterIndexes.Vehicle)");
    ASSERT_EQ(vehicles.size(), 2);
    for (const char* links : {"VehiclePerson", "VesselPerson"}) {
        const QString table = QStringLiteral("MasterIndexes.") + QLatin1String(links);
        const QString column = QLatin1String(links).startsWith(u"Vehicle") ? "VehicleKey" : "VesselKey";
        site.Exec(
            QStringLiteral("VAZ"),
            QStringLiteral("DELETE FROM %1 WHERE PersonKey IN ('%2', '%3')").arg(table, mainKey, dupKey));
        site.Exec(QStringLiteral("VAZ"),
                  QStringLiteral("INSERT INTO %1 (%2, PersonKey, UniqueKey) VALUES ('%3', '%4', 'L1'), "
                                 "('%3', '%5', 'L2'), ('%6', '%5', 'L3')")
                      .arg(table, column, vehicles[0], mainKey, dupKey, vehicles[1]));
    }
    TMergeReport report;
    const auto merge = NewPersonMerge(site, report);

    EXPECT_EQ(MergeSelection(*merge, {main, dup}), QString());

    EXPECT_EQ(
        site.Column(Mni, QStringLiteral("SELECT UniqueKey FROM MNI_CURRENT_ID WHERE MNINO IN ('%1', '%2') "
                                        "ORDER BY UniqueKey")
                             .arg(main, dup)),
        QStringList({"DUP-SID", "MAIN-DL"}));
    for (const char* links : {"VehiclePerson", "VesselPerson"}) {
        SCOPED_TRACE(links);
        EXPECT_EQ(site.Rows(QStringLiteral("VAZ"),
                            QStringLiteral("SELECT PersonKey, UniqueKey FROM MasterIndexes.%1 WHERE "
                                           "PersonKey IN ('%2', '%3') ORDER BY UniqueKey")
                                .arg(QLatin1String(links), mainKey, dupKey)),
                  std::vector<QStringList>({{mainKey, "L1"}, {mainKey, "L3"}}));
    }
}

TEST(PersonMergeTest, PlaceholdersOfTheMainPersonTakeTheDuplicatesValues) {
    struct TBody {
        const char* Weight;
        const char* Height;
        const char* Dob;
    };
    struct TCase {
        TBody Main, Dup, Expected;
    };
    const TCase cases[] = {
        {{"0", "0'00\"", "1900-01-01"}, {"180", "5'10\"", "1970-07-04"}, {"180", "5'10\"", "1970-07-04"}},
        {{"170", "6'01\"", "1969-03-02"}, {"180", "5'10\"", "1970-07-04"}, {"170", "6'01\"", "1969-03-02"}},
        {{"-1", "0'00\"", "1899-12-30"}, {"0", "0'00\"", "1900-01-01"}, {"-1", "0'00\"", "1899-12-30"}},
    };
    for (const TCase& test : cases) {
        SCOPED_TRACE(test.Main.Weight);
        const TRecordSite site;
        const auto [main, dup] = PlantedPair(site);
        for (const auto& [person, body] : {std::pair{main, test.Main}, std::pair{dup, test.Dup}})
            site.Exec(Mni,
                      QStringLiteral("UPDATE MNI SET [WEIGHT] = %1, HEIGHT = %2, DOB = '%3T00:00:00.000' "
                                     "WHERE ECSOID = '%4'")
                          .arg(QLatin1String(body.Weight), QuotedStr(QString::fromUtf8(body.Height)),
                               QLatin1String(body.Dob), person));
        TMergeReport report;
        const auto merge = NewPersonMerge(site, report);

        EXPECT_EQ(MergeSelection(*merge, {main, dup}), QString());

        EXPECT_EQ(
            site.Rows(Mni,
                      QStringLiteral("SELECT [WEIGHT], HEIGHT, DOB FROM MNI WHERE ECSOID = '%1'").arg(main)),
            std::vector<QStringList>({{test.Expected.Weight, QString::fromUtf8(test.Expected.Height),
                                       QLatin1String(test.Expected.Dob) + QStringLiteral("T00:00:00.000")}}));
    }
}

TEST(PersonMergeTest, AMissingBirthDateIsLoggedAsTheZeroDate) {
    const TRecordSite site;
    const auto [main, dup] = PlantedPair(site);
    site.Exec(Mni, QStringLiteral("UPDATE MNI SET DOB = NULL WHERE ECSOID = '%1'").arg(dup));
    TMergeReport report;
    const auto merge = NewPersonMerge(site, report);

    EXPECT_EQ(MergeSelection(*merge, {main, dup}), QString());

    EXPECT_EQ(site.Value(Mni, QStringLiteral("SELECT DOB FROM MNI_LOG WHERE OLD_MNINO = '%1'").arg(dup)),
              QStringLiteral("1899-12-30T00:00:00.000"));
}

TEST(PersonMergeTest, ADuplicateThatIsGoneEndsTheRun) {
    const TRecordSite site;
    const auto [main, dup] = PlantedPair(site);
    TMergeReport report;
    const auto merge = NewPersonMerge(site, report);
    Search(*merge, {main, dup});
    merge->MergeData().AddAllToSelection();
    merge->MergeData().SelectionDataSet().Locate(QStringLiteral("ECSOID"), main);
    merge->MergeData().SelectionDataSet().Edit();
    merge->MergeData().SelectionDataSet().FieldByName(QStringLiteral("Main")).SetValue(true);
    merge->MergeData().UpdateMainRecord();
    merge->LoadMerge();
    site.Exec(Mni, QStringLiteral("DELETE FROM MNI WHERE ECSOID = '%1'").arg(dup));

    merge->PerformMerge();

    EXPECT_EQ(report.Handled, QStringList{dup + QStringLiteral(" not found in MNI")});
    EXPECT_EQ(report.Captions, QStringList({"Caching log data"}));
}

TEST(PersonMergeTest, AnAutomaticMergeLeavesOnlyThePersonsWhoseFingerprintsDiffer) {
    const TRecordSite site;
    const auto planted = site.Planted(Mni, DuplicatesKind);
    const auto conflicts = site.Planted(Mni, BiometricConflictKind);
    ASSERT_FALSE(conflicts.empty());
    TMergeReport report;
    const auto merge = NewPersonMerge(site, report);

    QString collected;
    try {
        merge->PerformAutoMerge(true);
    } catch (const EMNIMergeError& error) {
        collected = error.Message();
    }

    EXPECT_THAT(report.Handled, IsEmpty());
    EXPECT_EQ(collected.count(QStringLiteral("Biometric data cannot be merged")),
              static_cast<qsizetype>(conflicts.size()))
        << collected.toStdString();
    EXPECT_THAT(DuplicateGroups(*merge), UnorderedElementsAreArray(AsSets(conflicts)));
    // Of every planted group only its first, oldest person is left.
    ExpectOneLeftOfEachGroup(site, *merge, Mni);
    for (const TPlantedGroup& group : planted)
        EXPECT_EQ(RecordsLeft(site, *merge, group.Numbers), QStringList{group.Numbers.first()});
    EXPECT_THAT(site.LockTables(), IsEmpty());
}

TEST(PersonMergeTest, FindingDuplicatesFromTheSearchRowComparesEachOfItsNames) {
    const TRecordSite site;
    TMergeReport report;
    const auto merge = NewPersonMerge(site, report);
    const auto all = DuplicateGroups(*merge);
    ASSERT_GE(all.size(), 3u);
    const auto namesOf = [&site](const QString& person) {
        return site
            .Rows(Mni, QStringLiteral("SELECT LNAME, FNAME, ISNULL(MNAME, '') FROM MNI WHERE ECSOID = '%1'")
                           .arg(person))
            .at(0);
    };
    const QString start = merge->MergeData().GetGroup(2).first();
    const QStringList from = namesOf(start);
    Search(*merge, {start});

    merge->FindGroupsOfDuplicates(false);

    // Last, first and middle name each at least the search row's, not in their combined order.
    std::vector<QSet<QString>> expected;
    for (const QSet<QString>& group : all) {
        const QStringList names = namesOf(*group.begin());
        if (names[0] >= from[0] && names[1] >= from[1] && names[2] >= from[2])
            expected.push_back(group);
    }
    std::vector<QSet<QString>> found;
    for (int i = 0; i < merge->MergeData().GroupCount(); ++i)
        found.emplace_back(merge->MergeData().GetGroup(i).begin(), merge->MergeData().GetGroup(i).end());
    EXPECT_EQ(found, expected);
    EXPECT_LT(found.size(), all.size());
}

}  // namespace
