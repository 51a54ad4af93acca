#include "licence/ui/ComPorts.h"

#include <QFileInfo>
#include <QSerialPort>

namespace {

struct TDeviceRange {
    int FirstComPort;
    int Count;
    const char* Prefix;
};

constexpr TDeviceRange DeviceRanges[] = {
    {1, 8, "/dev/ttyS"},
    {9, 12, "/dev/ttyUSB"},
    {21, 12, "/dev/ttyACM"},
};

QString TableDevice(int comPort) {
    for (const TDeviceRange& range : DeviceRanges) {
        const int index = comPort - range.FirstComPort;
        if (index >= 0 && index < range.Count)
            return QLatin1String(range.Prefix) + QString::number(index);
    }
    return {};
}

// The device that the environment gives the number: entries "n=device" separated by commas.
QString OverriddenDevice(const QString& entries, int comPort) {
    for (const QString& entry : entries.split(u',', Qt::SkipEmptyParts)) {
        const qsizetype equals = entry.indexOf(u'=');
        bool isNumber = false;
        if (equals > 0 && entry.left(equals).trimmed().toInt(&isNumber) == comPort && isNumber)
            return entry.mid(equals + 1).trimmed();
    }
    return {};
}

}  // namespace

QString ComPortDevice(int comPort) {
    if (comPort < FirstComPort || comPort > LastComPort)
        return {};
    if (qEnvironmentVariableIsSet(ComPortsVariable))
        return OverriddenDevice(qEnvironmentVariable(ComPortsVariable), comPort);
    return TableDevice(comPort);
}

QString ComPortCaption(int comPort) {
    const QString device = ComPortDevice(comPort);
    const QString name = QStringLiteral("COM%1").arg(comPort);
    return device.isEmpty() ? name : QStringLiteral("%1 (%2)").arg(name, device);
}

TComPortState ComPortState(int comPort) {
    const QString device = ComPortDevice(comPort);
    const QFileInfo file(device);
    if (device.isEmpty() || !file.exists())
        return TComPortState::Missing;
    // Without the right to read it, a refused open would look like a port in use.
    if (!file.isReadable())
        return TComPortState::Unusable;
    QSerialPort port;
    port.setPortName(device);
    if (port.open(QIODevice::ReadOnly)) {
        port.close();
        return TComPortState::Free;
    }
    return port.error() == QSerialPort::PermissionError ? TComPortState::InUse : TComPortState::Unusable;
}

bool IsComPortAvailable(int comPort) {
    const TComPortState state = ComPortState(comPort);
    return state == TComPortState::Free || state == TComPortState::InUse;
}

QList<int> AvailableComPorts() {
    QList<int> ports;
    for (int comPort = FirstComPort; comPort <= LastComPort; ++comPort) {
        if (IsComPortAvailable(comPort))
            ports.append(comPort);
    }
    return ports;
}
