// The outside libraries as the merges use them, with the stand-ins a site gets: the
// fingerprint matcher's scores on the seed's fingerprints, the record viewers' windows, and
// the messages when a library is missing or is not the library it should be.

#include "recordtypes/CMTFPIntf.h"
#include "recordtypes/MBIMerge.h"
#include "recordtypes/MNIMerge.h"
#include "recordtypes/MasterIndexIntf.h"
#include "recordtypes/MasterRecordLib.h"
#include "recordtypes/UBiometricsTools.h"
#include "recordtypes/VehicleMerge.h"
#include "recordtypes/VesselMerge.h"
#include "site/Minutiae.h"
#include "tests/recordtypes/RecordTypeTestSite.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QScopeGuard>
#include <QTableWidget>

#include <functional>

namespace {

QString LibFolder(const TRecordSite& site) {
    return QDir(site.Folder()).filePath(QStringLiteral("lib"));
}

// The fingerprints of a person: finger position to minutiae text.
std::map<int, QString> Fingers(const TRecordSite& site, const QString& person) {
    std::map<int, QString> fingers;
    for (const QStringList& row :
         site.Rows(QStringLiteral("MNI"),
                   QStringLiteral("SELECT BiometricSubType, MinutiaeString FROM MNIBiometrics "
                                  "WHERE MNINO = '%1' AND BiometricType = '%2'")
                       .arg(person, FingerprintBiometricType)))
        fingers[row[0].toInt()] = row[1];
    return fingers;
}

struct TFingerPair {
    QString First, Second;
};

// Pairs of fingerprints of the seed: the same finger of one person taken at different times
// (the first record of a planted group against a later one, and two later ones against
// each other), different fingers of one person, and the same finger of two people.
struct TSeedPairs {
    std::vector<TFingerPair> Recaptured, RecapturedTwice, OtherFinger, OtherPerson;
};

TSeedPairs SeedPairs(const TRecordSite& site) {
    TSeedPairs pairs;
    for (const TPlantedGroup& group : site.Planted(QStringLiteral("MNI"), DuplicatesKind)) {
        std::vector<std::map<int, QString>> members;
        for (const QString& person : group.Numbers)
            members.push_back(Fingers(site, person));
        for (size_t later = 1; later < members.size(); ++later) {
            for (const auto& [finger, minutiae] : members[later]) {
                for (size_t other = later + 1; other < members.size(); ++other) {
                    if (members[other].count(finger))
                        pairs.RecapturedTwice.push_back({minutiae, members[other].at(finger)});
                }
                if (members[0].count(finger))
                    pairs.Recaptured.push_back({members[0].at(finger), minutiae});
            }
        }
        for (auto finger = members[0].begin();
             finger != members[0].end() && std::next(finger) != members[0].end(); ++finger)
            pairs.OtherFinger.push_back({finger->second, std::next(finger)->second});
    }
    for (const TPlantedGroup& group : site.Planted(QStringLiteral("MNI"), BiometricConflictKind)) {
        const auto first = Fingers(site, group.Numbers[0]);
        for (const auto& [finger, minutiae] : Fingers(site, group.Numbers[1])) {
            if (first.count(finger))
                pairs.OtherPerson.push_back({first.at(finger), minutiae});
        }
    }
    return pairs;
}

TEST(OutsideLibrariesTest, TheMatcherScoresTheSameFingerHighAndOthersLow) {
    const TRecordSite site;
    const TFingerprintLib matcher(LibFolder(site));
    const TSeedPairs seed = SeedPairs(site);
    struct TCase {
        const char* Kind;
        const std::vector<TFingerPair>& Pairs;
        int Least, Most;
        size_t Enough;  // pairs the small site has of the kind
    };
    for (const TCase& kind : {TCase{"recaptured", seed.Recaptured, 95, 100, 5},
                              TCase{"recaptured twice", seed.RecapturedTwice, 95, 100, 2},
                              TCase{"another finger", seed.OtherFinger, 0, 50, 5},
                              TCase{"another person", seed.OtherPerson, 0, 50, 5}}) {
        SCOPED_TRACE(kind.Kind);
        EXPECT_GE(kind.Pairs.size(), kind.Enough) << "the seed has too few such pairs to tell";
        for (const TFingerPair& pair : kind.Pairs) {
            const int score = matcher.Compare(pair.First, pair.Second);
            EXPECT_GE(score, kind.Least);
            EXPECT_LE(score, kind.Most);
        }
    }

    const QString finger = seed.Recaptured.at(0).First;
    const TMinutiae points = ParseMinutiae(finger);
    EXPECT_EQ(matcher.Compare(finger, finger), 100);
    EXPECT_GE(matcher.Compare(FormatMinutiae(TurnFinger(points, 20)), finger), 95)
        << "a finger laid on turned";
    EXPECT_EQ(matcher.Compare(finger, QString()), 0);
    EXPECT_THROW(matcher.Compare(QStringLiteral("1,2"), finger), EOutsideLibraryError);
}

TEST(OutsideLibrariesTest, NineteenOfTwentyAgreeingMinutiaeScoreNinetyFive) {
    const TRecordSite site;
    EXPECT_EQ(TFingerprintLib(LibFolder(site)).Compare(NineteenOfTwentyMinutiae(), TwentyMinutiae()), 95);
}

// A viewer window that a merge opened, found among the application's windows.
QWidget* TakeViewerWindow() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == u"frmRecordViewer" && widget->isVisible())
            return widget;
    }
    for (QWidget* owner : QApplication::topLevelWidgets()) {
        if (auto* child = owner->findChild<QWidget*>(QStringLiteral("frmRecordViewer"));
            child && child->isVisible())
            return child;
    }
    return nullptr;
}

QString GridValue(QWidget* window, const QString& field) {
    const auto* grid = window->findChild<QTableWidget*>(QStringLiteral("dbgrRecord"));
    for (int row = 0; grid && row < grid->rowCount(); ++row) {
        if (grid->item(row, 0)->text().compare(field, Qt::CaseInsensitive) == 0)
            return grid->item(row, 1)->text();
    }
    return {};
}

struct TViewerCase {
    const char* RecordType;
    std::function<std::unique_ptr<TMerge>(const TRecordSite&, TMergeReport&)> NewRecordMerge;
    const char* Statement;  // a record number of the type
    const char* Title;
    const char* Status;
};

TEST(OutsideLibrariesTest, ViewingARecordOpensItInTheLibrarysWindow) {
    const TRecordSite site;
    // The libraries find the site as the program does; from the test, by the working folder.
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(site.Folder()));
    const auto back = qScopeGuard([&before] { QDir::setCurrent(before); });
    QWidget owner;
    owner.show();
    SetOwnerWindowProvider([&owner] { return static_cast<TOwnerWindowHandle>(owner.winId()); });
    const auto noOwner = qScopeGuard([] { SetOwnerWindowProvider({}); });

    const TViewerCase cases[] = {
        {"MNI", [](const TRecordSite& s, TMergeReport& r) { return NewPersonMerge(s, r); },
         "SELECT MIN(ECSOID) FROM MNI", "Person %1 (read only)", "Opened for ADMIN from MNI Merge."},
        {"MBI", [](const TRecordSite& s, TMergeReport& r) { return NewMerge<TMbiMerge>(s, r); },
         "SELECT MIN(ECSOBID) FROM MBI", "Business %1 (read only)", "Opened for ADMIN from MBI Merge."},
        {"MVI", [](const TRecordSite& s, TMergeReport& r) { return NewMerge<TVehicleMerge>(s, r); },
         "SELECT MIN(MVINo) FROM VAZ.MasterIndexes.Vehicle", "Vehicle %1 (read only)", "Opened for ADMIN."},
        {"MHI", [](const TRecordSite& s, TMergeReport& r) { return NewMerge<TVesselMerge>(s, r); },
         "SELECT MIN(MHINo) FROM VAZ.MasterIndexes.Vessel", "Vessel %1 (read only)", "Opened for ADMIN."},
    };
    for (const TViewerCase& type : cases) {
        SCOPED_TRACE(type.RecordType);
        TMergeReport report;
        const auto merge = type.NewRecordMerge(site, report);
        const QString number =
            site.Value(merge->MergeData().CurrentDatabase, QString::fromLatin1(type.Statement));
        Search(*merge, {number});
        merge->ViewRecordExecute();
        QWidget* window = TakeViewerWindow();
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->windowTitle(), QString::fromLatin1(type.Title).arg(number));
        EXPECT_EQ(GridValue(window, merge->MergeData().DatabaseFieldName()), number);
        EXPECT_EQ(window->findChild<QLabel*>(QStringLiteral("lblStatus"))->text(),
                  QString::fromLatin1(type.Status));
        EXPECT_EQ(window->parentWidget(), &owner);
        delete window;
    }
}

TEST(OutsideLibrariesTest, AMissingOrWrongLibraryFailsWithAMessageNamingIt) {
    const TRecordSite site;
    const QString lib = LibFolder(site);
    // Where the person library should be, a library without its entry points.
    ASSERT_TRUE(QFile::remove(QDir(lib).filePath(QStringLiteral("libMNILib.so"))));
    ASSERT_TRUE(QFile::copy(QDir(lib).filePath(QStringLiteral("libCMTFP.so")),
                            QDir(lib).filePath(QStringLiteral("libMNILib.so"))));
    for (const char* file : {"libMBILib.so", "libMasterIndexLib.so", "libCMTFP.so"})
        ASSERT_TRUE(QFile::remove(QDir(lib).filePath(QLatin1String(file))));

    const auto message = [](const std::function<void()>& use) {
        try {
            use();
        } catch (const EOutsideLibraryError& error) {
            return error.Message();
        }
        return QStringLiteral("no error");
    };
    EXPECT_EQ(message([&] { MBILib().ShowRecord(lib, QStringLiteral("X1"), QStringLiteral("ADMIN"), {}); }),
              lib + QStringLiteral("/libMBILib.so not found"));
    EXPECT_EQ(message([&] { MNILib().ShowRecord(lib, QStringLiteral("X1"), QStringLiteral("ADMIN"), {}); }),
              QStringLiteral("Error loading %1/libMNILib.so: it has no entry point SetAppHandle.").arg(lib));
    const QString masterIndex = message([&] { MasterIndexLib(lib); });
    EXPECT_TRUE(masterIndex.contains(QStringLiteral("libMasterIndexLib.so"))) << masterIndex.toStdString();
    const QString matcher = message([&] { TFingerprintLib{lib}; });
    EXPECT_TRUE(matcher.startsWith(QStringLiteral("Error loading CMTFP.DLL: "))) << matcher.toStdString();
    EXPECT_TRUE(matcher.endsWith(QStringLiteral("\r\nLibrary path: ") + lib)) << matcher.toStdString();
}

}  // namespace
