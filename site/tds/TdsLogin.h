#pragma once
// The first two messages of a TDS conversation: pre-login, in which the endpoint declines
// encryption, and LOGIN7 with the client's credentials and wishes.

#include <QByteArray>
#include <QString>

// The answer to a client's pre-login, whatever it asked: the server's version, encryption
// not supported, no multiple active result sets.
QByteArray PreLoginResponse();

// TDS versions as LOGIN7 and LOGINACK carry them.
namespace TdsVersion {
enum : quint32 { V7_2 = 0x72090002, V7_3A = 0x730A0003, V7_3B = 0x730B0003, V7_4 = 0x74000004 };
}

struct TTdsLogin {
    quint32 TdsVersion = 0;
    quint32 PacketSize = 0;
    QString HostName;
    QString UserName;
    QString Password;
    QString AppName;
    QString Database;
    bool IntegratedSecurity = false;
    bool HasFeatureExtension = false;
};

// Reads a LOGIN7 message; the password is unscrambled. Fails with ETdsProtocolError.
TTdsLogin ParseLogin7(QByteArrayView message);
