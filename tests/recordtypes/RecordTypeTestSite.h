#pragma once
// What the record types' tests share: a copy of the small generated site for each test, the
// merges made on it as the desktop program makes them, selections made as a user makes
// them, and the checks that every merge must pass afterwards.

#include "merge/Merge.h"
#include "recordtypes/MNIMerge.h"
#include "site/PlantManifest.h"
#include "tests/support/SiteFixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>

inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

class TRecordSite {
public:
    // A copy of the shared small site.
    TRecordSite();
    // A site of its own, built with options.
    explicit TRecordSite(const TSiteBuildOptions& options);

    QString Folder() const { return FSite->Folder(); }
    // A program folder below Quorvane.App beside the site's Quorvane.Cfg: the program's
    // search finds the site from there.
    TSiteEnvironment Environment() const;

    // A statement through the embedded backend (T-SQL, as the program writes it).
    std::vector<QStringList> Rows(const QString& database, const QString& sql) const {
        return FSite->Rows(database, sql);
    }
    QStringList Column(const QString& database, const QString& sql) const;
    QString Value(const QString& database, const QString& sql) const;
    void Exec(const QString& database, const QString& sql) const;
    // SQLite statements straight on a database file (for triggers the tests plant).
    void RunSqlite(const QString& databaseFile, const QString& sql) const;

    std::vector<TPlantedGroup> Planted(const QString& recordType, const QString& kind) const;
    // The lock tables in tempdb now.
    QStringList LockTables() const;

private:
    std::unique_ptr<TTestSite> FSite;
};

// What a merge reported while it ran.
struct TMergeReport {
    QStringList Handled;  // unexpected errors handed to the application
    QStringList Shown;    // information messages
    QStringList Captions;
    int LastPosition = -1;
    int LastMax = -1;
};

// A record type's merge on site as the program makes it: the user ADMIN, its configuration
// loaded and validated, its messages and progress going to report.
template <typename TRecordMerge, typename... TArguments>
std::unique_ptr<TRecordMerge> NewMerge(const TRecordSite& site, TMergeReport& report,
                                       TArguments&&... arguments) {
    auto merge = std::make_unique<TRecordMerge>(std::forward<TArguments>(arguments)..., site.Environment());
    merge->UserName = QStringLiteral("ADMIN");
    merge->Hooks.HandleException = [&report](std::exception_ptr error) {
        report.Handled.append(ErrorMessage(error));
    };
    merge->Hooks.ShowMessage = [&report](const QString& text) { report.Shown.append(text); };
    merge->OnProgress = [&report](int pos, int max, const QString& msg) {
        report.Captions.append(msg);
        report.LastPosition = pos;
        report.LastMax = max;
    };
    merge->LoadMergeTables();
    return merge;
}

// Shows the records in the search, in their table's order.
void Search(TMerge& merge, const QStringList& numbers);
// Selects the records as a user does, the first as the main record, and merges them; the
// message of the EMNIMergeError that ends a merge with collected errors, or empty.
QString MergeSelection(TMerge& merge, const QStringList& numbers);
// Which of the records are still in the merge's master table, in order.
QStringList RecordsLeft(const TRecordSite& site, TMerge& merge, const QStringList& numbers);
// After an automatic merge: of each planted group of duplicates one record is left, and every
// near-miss is left whole.
void ExpectOneLeftOfEachGroup(const TRecordSite& site, TMerge& merge, const QString& recordType);
// The groups that the merge's duplicates query finds, each as a set of record numbers.
std::vector<QSet<QString>> DuplicateGroups(TMerge& merge);
std::vector<QSet<QString>> AsSets(const std::vector<TPlantedGroup>& groups);

// The rows of every field configured for a merge type that refer to some records, by their
// unique keys, to tell afterwards where they went.
class TReferences {
public:
    TReferences(const TRecordSite& site, const QString& mergeType, const QStringList& numbers);
    int Count() const;
    // Every row that referred to one of the records refers to record now; rows of
    // prunedTables may have gone.
    void ExpectAllReferTo(const QString& record, const QStringList& prunedTables = {}) const;
    // ... to main, and no row refers to the records any more.
    void ExpectMovedTo(const QString& main, const QStringList& prunedTables = {}) const;

private:
    struct TField {
        QString Database, Table, Field;
        QStringList Keys;
    };
    const TRecordSite& FSite;
    QStringList FNumbers;
    std::vector<TField> FFields;
};

// The records as a literal list for statements: ('A', 'B').
QString ListOf(const QStringList& numbers);

// A fingerprint of twenty minutiae, and the same with one minutia elsewhere: the matcher
// scores the second against the first 95.
QString TwentyMinutiae();
QString NineteenOfTwentyMinutiae();

// The shared settings of site as the program's shared-settings module reads them.
TSharedSettingReader SiteSharedSettings(const TRecordSite& site);

// The person merge on site, its thresholds read from the site's shared settings.
inline std::unique_ptr<TMniMerge> NewPersonMerge(const TRecordSite& site, TMergeReport& report) {
    return NewMerge<TMniMerge>(site, report, SiteSharedSettings(site));
}
