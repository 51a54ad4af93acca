#include "site/SiteTool.h"

#include "data/PasswordSource.h"
#include "data/QvConfigInfo.h"
#include "data/QvErrors.h"
#include "data/SqlSession.h"
#include "data/SystemFacts.h"
#include "site/Passwords.h"
#include "site/SiteBuilder.h"
#include "site/SiteRoutines.h"
#include "site/tds/TdsServer.h"

#include <QDateTime>
#include <QDir>

#include <csignal>
#include <mutex>
#include <optional>

namespace {

const QString Usage = QStringLiteral(
    "Usage:\n"
    "  zudaruvu-site init DIR [--persons N] [--businesses N] [--vehicles N] [--vessels N]\n"
    "                         [--duplicate-rate R] [--seed S] [--today YYYY-MM-DD]\n"
    "                         [--password-fd N | --password-file PATH]\n"
    "                         [--user-password-fd N | --user-password-file PATH] [--force]\n"
    "  zudaruvu-site query DIR --db NAME \"T-SQL\"\n"
    "  zudaruvu-site serve DIR --port N --login NAME [--password-fd N | --password-file PATH]\n"
    "                          [--listen ADDRESS] [--max-connections N] [--trace]\n"
    "\n"
    "init creates a complete embedded site in DIR (which must be empty, or hold a site that\n"
    "--force replaces). Businesses, vehicles and vessels default to 1/20, 6/10 and 1/30 of the\n"
    "persons (default 10000). R is the chance that a record starts a planted group of\n"
    "duplicates (default 0.05). The same seed and day give the same site. The user ADMIN gets\n"
    "the password read from the open file descriptor N, from the file PATH (which only its\n"
    "owner may read) or from ZUDARUVU_PASSWORD (the least safe way); CLERK and WINUSER (the\n"
    "Windows login of the account running init) get the one of --user-password-fd or\n"
    "--user-password-file, or ADMIN's. Without any, a strong password is generated and shown\n"
    "once. Only the owner can open the site's folders and files.\n"
    "\n"
    "query runs one statement on the database NAME of the site in DIR and prints the rows,\n"
    "tab-separated with a header line (NULL for a missing value), or the rows it changed.\n"
    "\n"
    "serve answers SQL Server clients (TDS 7.2 to 7.4, unencrypted) on the databases of DIR's db\n"
    "folder until it is stopped (Ctrl+C, SIGTERM). It listens on 127.0.0.1 unless --listen names\n"
    "another address; port 0 takes any free port, which it prints. Clients log in as NAME with the\n"
    "password read as init reads ADMIN's, or typed on the terminal. It serves N clients at once\n"
    "(default 100); one more is told so at its login. A client must log in within 5 seconds.\n"
    "--trace logs every request's statements (their literals masked) and parameter types (never\n"
    "their values) to stderr.\n");

// Bad command-line usage: exit status 2.
class EUsageError : public EQvError {
public:
    using EQvError::EQvError;
};

class TArguments {
public:
    explicit TArguments(QStringList arguments) : FArguments(std::move(arguments)) {}

    // The value after option, removed with it; the last one when it is given more than once,
    // nothing when it is not given.
    std::optional<QString> Take(const QString& option) {
        std::optional<QString> value;
        for (qsizetype at = FArguments.indexOf(option); at >= 0; at = FArguments.indexOf(option)) {
            if (at + 1 >= FArguments.size())
                throw EUsageError(option + QStringLiteral(" needs a value."));
            value = FArguments.at(at + 1);
            FArguments.remove(at, 2);
        }
        return value;
    }
    bool TakeFlag(const QString& option) { return FArguments.removeAll(option) > 0; }
    TPasswordSource TakePasswordSource(const QString& option, bool fromEnvironment) {
        try {
            return TPasswordSource::TakeFrom(FArguments, option, fromEnvironment);
        } catch (const EPasswordOptionError& error) {
            throw EUsageError(error.Message());
        }
    }
    qint64 TakeCount(const QString& option, qint64 fallback) {
        const auto text = Take(option);
        if (!text)
            return fallback;
        bool ok = false;
        const qint64 value = text->toLongLong(&ok);
        if (!ok || value < 0)
            throw EUsageError(option + QStringLiteral(" needs a whole number of 0 or more."));
        return value;
    }
    // The remaining arguments, which must be exactly count plain ones.
    QStringList Rest(int count) {
        for (const QString& argument : FArguments) {
            if (argument.startsWith(QStringLiteral("--")))
                throw EUsageError(QStringLiteral("Unknown option ") + argument + u'.');
        }
        if (FArguments.size() != count)
            throw EUsageError(QStringLiteral("Wrong number of arguments."));
        return FArguments;
    }

private:
    QStringList FArguments;
};

// The password given for userName, upper-cased, or empty when none was given.
QString GivenPassword(TPasswordSource& source, const QString& userName) {
    const std::optional<QString> password = source.TakeGiven();
    if (!password)
        return {};
    if (const auto weakness = PasswordWeakness(userName, *password, 8))
        throw EUsageError(QStringLiteral("The password for %1: %2").arg(userName, *weakness));
    return password->toUpper();
}

QString SiteIniFile(const QString& folder) {
    const QString iniFile = QDir(folder).filePath(QStringLiteral("Quorvane.Cfg/Quorvane.ini"));
    if (!QFileInfo::exists(iniFile))
        throw EQvError(QStringLiteral("%1 holds no site (%2 is missing).").arg(folder, iniFile));
    return iniFile;
}

// Stops a server when the process is asked to end, for as long as it lives.
class TStopOnSignal {
public:
    explicit TStopOnSignal(TTdsServer& server) {
        FServer = &server;
        struct sigaction action {};
        action.sa_handler = [](int) { FServer.load()->Stop(); };
        for (const int signal : {SIGINT, SIGTERM})
            ::sigaction(signal, &action, nullptr);
    }
    ~TStopOnSignal() {
        for (const int signal : {SIGINT, SIGTERM})
            std::signal(signal, SIG_DFL);
        FServer = nullptr;
    }
    TStopOnSignal(const TStopOnSignal&) = delete;
    TStopOnSignal& operator=(const TStopOnSignal&) = delete;

private:
    static inline std::atomic<TTdsServer*> FServer = nullptr;
};

QString Cell(const QVariant& value) {
    if (value.isNull())
        return QStringLiteral("NULL");
    switch (value.typeId()) {
        case QMetaType::Bool:
            return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
        case QMetaType::Double:
            return QString::number(value.toDouble(), 'g', 15);
        case QMetaType::QDateTime:
            return value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
        case QMetaType::QByteArray:
            return QStringLiteral("0x") + QString::fromLatin1(value.toByteArray().toHex().toUpper());
        default:
            break;
    }
    // Keep one row on one line and the columns apart.
    QString text = value.toString();
    text.replace(u'\\', QStringLiteral("\\\\")).replace(u'\t', QStringLiteral("\\t"));
    return text.replace(u'\n', QStringLiteral("\\n")).replace(u'\r', QStringLiteral("\\r"));
}

}  // namespace

int TSiteTool::Run(const QStringList& arguments) {
    try {
        const QString command = arguments.value(0);
        if (command == u"init")
            Init(arguments.mid(1));
        else if (command == u"query")
            Query(arguments.mid(1));
        else if (command == u"serve")
            Serve(arguments.mid(1));
        else
            throw EUsageError(command.isEmpty() ? QStringLiteral("No command given.")
                                                : QStringLiteral("Unknown command '%1'.").arg(command));
        FOut.flush();
        return 0;
    } catch (const EUsageError& error) {
        FOut.flush();
        FErr << "zudaruvu-site: " << error.Message() << "\n\n" << Usage;
        FErr.flush();
        return 2;
    } catch (const std::exception& error) {
        FOut.flush();
        FErr << "zudaruvu-site: " << QString::fromUtf8(error.what()) << '\n';
        FErr.flush();
        return 1;
    }
}

void TSiteTool::Init(const QStringList& arguments) {
    TArguments args(arguments);
    // First, so that the environment's password is cleared whatever else is wrong.
    TPasswordSource adminPassword = args.TakePasswordSource(QStringLiteral("--password"), true);
    TPasswordSource userPassword = args.TakePasswordSource(QStringLiteral("--user-password"), false);
    TSiteBuildOptions options;
    TSeedOptions& seed = options.Seed;
    seed.Persons = args.TakeCount(QStringLiteral("--persons"), 10000);
    seed.Businesses = args.TakeCount(QStringLiteral("--businesses"), seed.Persons / 20);
    seed.Vehicles = args.TakeCount(QStringLiteral("--vehicles"), seed.Persons * 6 / 10);
    seed.Vessels = args.TakeCount(QStringLiteral("--vessels"), seed.Persons / 30);
    if (const auto rate = args.Take(QStringLiteral("--duplicate-rate"))) {
        bool ok = false;
        seed.DuplicateRate = rate->toDouble(&ok);
        if (!ok || seed.DuplicateRate < 0 || seed.DuplicateRate > 0.5)
            throw EUsageError(QStringLiteral("--duplicate-rate needs a number from 0 to 0.5."));
    }
    if (const auto value = args.Take(QStringLiteral("--seed"))) {
        bool ok = false;
        seed.Seed = value->toULongLong(&ok);
        if (!ok)
            throw EUsageError(QStringLiteral("--seed needs a whole number of 0 or more."));
    }
    if (const auto today = args.Take(QStringLiteral("--today"))) {
        seed.Today = QDate::fromString(*today, Qt::ISODate);
        if (!seed.Today.isValid() || seed.Today.year() < 1950)
            throw EUsageError(QStringLiteral("--today needs a date as YYYY-MM-DD."));
    }
    options.Force = args.TakeFlag(QStringLiteral("--force"));
    const QString folder = args.Rest(1).first();
    options.Users.AdminPassword = GivenPassword(adminPassword, AdminUserName);
    options.Users.UserPassword = GivenPassword(userPassword, ClerkUserName);

    const bool generated = options.Users.AdminPassword.isEmpty();
    if (generated)
        options.Users.AdminPassword = GeneratePassword();
    const bool shared = options.Users.UserPassword.isEmpty();
    if (shared)
        options.Users.UserPassword = options.Users.AdminPassword;

    FErr << "Creating a site in " << QDir(folder).absolutePath() << " (seed " << seed.Seed
         << ", history up to " << seed.Today.toString(Qt::ISODate) << ")\n";
    FErr.flush();
    const TSiteReport report = TSiteBuilder([this](const QString& step) {
                                   FErr << "  writing " << step << '\n';
                                   FErr.flush();
                               }).Build(folder, options);

    FOut << "Site created in " << report.Folder << '\n';
    FOut << "  site configuration  " << report.IniFile << '\n';
    for (const auto& [database, tables] : report.Rows) {
        qint64 total = 0;
        for (const auto& table : tables)
            total += table.second;
        FOut << "  db/" << database << ".sqlite  " << tables.size() << " tables filled, " << total
             << " rows\n";
    }
    for (const auto& [recordType, kinds] : report.Planted) {
        FOut << "  planted " << recordType << ':';
        for (const auto& [kind, count] : kinds)
            FOut << ' ' << count << ' ' << kind;
        FOut << '\n';
    }
    if (report.OutsideLibrariesMissing.isEmpty())
        FOut << "  outside libraries  lib/" << OutsideLibraryFiles().join(QStringLiteral(", lib/")) << '\n';
    else
        FErr << "zudaruvu-site: warning: the site has no "
             << report.OutsideLibrariesMissing.join(QStringLiteral(", ")) << " (found in none of "
             << DefaultOutsideLibraryFolders().join(QStringLiteral(", "))
             << "); record viewers or fingerprint comparisons that need them will fail.\n";
    FOut << "  users  " << AdminUserName << " (merge right), " << ClerkUserName << " (no merge right), "
         << WindowsUserName << " (logs in as the Windows user " << OsUserName().left(30) << ")\n";
    if (generated) {
        // The one line that tells the administrator the password: it is stored nowhere in the clear.
        FOut << "Password of " << AdminUserName
             << (shared ? QStringLiteral(", %1 and %2").arg(ClerkUserName, WindowsUserName) : QString())
             << " (shown only now): " << options.Users.AdminPassword << '\n';
    }
}

void TSiteTool::Query(const QStringList& arguments) {
    TArguments args(arguments);
    const auto database = args.Take(QStringLiteral("--db"));
    if (!database)
        throw EUsageError(QStringLiteral("query needs --db NAME."));
    const QStringList rest = args.Rest(2);
    const QString iniFile = SiteIniFile(rest[0]);

    RegisterSiteRoutines();
    // The connection comes from the site's ConnectLib, as the program's do.
    const TQvConfigInfo config(iniFile);
    const QString connection = config.GetConnectString(*database);
    if (connection.isEmpty())
        throw EQvError(QStringLiteral("The site has no connection for '%1' (ConnectLib).").arg(*database));
    const auto session = OpenSqlSession(connection, config.SessionOptions());
    const auto result = session->Execute(rest[1]);
    if (result->Columns().empty()) {
        const qint64 rows = result->RowsAffected();
        FOut << rows << (rows == 1 ? " row affected\n" : " rows affected\n");
        return;
    }
    QStringList header;
    for (const TColumnInfo& column : result->Columns())
        header.append(column.Name);
    FOut << header.join(u'\t') << '\n';
    while (result->Next()) {
        QStringList cells;
        for (int i = 0; i < static_cast<int>(result->Columns().size()); ++i)
            cells.append(Cell(result->Value(i)));
        FOut << cells.join(u'\t') << '\n';
    }
}

void TSiteTool::Serve(const QStringList& arguments) {
    TArguments args(arguments);
    // First, so that the environment's password is cleared whatever else is wrong.
    TPasswordSource passwords = args.TakePasswordSource(QStringLiteral("--password"), true);
    TTdsServerOptions options;
    const qint64 port = args.TakeCount(QStringLiteral("--port"), -1);
    if (port < 0 || port > 65535)
        throw EUsageError(QStringLiteral("serve needs --port N, a port from 0 to 65535."));
    options.Port = static_cast<quint16>(port);
    const auto login = args.Take(QStringLiteral("--login"));
    if (!login || login->isEmpty())
        throw EUsageError(QStringLiteral("serve needs --login NAME."));
    options.ListenAddress = args.Take(QStringLiteral("--listen")).value_or(options.ListenAddress);
    options.TraceRequests = args.TakeFlag(QStringLiteral("--trace"));
    const qint64 connections = args.TakeCount(QStringLiteral("--max-connections"), options.MaxConnections);
    if (connections < 1 || connections > 10000)
        throw EUsageError(QStringLiteral("--max-connections needs a number from 1 to 10000."));
    options.MaxConnections = static_cast<int>(connections);
    const QString folder = args.Rest(1).first();
    SiteIniFile(folder);
    options.DatabaseFolder = QDir(folder).filePath(QStringLiteral("db"));

    std::mutex logLock;
    options.Log = [this, &logLock](const QString& line) {
        const std::lock_guard lock(logLock);
        FErr << QDateTime::currentDateTime().toString(Qt::ISODate) << ' ' << line << '\n';
        FErr.flush();
    };
    std::optional<QString> password =
        passwords.Read(QStringLiteral("Password of the login %1: ").arg(*login));
    if (!password || password->isEmpty())
        throw EUsageError(
            QStringLiteral("The login needs a password: give --password-fd, --password-file or "
                           "ZUDARUVU_PASSWORD, or type it on the terminal."));
    TTdsLoginCheck loginCheck(*login, *password);
    password.reset();

    // The statement trace is the clients' record of what they send; the server side adds nothing to it.
    qunsetenv("ZUDARUVU_SQL_TRACE");
    RegisterSiteRoutines();
    TTdsServer server(options, std::move(loginCheck));
    {
        const std::lock_guard lock(logLock);
        FOut << "Serving " << QDir(folder).absolutePath() << " at " << options.ListenAddress << ':'
             << server.Port() << " for the login " << *login << '\n';
        FOut.flush();
    }
    const TStopOnSignal stopOnSignal(server);
    server.Run();
    const TTdsCounters& served = server.Counters();
    FOut << "Served " << served.Logins << " logins, " << served.Batches << " batches, " << served.Calls
         << " procedure calls, " << served.Prepares << " prepares, " << served.Statements << " statements\n";
}
