#pragma once
// The "COM n" numbers by which the workstation's settings name the licence reader's port,
// mapped to this platform's serial devices. Every number has a device of its own, so that a
// number stored for a workstation names the same port whatever else is plugged in:
//
//   COM1 to COM8     /dev/ttyS0 to /dev/ttyS7       serial ports of the machine
//   COM9 to COM20    /dev/ttyUSB0 to /dev/ttyUSB11  USB serial adapters
//   COM21 to COM32   /dev/ttyACM0 to /dev/ttyACM11  readers that are USB modem-class devices
//
// The environment variable ZUDARUVU_COM_PORTS replaces the table: "3=/dev/pts/4,5=/tmp/reader"
// gives COM3 and COM5 those devices and every other number none.

#include <QList>
#include <QString>

inline constexpr int FirstComPort = 1;
inline constexpr int LastComPort = 32;
inline constexpr char ComPortsVariable[] = "ZUDARUVU_COM_PORTS";

// The device of the port number; empty when the number has none.
QString ComPortDevice(int comPort);
// "COM3 (/dev/ttyS2)", as messages name a port.
QString ComPortCaption(int comPort);

enum class TComPortState {
    Missing,   // no such device
    Unusable,  // there, but it cannot be opened (no right to it, no hardware behind it)
    Free,      // it can be opened
    InUse,     // another program holds it open
};
TComPortState ComPortState(int comPort);
// A port exists and can be opened, or exists and is in use.
bool IsComPortAvailable(int comPort);
// The available port numbers, lowest first.
QList<int> AvailableComPorts();
