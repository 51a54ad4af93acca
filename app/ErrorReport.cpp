#include "app/ErrorReport.h"

#include "app/ModuleList.h"
#include "app/VersionInfo.h"
#include "data/CallStack.h"
#include "data/QuorvaneEurekaProcs7.h"
#include "data/QvDBCommon.h"
#include "data/QvErrors.h"
#include "data/SystemFacts.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkInterface>
#include <QRegularExpression>
#include <QScreen>
#include <QStorageInfo>
#include <QSysInfo>
#include <QThread>
#include <QtEndian>

#include <boost/core/demangle.hpp>

#include <cxxabi.h>
#include <array>

namespace {

const QString Redacted = QStringLiteral("***");
const QString TimeFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");
constexpr int NameServersShown = 2;

QString Demangled(const char* name) {
    return QString::fromStdString(boost::core::demangle(name));
}

QString Line(const QString& key, const QString& value) {
    return QStringLiteral("  %1 %2").arg(key + u':', -22).arg(value);
}

QString Megabytes(qint64 bytes) {
    return QStringLiteral("%1 MB").arg(bytes / (1024 * 1024));
}

QByteArray ReadSystemFile(const QString& fileName) {
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The value of a "Name: value" line of a /proc file.
QString ProcValue(const QByteArray& text, const QByteArray& name) {
    for (const QByteArray& line : text.split('\n')) {
        if (line.startsWith(name + ':'))
            return QString::fromUtf8(line.mid(name.size() + 1)).simplified();
    }
    return {};
}

qint64 KilobytesInBytes(const QString& value) {
    return value.section(u' ', 0, 0).toLongLong() * 1024;
}

QString Duration(qint64 seconds) {
    return QStringLiteral("%1 days %2:%3")
        .arg(seconds / 86400)
        .arg(seconds % 86400 / 3600, 2, 10, QLatin1Char('0'))
        .arg(seconds % 3600 / 60, 2, 10, QLatin1Char('0'));
}

// What a control shows; an edit shows its text as the screen does (a password as dots).
QString ControlText(const QWidget* control) {
    if (const auto* edit = qobject_cast<const QLineEdit*>(control))
        return edit->displayText();
    if (const auto* button = qobject_cast<const QAbstractButton*>(control))
        return button->text();
    if (const auto* label = qobject_cast<const QLabel*>(control))
        return label->text();
    if (const auto* combo = qobject_cast<const QComboBox*>(control))
        return combo->currentText();
    return control->isWindow() ? control->windowTitle() : QString();
}

QString Describe(const QWidget* widget) {
    if (!widget)
        return QStringLiteral("none");
    return QStringLiteral("%1 %2 \"%3\"")
        .arg(QString::fromLatin1(widget->metaObject()->className()), widget->objectName(),
             ControlText(widget));
}

QStringList ApplicationFacts(const TReportFacts& facts) {
    const QString program = QApplication::applicationFilePath();
    const TQvVersionInfo version(program);
    QStringList arguments = QApplication::arguments();
    if (!arguments.isEmpty())
        arguments.removeFirst();
    return {QStringLiteral("Application:"),
            Line(QStringLiteral("Name"), version.Field(TQvVersionInfo::FileDescription)),
            Line(QStringLiteral("File"), program),
            Line(QStringLiteral("Version"), version.Field(TQvVersionInfo::FileVersion)),
            Line(QStringLiteral("Parameters"), arguments.join(u' ')),
            Line(QStringLiteral("Start date"), facts.Started.toString(TimeFormat)),
            Line(QStringLiteral("Compilation date"), QFileInfo(program).lastModified().toString(TimeFormat))};
}

QStringList ErrorFacts(const TErrorDescription& error, const TReportFacts& facts) {
    return {QStringLiteral("Exception:"), Line(QStringLiteral("Date"), facts.Time.toString(TimeFormat)),
            Line(QStringLiteral("Type"), error.ExceptionClass),
            Line(QStringLiteral("Message"), error.Message)};
}

QStringList WindowFacts() {
    // Windows are read on their own thread only.
    if (QThread::currentThread() != QCoreApplication::instance()->thread())
        return {QStringLiteral("Active window:"), Line(QStringLiteral("Form"), QStringLiteral("not read"))};
    return {QStringLiteral("Active window:"),
            Line(QStringLiteral("Form"), Describe(QApplication::activeWindow())),
            Line(QStringLiteral("Control"), Describe(QApplication::focusWidget()))};
}

QStringList CustomDataFacts(const TReportFacts& facts) {
    QStringList lines{QStringLiteral("Custom data:")};
    for (const QString& field : facts.CustomData)
        lines.append(QStringLiteral("  ") + field);
    return lines;
}

QStringList ComputerFacts() {
    const QByteArray memory = ReadSystemFile(QStringLiteral("/proc/meminfo"));
    const QStorageInfo disk(QApplication::applicationDirPath());
    const QByteArray processor = ReadSystemFile(QStringLiteral("/proc/cpuinfo"));
    const qint64 upSeconds =
        QString::fromLatin1(ReadSystemFile(QStringLiteral("/proc/uptime"))).section(u' ', 0, 0).toDouble();
    QString display = QStringLiteral("none");
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        display = QStringLiteral("%1x%2, %3 bits, %4 dpi")
                      .arg(screen->size().width())
                      .arg(screen->size().height())
                      .arg(screen->depth())
                      .arg(qRound(screen->logicalDotsPerInch()));
    }
    return {
        QStringLiteral("Computer:"),
        Line(QStringLiteral("Name"), ComputerName()),
        Line(QStringLiteral("User"), OsUserName()),
        Line(QStringLiteral("Total memory"), Megabytes(KilobytesInBytes(ProcValue(memory, "MemTotal")))),
        Line(QStringLiteral("Free memory"), Megabytes(KilobytesInBytes(ProcValue(memory, "MemAvailable")))),
        Line(QStringLiteral("Total disk"), Megabytes(disk.bytesTotal())),
        Line(QStringLiteral("Free disk"), Megabytes(disk.bytesAvailable())),
        Line(QStringLiteral("Up time"), Duration(upSeconds)),
        Line(QStringLiteral("Processor"),
             QStringLiteral("%1 (%2 threads)")
                 .arg(ProcValue(processor, "model name").isEmpty() ? QSysInfo::currentCpuArchitecture()
                                                                   : ProcValue(processor, "model name"))
                 .arg(QThread::idealThreadCount())),
        Line(QStringLiteral("Display"), display)};
}

QStringList SystemFacts() {
    return {QStringLiteral("System:"), Line(QStringLiteral("Type"), QSysInfo::prettyProductName()),
            Line(QStringLiteral("Build"), QSysInfo::kernelType() + u' ' + QSysInfo::kernelVersion()),
            Line(QStringLiteral("Language"), QLocale::system().name())};
}

QString DefaultGateway() {
    // Iface, Destination, Gateway, ...: the default route goes to 00000000; addresses are
    // written as the hexadecimal number of their bytes in network order.
    for (const QByteArray& line : ReadSystemFile(QStringLiteral("/proc/net/route")).split('\n').mid(1)) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() > 2 && fields[1] == "00000000")
            return QHostAddress(qFromBigEndian(fields[2].toUInt(nullptr, 16))).toString();
    }
    return {};
}

QStringList NetworkFacts() {
    QStringList lines{QStringLiteral("Network:")};
    for (const QNetworkInterface& interface : QNetworkInterface::allInterfaces()) {
        if (!interface.flags().testFlag(QNetworkInterface::IsUp) ||
            interface.flags().testFlag(QNetworkInterface::IsLoopBack))
            continue;
        for (const QNetworkAddressEntry& entry : interface.addressEntries())
            lines.append(Line(interface.humanReadableName(),
                              entry.ip().toString() + QStringLiteral(" mask ") + entry.netmask().toString()));
    }
    lines.append(Line(QStringLiteral("Gateway"), DefaultGateway()));
    QStringList nameServers;
    for (const QByteArray& line : ReadSystemFile(QStringLiteral("/etc/resolv.conf")).split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() > 1 && fields[0] == "nameserver" && nameServers.size() < NameServersShown)
            nameServers.append(QString::fromLatin1(fields[1]));
    }
    lines.append(Line(QStringLiteral("Name servers"), nameServers.join(QStringLiteral(", "))));
    return lines;
}

QStringList ModuleFacts() {
    QStringList lines{QStringLiteral("Modules:")};
    for (const TLoadedModule& module : LoadedModules())
        lines.append(QStringLiteral("  %1 %2 %3")
                         .arg(module.Name, -32)
                         .arg(ModuleVersion(module.Path), -14)
                         .arg(module.Path));
    return lines;
}

QStringList ProcessFacts() {
    const QByteArray status = ReadSystemFile(QStringLiteral("/proc/self/status"));
    return {QStringLiteral("Process:"),
            Line(QStringLiteral("Id"), QString::number(QApplication::applicationPid())),
            Line(QStringLiteral("Threads"), ProcValue(status, "Threads")),
            Line(QStringLiteral("Memory in use"), ProcValue(status, "VmRSS")),
            Line(QStringLiteral("Memory at most"), ProcValue(status, "VmHWM"))};
}

}  // namespace

TErrorDescription DescribeError(std::exception_ptr error) {
    TErrorDescription description;
    try {
        std::rethrow_exception(error);
    } catch (const EQvError& known) {
        description.ExceptionClass = Demangled(typeid(known).name());
        description.Message = known.Message();
        description.CallStack = known.CallStack().Lines();
        description.StackWhereRaised = true;
    } catch (const std::exception& other) {
        description.ExceptionClass = Demangled(typeid(other).name());
        description.Message = ErrorMessage(other);
    } catch (...) {
        const std::type_info* type = abi::__cxa_current_exception_type();
        description.ExceptionClass = type ? Demangled(type->name()) : QStringLiteral("unknown");
        description.Message = QStringLiteral("Unknown error");
    }
    if (!description.StackWhereRaised)
        description.CallStack = TCallStack::Capture().Lines();
    return description;
}

QString ErrorReportText(const TErrorDescription& error, const TReportFacts& facts) {
    QStringList stack{error.StackWhereRaised ? QStringLiteral("Where the error was raised:")
                                             : QStringLiteral("Where the error was handled:")};
    stack += error.CallStack;
    QStringList lines{QStringLiteral("Error report"), QString()};
    for (const QStringList& section :
         {ApplicationFacts(facts), ErrorFacts(error, facts), WindowFacts(), CustomDataFacts(facts),
          ComputerFacts(), SystemFacts(), NetworkFacts(), stack, ModuleFacts(), ProcessFacts()}) {
        lines += section;
        lines.append(QString());
    }
    return RedactSecrets(lines.join(u'\n'), facts.Secrets);
}

QStringList ReportCustomData(const TQvCustomErrorInfo& info) {
    static const std::array<TErrorInfoField, 6> fields = {
        QvPerNoField, QvUserNameField, QvFullNameField, QvAgencyNameField, QvAgencyAbbrevField, QvStateField};
    QStringList lines;
    for (const TErrorInfoField& field : fields) {
        const QString name = field.Name.toString();
        const int index = IndexOfText(info.FieldNames(), name);
        if (index < 0 || index >= info.FieldValues().size())
            continue;
        lines.append(name + u'=' + info.FieldValues()[index].left(field.MaxLength).trimmed());
    }
    return lines;
}

QString RedactSecrets(QString text, const QStringList& secrets) {
    // A value quoted the ADO way ("a;b""c", 'x;y''z') or the ODBC way ({a;b}}c}) may hold a ';'.
    static const QRegularExpression connectionPassword(
        QStringLiteral(
            "\\b(password|pwd)(\\s*=\\s*)(\"(?:[^\"]|\"\")*\"|'(?:[^']|'')*'|\\{(?:[^}]|\\}\\})*\\}|"
            "[^;\\r\\n]*)"),
        QRegularExpression::CaseInsensitiveOption);
    text.replace(connectionPassword, QStringLiteral("\\1\\2") + Redacted);
    for (const QString& secret : secrets) {
        if (!secret.isEmpty())
            text.replace(secret, Redacted);
    }
    return text;
}
