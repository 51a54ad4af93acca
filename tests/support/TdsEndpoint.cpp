#include "tests/support/TdsEndpoint.h"

#include "data/ConnectionString.h"
#include "data/QvErrors.h"
#include "tests/support/ChildProcesses.h"

#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QThread>

const QString TTdsEndpoint::LoginName = QStringLiteral("zudaruvu");
const QString TTdsEndpoint::Password = QStringLiteral("Pw;d}'\"9x");

namespace {

QString ReadFile(const QString& name) {
    QFile file(name);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

}  // namespace

TTdsEndpoint::TTdsEndpoint(const QString& siteFolder, quint16 port, const QStringList& options,
                           const QStringList& wrapper) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("ZUDARUVU_PASSWORD"), Password);
    FProcess.setProcessEnvironment(environment);
    EndWithTest(FProcess);
    FProcess.setStandardInputFile(QProcess::nullDevice());
    FProcess.setStandardOutputFile(FFolder.filePath(QStringLiteral("out")));
    FProcess.setStandardErrorFile(FFolder.filePath(QStringLiteral("log")));
    const QStringList command = wrapper +
                                QStringList{QStringLiteral(ZUDARUVU_SITE_EXE),
                                            "serve",
                                            siteFolder,
                                            "--port",
                                            QString::number(port),
                                            "--login",
                                            LoginName,
                                            "--trace"} +
                                options;
    FProcess.start(command.first(), command.mid(1));
    static const QRegularExpression serving(QStringLiteral(" at 127\\.0\\.0\\.1:(\\d+) "));
    QElapsedTimer waited;
    waited.start();
    while (FPort == 0 && waited.elapsed() < 20000 && FProcess.state() != QProcess::NotRunning) {
        const QRegularExpressionMatch match =
            serving.match(ReadFile(FFolder.filePath(QStringLiteral("out"))));
        if (match.hasMatch())
            FPort = static_cast<quint16>(match.captured(1).toUInt());
        else
            QThread::msleep(20);
    }
    if (FPort == 0)
        throw EQvError(QStringLiteral("The endpoint did not start: ") + Log());
}

TTdsEndpoint::~TTdsEndpoint() {
    if (FProcess.state() != QProcess::NotRunning)
        Stop();
}

QString TTdsEndpoint::ConnectionString(const QString& database) const {
    return QStringLiteral(
               "Provider=SQLOLEDB.1;Data Source=127.0.0.1,%1;Initial Catalog=%2;User ID=%3;Password=\"%4\"")
        .arg(FPort)
        .arg(database, LoginName, QString(Password).replace(u'"', QStringLiteral("\"\"")));
}

bool TTdsEndpoint::IsRunning() const {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(FProcess.processId()));
    if (FProcess.processId() <= 0 || !stat.open(QIODevice::ReadOnly))
        return false;
    // pid (name) state ...: the name may hold blanks, the state follows its closing parenthesis.
    const QByteArray fields = stat.readAll();
    return fields.mid(fields.lastIndexOf(')') + 2, 1) != "Z";
}

QString TTdsEndpoint::Log() const {
    return ReadFile(FFolder.filePath(QStringLiteral("log")));
}

int TTdsEndpoint::LogLines(const QString& text) const {
    return static_cast<int>(Log().split(u'\n').filter(text).size());
}

int TTdsEndpoint::Departures() const {
    return LogLines(QStringLiteral(" disconnected")) + LogLines(QStringLiteral(": connection ended: "));
}

void TTdsEndpoint::WaitForDepartures(int departures) const {
    QElapsedTimer waited;
    waited.start();
    while (Departures() <= departures && waited.elapsed() < 10000)
        QThread::msleep(10);
}

QString TTdsEndpoint::Stop() {
    FProcess.terminate();
    FProcess.waitForFinished(30000);
    return ReadFile(FFolder.filePath(QStringLiteral("out"))).section(u'\n', 1).trimmed();
}

void ServeSiteThrough(const TTestSite& site, const TTdsEndpoint& endpoint) {
    site.SetSiteSetting(QStringLiteral("DataProvider"), QStringLiteral("ConnStr"),
                        endpoint.ConnectionString(QStringLiteral("Cfg")));
    const auto session = site.Open(QStringLiteral("Cfg"));
    for (const QStringList& row :
         site.Rows(QStringLiteral("Cfg"), QStringLiteral("SELECT ProgramID, ConnString FROM ConnectLib"))) {
        const QString database = TConnectionString(row[1]).Value(QStringLiteral("Initial Catalog"));
        if (database.isEmpty())
            continue;
        TParams params;
        params.Add(QStringLiteral("ConnString"), endpoint.ConnectionString(database));
        params.Add(QStringLiteral("ProgramID"), row[0]);
        session->Execute(
            QStringLiteral("UPDATE ConnectLib SET ConnString = :ConnString WHERE ProgramID = :ProgramID"),
            params);
    }
}
