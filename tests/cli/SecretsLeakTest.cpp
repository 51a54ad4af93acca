// What an administrator's runs of the programs leave where other people may look: their
// output, the two statement traces, the sites' log folders, and their command line and
// environment while they run (/proc/PID/cmdline and environ, which every local account can
// read). None of it may hold a password they were given, a password hash of the site or the
// password of a connection string. A run of another program is one more row of the table.

#include "tests/support/ChildProcesses.h"
#include "tests/support/SiteFixture.h"

#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QThread>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

const QString SiteAdminPassword = QStringLiteral("init4boss7q");
const QString SiteClerkPassword = QStringLiteral("INIT4DESK8R");
const QString WrongPassword = QStringLiteral("WRONG5678Q");
const QString SiteFilePassword = QStringLiteral("INISECRET55");
const QString ConnectLibPassword = QStringLiteral("CONNSECRET77");

// One run of a program, as an administrator makes it.
struct TRunCase {
    QString Name;
    QString Program;
    QStringList Arguments;
    QString Folder;  // the working folder
    std::map<QString, QString> Environment;
    QByteArray Descriptor3;  // given on file descriptor 3, when not empty
    // The run is held when its stderr shows this, and its command line and environment read.
    QString Marker;
    QByteArray Input;  // written to stdin once the run has been looked at
    int ExitCode;
};

// A piece of what the runs left, by what it is.
struct TLeft {
    QString What;
    QByteArray Bytes;
};

QByteArray ReadAll(const QString& fileName) {
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void WriteOwnerOnly(const QString& fileName, const QString& text) {
    QFile file(fileName);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text.toUtf8() + '\n');
    file.close();
    ASSERT_TRUE(file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
}

// Stops the process and answers whether it stopped before it ended.
bool Hold(qint64 pid) {
    // Never 0, which would stop the test's whole process group.
    if (pid <= 0 || ::kill(static_cast<pid_t>(pid), SIGSTOP) != 0)
        return false;
    for (int wait = 0; wait < 2000; ++wait) {
        const QByteArray stat = ReadAll(QStringLiteral("/proc/%1/stat").arg(pid));
        const char state = stat.mid(stat.lastIndexOf(')') + 2).left(1).constData()[0];
        if (state == 'T')
            return true;
        if (stat.isEmpty() || state == 'Z')
            return false;
        QThread::msleep(1);
    }
    return false;
}

std::vector<TLeft> Watch(const TRunCase& run, const QString& sqlTrace, const QString& sqliteTrace) {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("ZUDARUVU_PASSWORD"));
    environment.insert(QStringLiteral("ZUDARUVU_SQL_TRACE"), sqlTrace);
    environment.insert(QStringLiteral("ZUDARUVU_SQLITE_TRACE"), sqliteTrace);
    for (const auto& [name, value] : run.Environment)
        environment.insert(name, value);
    process.setProcessEnvironment(environment);
    EndWithTest(process);
    process.setWorkingDirectory(run.Folder);
    int descriptor[2] = {-1, -1};
    if (!run.Descriptor3.isEmpty()) {
        EXPECT_EQ(::pipe2(descriptor, O_CLOEXEC), 0);
        EXPECT_EQ(::write(descriptor[1], run.Descriptor3.constData(), run.Descriptor3.size()),
                  run.Descriptor3.size());
        ::close(descriptor[1]);
        process.setChildProcessModifier([fd = descriptor[0]] { ::dup2(fd, 3); });
    }
    process.start(run.Program, run.Arguments);
    EXPECT_TRUE(process.waitForStarted());
    if (descriptor[0] >= 0)
        ::close(descriptor[0]);

    QByteArray err;
    process.setReadChannel(QProcess::StandardError);
    while (!err.contains(run.Marker.toUtf8()) && process.waitForReadyRead(60000))
        err += process.readAllStandardError();
    std::vector<TLeft> left;
    const qint64 pid = process.processId();
    if (Hold(pid)) {
        for (const char* file : {"cmdline", "environ"})
            left.push_back({QStringLiteral("/proc/PID/") + QLatin1String(file),
                            ReadAll(QStringLiteral("/proc/%1/%2").arg(pid).arg(QLatin1String(file)))});
        ::kill(static_cast<pid_t>(pid), SIGCONT);
    } else {
        ADD_FAILURE() << "the run ended before it could be looked at; its stderr: " << err.toStdString();
    }
    process.write(run.Input);
    process.closeWriteChannel();
    EXPECT_TRUE(process.waitForFinished(120000));
    EXPECT_EQ(process.exitCode(), run.ExitCode) << err.toStdString();
    left.push_back({QStringLiteral("stdout"), process.readAllStandardOutput()});
    left.push_back({QStringLiteral("stderr"), err + process.readAllStandardError()});
    return left;
}

// The stored password hashes of the site in folder.
QStringList PasswordHashes(const QString& folder) {
    const auto session = OpenSqlSession(
        QStringLiteral("Provider=SQLite;Data Source=%1/db;Initial Catalog=EmpMast").arg(folder), {});
    const auto rows = session->Execute(QStringLiteral("SELECT EncryptedPassword FROM Users"));
    QStringList hashes;
    while (rows->Next())
        hashes.append(rows->Value(0).toString());
    return hashes;
}

std::vector<TLeft> FilesBelow(const QString& folder) {
    std::vector<TLeft> files;
    QDirIterator entries(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (entries.hasNext()) {
        const QString file = entries.next();
        files.push_back({file, ReadAll(file)});
    }
    return files;
}

// The records of a private trace go to the test run's trace too, so that its T-SQL check sees them.
void PassOn(const QString& trace) {
    const QString shared = qEnvironmentVariable("ZUDARUVU_SQL_TRACE");
    QFile file(shared);
    if (!shared.isEmpty() && file.open(QIODevice::Append))
        file.write(ReadAll(trace));
}

TEST(SecretsLeakTest, NoRunLeavesAPasswordOrAHashWhereOthersCanSeeIt) {
    const QTemporaryDir work;
    const QString sqlTrace = work.filePath(QStringLiteral("sql.trace"));
    const QString sqliteTrace = work.filePath(QStringLiteral("sqlite.trace"));
    const QString newSite = work.filePath(QStringLiteral("new-site"));
    WriteOwnerOnly(work.filePath(QStringLiteral("clerk")), SiteClerkPassword);
    WriteOwnerOnly(work.filePath(QStringLiteral("wrong")), WrongPassword);

    // The site's own connection string carries a password, as one to SQL Server does.
    const auto site = TTestSite::Shared().Copy();
    site->SetSiteSetting(QStringLiteral("UserAccess"), QStringLiteral("UseWindowsAuthentication"),
                         QStringLiteral("0"));
    site->SetSiteSetting(
        QStringLiteral("DataProvider"), QStringLiteral("ConnStr"),
        QStringLiteral("Provider=SQLite;Data Source=../db;Initial Catalog=Cfg;User ID=zud;Password=") +
            SiteFilePassword);
    // A site one of whose databases lies on an SQL Server that cannot be reached.
    const auto unreachable = site->Copy();
    unreachable->Run(QStringLiteral("Cfg"),
                     QStringLiteral("UPDATE ConnectLib SET ConnString = 'Provider=SQLOLEDB.1;Data "
                                    "Source=127.0.0.1,1;Initial Catalog=CAD;User ID=zud;Password=%1' "
                                    "WHERE ProgramID = 'CAD'")
                         .arg(ConnectLibPassword));

    const QString siteTool = QStringLiteral(ZUDARUVU_SITE_EXE);
    const QString mergeTool = QStringLiteral(ZUDARUVU_MERGE_EXE);
    const QString desktop = QStringLiteral(DESKTOP_LOGIN_PROBE_EXE);
    const QString login = QStringLiteral("User Name: ");
    const std::vector<TRunCase> runs = {
        {"a site made with passwords from the environment and a file",
         siteTool,
         QStringList{"init", newSite, "--persons", "40", "--user-password-file", work.filePath("clerk")},
         work.path(),
         {{"ZUDARUVU_PASSWORD", SiteAdminPassword}},
         {},
         "Creating a site in",
         {},
         0},
        {"groups, the password from the environment",
         mergeTool,
         {"groups", "--type", "Vehicles"},
         site->Folder(),
         {{"ZUDARUVU_PASSWORD", TTestSite::AdminPassword.toLower()}},
         {},
         login,
         "admin\n",
         0},
        {"an automatic merge, the password on a descriptor",
         mergeTool,
         {"--password-fd", "3", "auto", "--type", "Vessels"},
         site->Folder(),
         {},
         TTestSite::AdminPassword.toUtf8() + '\n',
         login,
         "admin\n",
         0},
        {"a wrong password from a file",
         mergeTool,
         {"--password-file", work.filePath("wrong"), "groups", "--type", "Names"},
         site->Folder(),
         {},
         {},
         login,
         "admin\n",
         2},
        {"the desktop program, the password typed into its login dialog",
         desktop,
         {"ADMIN", "--password-fd", "3"},
         site->Folder(),
         {{"QT_QPA_PLATFORM", "offscreen"}},
         TTestSite::AdminPassword.toUtf8() + '\n',
         "Main window ready",
         "\n",
         0},
        {"a database on an SQL Server that does not answer",
         mergeTool,
         {"groups", "--type", "Names"},
         unreachable->Folder(),
         {{"ZUDARUVU_PASSWORD", TTestSite::AdminPassword}},
         {},
         login,
         "admin\n",
         2},
    };

    std::vector<TLeft> left;
    for (const TRunCase& run : runs) {
        SCOPED_TRACE(run.Name.toStdString());
        for (TLeft& piece : Watch(run, sqlTrace, sqliteTrace))
            left.push_back({run.Name + u' ' + piece.What, std::move(piece.Bytes)});
    }
    for (const QString& trace : {sqlTrace, sqliteTrace})
        left.push_back({trace, ReadAll(trace)});
    PassOn(sqlTrace);
    for (const QString& folder : {site->Folder(), unreachable->Folder(), newSite}) {
        for (TLeft& file : FilesBelow(folder + QStringLiteral("/log")))
            left.push_back(std::move(file));
    }

    // The places were looked at: the environment had the variable, the traces the users' rows.
    const auto has = [&](const QString& what, const QByteArray& text) {
        return std::any_of(left.begin(), left.end(), [&](const TLeft& piece) {
            return piece.What.endsWith(what) && piece.Bytes.contains(text);
        });
    };
    EXPECT_TRUE(has(QStringLiteral("environ"), "ZUDARUVU_PASSWORD="));
    EXPECT_TRUE(has(sqliteTrace, "INSERT INTO \"Users\""));
    EXPECT_TRUE(has(sqlTrace, "qvsp_Login"));

    const QStringList passwords = {SiteAdminPassword,      SiteClerkPassword,  WrongPassword,
                                   SiteFilePassword,       ConnectLibPassword, TTestSite::AdminPassword,
                                   TTestSite::UserPassword};
    QStringList hashes;
    for (const QString& folder : {site->Folder(), newSite}) {
        const QStringList stored = PasswordHashes(folder);
        ASSERT_FALSE(stored.isEmpty()) << folder.toStdString();
        // The digest alone, after the salt, as well as the whole.
        for (const QString& hash : stored)
            hashes << hash << hash.section(u'$', -1);
    }
    for (const TLeft& piece : left) {
        // Passwords are taken without regard to case.
        const QByteArray upper = piece.Bytes.toUpper();
        for (const QString& password : passwords)
            EXPECT_FALSE(upper.contains(password.toUpper().toUtf8()))
                << piece.What.toStdString() << " holds the password " << password.toStdString();
        for (const QString& hash : hashes)
            EXPECT_FALSE(piece.Bytes.contains(hash.toUtf8()))
                << piece.What.toStdString() << " holds the hash " << hash.toStdString();
    }
}

}  // namespace
