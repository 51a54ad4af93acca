#include "tests/licence_ui/SerialPair.h"

#include "data/QvErrors.h"
#include "licence/ui/ComPorts.h"
#include "tests/support/ChildProcesses.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

namespace {

constexpr int StartTimeoutMs = 5000;

}  // namespace

TSerialPair::TSerialPair(int comPort) {
    const auto end = [](const QString& link) { return QStringLiteral("pty,raw,echo=0,link=") + link; };
    FSocat.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    EndWithTest(FSocat);
    FSocat.start(QStringLiteral("socat"), {end(ProgramEnd()), end(ReaderEnd())});
    if (!FSocat.waitForStarted(StartTimeoutMs))
        throw EQvError(QStringLiteral("socat did not start (scripts/setup.sh installs it): ") +
                       FSocat.errorString());
    if (!QTest::qWaitFor([this] { return QFileInfo::exists(ProgramEnd()) && QFileInfo::exists(ReaderEnd()); },
                         StartTimeoutMs))
        throw EQvError(QStringLiteral("socat made no pseudo-terminals"));
    qputenv(ComPortsVariable, QStringLiteral("%1=%2").arg(comPort).arg(ProgramEnd()).toLocal8Bit());
}

TSerialPair::~TSerialPair() {
    qunsetenv(ComPortsVariable);
    Unplug();
}

QString TSerialPair::ProgramEnd() const {
    return QDir(FFolder.path()).filePath(QStringLiteral("program"));
}

QString TSerialPair::ReaderEnd() const {
    return QDir(FFolder.path()).filePath(QStringLiteral("reader"));
}

void TSerialPair::Send(const QByteArray& data) const {
    QFile reader(ReaderEnd());
    if (!reader.open(QIODevice::WriteOnly | QIODevice::Unbuffered) || reader.write(data) != data.size())
        throw EQvError(QStringLiteral("Cannot write to ") + ReaderEnd());
}

void TSerialPair::Unplug() {
    if (FSocat.state() == QProcess::NotRunning)
        return;
    FSocat.terminate();
    if (!FSocat.waitForFinished(StartTimeoutMs))
        FSocat.kill();
    FSocat.waitForFinished();
}
