// The zudaruvu-site tool as a user runs it, and the same seed giving the same site.

#include "tests/support/ChildProcesses.h"
#include "tests/support/SiteFixture.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

struct TRun {
    int ExitCode;
    QString Out;
    QString Err;
};

// The tool, with input on stdin (where --password-fd 0 reads a password) and the umask given.
// untraced: the statements stay out of the statement trace (they are invalid T-SQL on purpose).
TRun RunTool(const QStringList& arguments, const QByteArray& input = {}, mode_t umask = 022,
             bool untraced = false) {
    QProcess tool;
    const pid_t test = ::getpid();
    tool.setChildProcessModifier([umask, test] {
        ::umask(umask);
        EndWithParent(test);
    });
    if (untraced) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("ZUDARUVU_SQL_TRACE"));
        tool.setProcessEnvironment(environment);
    }
    tool.start(QStringLiteral(ZUDARUVU_SITE_EXE), arguments);
    tool.write(input);
    tool.closeWriteChannel();
    EXPECT_TRUE(tool.waitForFinished(120000));
    return {tool.exitCode(), QString::fromUtf8(tool.readAllStandardOutput()),
            QString::fromUtf8(tool.readAllStandardError())};
}

// The administrator's password comes on stdin, as through a pipe.
const QStringList PasswordOnStdin = {"--password-fd", "0"};

QStringList SmallInit(const QString& folder) {
    return {"init", folder, "--persons", "60", "--today", "2024-06-30", "--seed", "3"};
}

TEST(SiteToolTest, InitShowsAGeneratedPasswordOnceAndStoresItNowhere) {
    QTemporaryDir folder;
    const TRun run = RunTool(SmallInit(folder.filePath("site")));
    ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    const QRegularExpression line(
        QStringLiteral("^Password of ADMIN, CLERK and WINUSER \\(shown only now\\): ([A-Z0-9]{14})$"),
        QRegularExpression::MultilineOption);
    const auto match = line.match(run.Out);
    ASSERT_TRUE(match.hasMatch()) << run.Out.toStdString();
    const QString password = match.captured(1);
    EXPECT_EQ(run.Out.count(password), 1);
    EXPECT_FALSE(run.Err.contains(password));

    QDirIterator files(folder.filePath("site"), QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray content = file.readAll();
        EXPECT_FALSE(content.contains(password.toUtf8())) << file.fileName().toStdString();
    }
    const TRun login = RunTool({"query", folder.filePath("site"), "--db", "EmpMast",
                                "SELECT dbo.fnqv_CheckPassword('ADMIN', '" + password + "') AS Valid"});
    EXPECT_EQ(login.Out, QStringLiteral("Valid\n1\n"));
}

TEST(SiteToolTest, InitGivesTheSiteTheOutsideLibraries) {
    QTemporaryDir folder;
    const TRun run = RunTool(SmallInit(folder.filePath("site")) + PasswordOnStdin, "FIRST1234X\n");
    ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    const QStringList files = QDir(folder.filePath("site/lib")).entryList(QDir::Files);
    EXPECT_EQ(QSet<QString>(files.begin(), files.end()),
              QSet<QString>({"libMNILib.so", "libMBILib.so", "libMasterIndexLib.so", "libCMTFP.so"}));
    EXPECT_TRUE(
        run.Out.contains(QStringLiteral("outside libraries  lib/libMNILib.so, lib/libMBILib.so, "
                                        "lib/libMasterIndexLib.so, lib/libCMTFP.so\n")))
        << run.Out.toStdString();
}

TEST(SiteToolTest, InitRefusesAFolderInUseAndReplacesOnlyASite) {
    QTemporaryDir folder;
    QFile other(folder.filePath("notes.txt"));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.write("mine");
    other.close();

    const TRun refused = RunTool(SmallInit(folder.path()));
    EXPECT_EQ(refused.ExitCode, 1);
    EXPECT_TRUE(refused.Err.contains(QStringLiteral("is not empty; use --force")))
        << refused.Err.toStdString();
    const TRun forced = RunTool(SmallInit(folder.path()) << "--force");
    EXPECT_EQ(forced.ExitCode, 1);
    EXPECT_TRUE(forced.Err.contains(QStringLiteral("notes.txt, which is not part of a site")))
        << forced.Err.toStdString();
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{"notes.txt"});

    ASSERT_TRUE(QFile::remove(folder.filePath("notes.txt")));
    ASSERT_EQ(RunTool(SmallInit(folder.path()) + PasswordOnStdin, "FIRST1234X\n").ExitCode, 0);
    EXPECT_EQ(RunTool(SmallInit(folder.path())).ExitCode, 1);
    const QStringList replace = {"--force", "--persons", "80"};
    const TRun replaced = RunTool(SmallInit(folder.path()) + replace + PasswordOnStdin, "SECOND123X\n");
    ASSERT_EQ(replaced.ExitCode, 0) << replaced.Err.toStdString();
    EXPECT_EQ(RunTool({"query", folder.path(), "--db", "MNI", "SELECT COUNT(*) AS Persons FROM MNI"}).Out,
              QStringLiteral("Persons\n80\n"));
}

TEST(SiteToolTest, InitMakesTheSiteOwnerOnlyWhateverTheUmask) {
    QTemporaryDir folder;
    const QString site = folder.filePath("site");
    // An empty folder that anyone may look into, made for the site.
    ASSERT_TRUE(QDir(folder.path()).mkdir("site"));
    const TRun run = RunTool(SmallInit(site) + PasswordOnStdin, "FIRST1234X\n", 0);
    ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    QStringList entries = {site};
    QDirIterator below(site, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                       QDirIterator::Subdirectories);
    while (below.hasNext())
        entries.append(below.next());
    EXPECT_GT(entries.size(), 20);
    for (const QString& entry : entries) {
        struct stat status {};
        ASSERT_EQ(::stat(QFile::encodeName(entry).constData(), &status), 0);
        const mode_t mode = status.st_mode & 0777;
        // The outside libraries keep their owner's right to run them.
        EXPECT_TRUE(S_ISDIR(status.st_mode) ? mode == 0700 : (mode & ~S_IXUSR) == 0600)
            << entry.toStdString() << " has mode " << std::oct << mode;
    }
}

TEST(SiteToolTest, BadUsageEndsWithStatusTwo) {
    QTemporaryDir folder;
    const std::pair<QStringList, QByteArray> bad[] = {
        {{}, {}},
        {{"frobnicate"}, {}},
        {{"init"}, {}},
        {{"init", folder.path(), "--persons", "many"}, {}},
        {{"init", folder.path(), "--duplicate-rate", "0.9"}, {}},
        {{"init", folder.path(), "--colour", "blue"}, {}},
        // A password is never taken from the command line, where every account can read it.
        {{"init", folder.path(), "--admin-password", "SECRET123X"}, {}},
        {{"init", folder.path(), "--password-fd"}, {}},
        {{"init", folder.path(), "--user-password-fd", "three"}, {}},
        {{"init", folder.path(), "--password-fd", "0", "--password-file", "pw"}, "SECRET123X\n"},
        {{"init", folder.path(), "--password-fd", "0"}, "short\n"},
        {{"query", folder.path(), "SELECT 1"}, {}}};
    for (const auto& [arguments, input] : bad) {
        SCOPED_TRACE(arguments.join(u' ').toStdString());
        const TRun run = RunTool(arguments, input);
        EXPECT_EQ(run.ExitCode, 2);
        EXPECT_TRUE(run.Err.contains(QStringLiteral("Usage:")));
    }
    EXPECT_TRUE(QDir(folder.path()).isEmpty());
}

TEST(SiteToolTest, QueryPrintsAHeaderTabsAndNulls) {
    const QString site = TTestSite::Shared().Folder();
    const TRun rows = RunTool(
        {"query", site, "--db", "Cfg",
         "SELECT ProgramID, UseInitial, NULL AS Missing, REPLACE('a|b', '|', CHAR(9)) AS Tab FROM ConnectLib "
         "WHERE ProgramID IN ('cfg', 'VAZ') ORDER BY ProgramID"});
    EXPECT_EQ(rows.ExitCode, 0) << rows.Err.toStdString();
    EXPECT_EQ(
        rows.Out,
        QStringLiteral("ProgramID\tUseInitial\tMissing\tTab\nCfg\t1\tNULL\ta\\tb\nVAZ\t0\tNULL\ta\\tb\n"));

    const auto copy = TTestSite::Shared().Copy();
    const TRun changed =
        RunTool({"query", copy->Folder(), "--db", "VAZ",
                 "UPDATE MasterIndexes.Vehicle SET Description = 'seen' WHERE [Year] = 2010"});
    EXPECT_EQ(changed.ExitCode, 0);
    EXPECT_TRUE(changed.Out.endsWith(QStringLiteral(" rows affected\n")) ||
                changed.Out == u"1 row affected\n")
        << changed.Out.toStdString();

    const TRun failed = RunTool({"query", site, "--db", "Cfg", "SELECT NoSuchColumn FROM ConnectLib"});
    EXPECT_EQ(failed.ExitCode, 1);
    EXPECT_TRUE(failed.Err.contains(QStringLiteral("NoSuchColumn"))) << failed.Err.toStdString();
}

TEST(SiteToolTest, QueryAnswersUnbalancedTextWithAnError) {
    const QString site = TTestSite::Shared().Folder();
    for (const char* sql : {"SELECT CAST(LNAME AS VARCHAR(10) FROM MNI", "SELECT 1 + (2", "SELECT ) + 1",
                            "SELECT ISNULL(LNAME, 'x' FROM MNI", "SELECT COALESCE(LNAME", "ISNULL(", "("}) {
        const TRun run = RunTool({"query", site, "--db", "MNI", QString::fromLatin1(sql)}, {}, 022, true);
        EXPECT_EQ(run.ExitCode, 1) << sql;
        EXPECT_TRUE(run.Err.contains(QStringLiteral("syntax"))) << sql << ": " << run.Err.toStdString();
    }
    // Two statements on two lines: both run (the last one's rows are printed), neither is dropped.
    const auto copy = TTestSite::Shared().Copy();
    const TRun lines = RunTool({"query", copy->Folder(), "--db", "Cfg",
                                "UPDATE ConnectLib SET UseInitial = 1 WHERE ProgramID = 'VAZ'\n"
                                "SELECT UseInitial FROM ConnectLib WHERE ProgramID = 'VAZ'"},
                               {}, 022, true);
    EXPECT_EQ(lines.Out, QStringLiteral("UseInitial\n1\n")) << lines.Err.toStdString();
}

TEST(SiteToolTest, TheSameSeedGivesTheSameSite) {
    TSiteBuildOptions options = TTestSite::SmallSiteOptions();
    options.Seed.Persons = 150;
    const TTestSite first(options);
    const TTestSite second(options);
    EXPECT_EQ(first.Digest(), second.Digest());
    options.Seed.Seed += 1;
    EXPECT_NE(TTestSite(options).Digest(), first.Digest());
}

}  // namespace
