// The zudaruvu-merge tool, run as a process in a copy of a small generated site, as an
// administrator runs it.

#include "data/embedded/SqliteConnection.h"
#include "tests/support/ChildProcesses.h"
#include "tests/support/SiteFixture.h"
#include "tests/support/TestDatabases.h"
#include "tests/support/ToolProcess.h"

#include <QProcess>

#include <gtest/gtest.h>

namespace {

using TRun = TToolRun;

class MergeToolTest : public ::testing::Test {
protected:
    void SetUp() override { FSite = TTestSite::Shared().Copy(); }

    TRun Tool(const QStringList& arguments, const QString& password = TTestSite::AdminPassword) {
        return RunTool(FSite->Folder(), QStringList{QStringLiteral(ZUDARUVU_MERGE_EXE)} + arguments,
                       password);
    }

    QStringList Planted(const QString& recordType, const QString& kind) const {
        QStringList groups;
        for (const TPlantedGroup& group : FSite->Planted())
            if (group.RecordType == recordType && group.Kind == kind)
                groups.append(group.Numbers.join(u'\t'));
        return groups;
    }

    int Count(const QString& database, const QString& sql) const {
        return FSite->Rows(database, sql).at(0).at(0).toInt();
    }

    std::unique_ptr<TTestSite> FSite;
};

TEST_F(MergeToolTest, ListsTheGroupsOfDuplicates) {
    const TRun run = Tool({"--user", "admin", "groups", "--type", "Vehicles"});
    ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    const QStringList listed = run.Out.split(u'\n', Qt::SkipEmptyParts);
    EXPECT_EQ(listed.size(), Planted(QStringLiteral("MVI"), QStringLiteral("Duplicates")).size());
    EXPECT_TRUE(run.Err.contains(QStringLiteral("%1 groups of duplicates.").arg(listed.size())));
}

TEST_F(MergeToolTest, MergesAGivenSelectionOntoItsMainRecord) {
    const QStringList group =
        Planted(QStringLiteral("MBI"), QStringLiteral("Duplicates")).first().split(u'\t');
    const TRun run = Tool(QStringList{"--user", "ADMIN", "merge", "--type", "Businesses", "--main"} + group);
    ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    EXPECT_TRUE(run.Err.contains(QStringLiteral("Find/Replace MBINo")));
    for (const QString& duplicate : group.mid(1)) {
        EXPECT_EQ(Count(QStringLiteral("MBI"),
                        QStringLiteral("SELECT COUNT(*) FROM MBI WHERE ECSOBID = '%1'").arg(duplicate)),
                  0);
        EXPECT_EQ(Count(QStringLiteral("VAZ"),
                        QStringLiteral("SELECT COUNT(*) FROM ZudAruvuLog WHERE ErrCode = 0 AND "
                                       "ReportNo = '%1' AND OldReportNo = '%2'")
                            .arg(group.first(), duplicate)),
                  1);
    }
    EXPECT_EQ(Tool({"merge", "--type", "Businesses", "--main", group.first(), "NOSUCH99"}).ExitCode, 2);
}

TEST_F(MergeToolTest, AnAutomaticMergeReportsWhatItCollected) {
    const TRun vehicles = Tool({"auto", "--type", "Vehicles"});
    EXPECT_EQ(vehicles.ExitCode, 0) << vehicles.Err.toStdString();
    EXPECT_TRUE(Tool({"groups", "--type", "Vehicles"}).Out.isEmpty()) << "no group is left";

    // Persons with the same identity but other people's fingerprints cannot be merged.
    ASSERT_FALSE(Planted(QStringLiteral("MNI"), QStringLiteral("BiometricConflict")).isEmpty());
    const TRun persons = Tool({"auto", "--type", "Names"});
    EXPECT_EQ(persons.ExitCode, 1);
    EXPECT_TRUE(
        persons.Err.contains(QStringLiteral("The following errors have been encountered during merge:")));
    EXPECT_TRUE(persons.Err.contains(QStringLiteral("Biometric data cannot be merged")));
    EXPECT_TRUE(RecordLocksIn(FSite->Folder() + QStringLiteral("/db")).isEmpty()) << "no lock is left behind";
}

TEST_F(MergeToolTest, ListsCandidatePairsBestFirstWithTheirGroupsAndExplanations) {
    const TRun pairs = Tool({"candidates", "--type", "Names"});
    ASSERT_EQ(pairs.ExitCode, 0) << pairs.Err.toStdString();
    const QStringList lines = pairs.Out.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_FALSE(lines.isEmpty());
    double previous = 1;
    QStringList listed;
    for (const QString& line : lines) {
        const QStringList fields = line.split(u'\t');
        ASSERT_EQ(fields.size(), 3) << line.toStdString();
        const double score = fields[2].toDouble();
        EXPECT_LE(score, previous);
        EXPECT_GE(score, 0.99);
        previous = score;
        listed.append(fields[0] + u'\t' + fields[1]);
    }
    EXPECT_TRUE(pairs.Err.contains(QStringLiteral("%1 candidate pairs.").arg(lines.size())));
    const QStringList exact =
        Planted(QStringLiteral("MNI"), QStringLiteral("Duplicates")).first().split(u'\t');
    EXPECT_TRUE(listed.contains(exact[0] + u'\t' + exact[1]));

    const TRun groups = Tool({"candidates", "--type", "Names", "--groups", "--threshold", "0.5"});
    ASSERT_EQ(groups.ExitCode, 0) << groups.Err.toStdString();
    const QStringList groupLines = groups.Out.split(u'\n');
    EXPECT_TRUE(std::any_of(groupLines.begin(), groupLines.end(), [&](const QString& line) {
        return line.startsWith(exact.join(u'\t') + u'\t');
    })) << groups.Out.toStdString();

    const TRun explained = Tool({"candidates", "--type", "Names", "--explain", exact[0], exact[1]});
    ASSERT_EQ(explained.ExitCode, 0) << explained.Err.toStdString();
    EXPECT_TRUE(
        explained.Out.startsWith(QStringLiteral("field\t%1\t%2\tlevel\tweight\n").arg(exact[0], exact[1])));
    EXPECT_TRUE(explained.Out.contains(QStringLiteral("\ndate of birth\t")));
    EXPECT_TRUE(explained.Out.contains(QStringLiteral("\nscore\t")));

    const TRun model = Tool({"candidates", "--type", "Vehicles", "--model"});
    ASSERT_EQ(model.ExitCode, 0) << model.Err.toStdString();
    EXPECT_TRUE(model.Out.contains(QStringLiteral("VIN\tdigits\tone character off\t")));

    for (const QStringList& wrong : {QStringList{"candidates", "--type", "Names", "--threshold", "1.5"},
                                     QStringList{"candidates", "--type", "Names", "--explain", exact[0]},
                                     QStringList{"candidates", "--type", "Names", "--groups", "--model"},
                                     QStringList{"groups", "--type", "Names", "--groups"}})
        EXPECT_EQ(Tool(wrong).ExitCode, 2) << wrong.join(u' ').toStdString();
    const TRun unknown = Tool({"candidates", "--type", "Names", "--explain", exact[0], "NOSUCH99"});
    EXPECT_EQ(unknown.ExitCode, 2);
    EXPECT_TRUE(unknown.Err.contains(QStringLiteral("Record not found: NOSUCH99")));
}

TEST_F(MergeToolTest, RefusesToRunWithoutLoginRightOrSite) {
    const TRun clerk = Tool({"--user", "CLERK", "groups", "--type", "Names"}, TTestSite::UserPassword);
    EXPECT_EQ(clerk.ExitCode, 2);
    EXPECT_TRUE(clerk.Err.contains(
        QStringLiteral("Insufficient Rights to Access this Module... Contact your System Administrator.")));

    const TRun wrongPassword =
        Tool({"--user", "ADMIN", "groups", "--type", "Names"}, QStringLiteral("WRONG1234"));
    EXPECT_EQ(wrongPassword.ExitCode, 2);
    EXPECT_TRUE(wrongPassword.Err.contains(QStringLiteral("Login failed.")));
    EXPECT_FALSE(wrongPassword.Err.contains(QStringLiteral("WRONG1234"))) << "the password is never shown";
    // An empty name is no user; the operating-system account logs in only where none is given.
    for (const char* blank : {"", "  "}) {
        const TRun empty = Tool({"--user", blank, "groups", "--type", "Names"});
        EXPECT_EQ(empty.ExitCode, 2) << '"' << blank << '"';
        EXPECT_TRUE(empty.Err.contains(QStringLiteral("--user needs a value."))) << empty.Err.toStdString();
    }

    EXPECT_EQ(Tool({"groups", "--type", "Boats"}).ExitCode, 2);
    EXPECT_EQ(Tool({"merge", "--type", "Names"}).ExitCode, 2);

    // A selection without a record besides the main one: nothing to merge, nothing logged.
    const QString main =
        Planted(QStringLiteral("MNI"), QStringLiteral("Duplicates")).first().section(u'\t', 0, 0);
    for (const QStringList& numbers :
         {QStringList{main}, QStringList{main, main}, QStringList{main, main.toLower()}}) {
        const TRun alone = Tool(QStringList{"merge", "--type", "Names", "--main"} + numbers);
        EXPECT_EQ(alone.ExitCode, 2) << numbers.join(u' ').toStdString();
        EXPECT_TRUE(
            alone.Err.contains(QStringLiteral("merge needs the main record and at least one duplicate.")));
    }
    EXPECT_EQ(Count(QStringLiteral("VAZ"), QStringLiteral("SELECT COUNT(*) FROM ZudAruvuLog")), 0);

    QTemporaryDir elsewhere;
    QProcess process;
    EndWithTest(process);
    process.setWorkingDirectory(elsewhere.path());
    process.start(QStringLiteral(ZUDARUVU_MERGE_EXE), {"groups", "--type", "Names"});
    process.waitForFinished();
    EXPECT_EQ(process.exitCode(), 2);
    EXPECT_TRUE(process.readAllStandardError().contains("Quorvane.ini not found."));
}

}  // namespace
