#include "tests/support/TdsClientMessages.h"

#include "site/tds/TdsLogin.h"
#include "site/tds/TdsTransport.h"
#include "site/tds/TdsWire.h"

#include <QElapsedTimer>
#include <QStringList>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace TdsClient {

namespace {

constexpr qsizetype HeaderSize = 8;

QByteArray Scrambled(const QString& password) {
    QByteArray bytes;
    for (const QChar character : password) {
        for (const quint8 byte : {quint8(character.unicode() & 0xFF), quint8(character.unicode() >> 8)}) {
            const auto swapped = static_cast<quint8>((byte << 4) | (byte >> 4));
            bytes.append(static_cast<char>(swapped ^ 0xA5));
        }
    }
    return bytes;
}

QByteArray Ucs2(const QString& text) {
    TTdsWriter writer;
    writer.Ucs2(text);
    return writer.Take();
}

}  // namespace

QByteArray Packet(quint8 type, QByteArrayView data, bool last) {
    TTdsWriter packet;
    packet.Byte(type);
    packet.Byte(last ? 0x01 : 0x00);
    packet.UShortBigEndian(static_cast<quint16>(data.size() + HeaderSize));
    packet.UShort(0);
    packet.Byte(1);
    packet.Byte(0);
    packet.Bytes(data);
    return packet.Take();
}

QByteArray Packets(quint8 type, QByteArrayView data, int packetSize) {
    const qsizetype room = packetSize - HeaderSize;
    QByteArray packets;
    qsizetype at = 0;
    do {
        const qsizetype size = std::min(room, data.size() - at);
        packets += Packet(type, data.sliced(at, size), at + size >= data.size());
        at += size;
    } while (at < data.size());
    return packets;
}

QByteArray PreLogin() {
    // VERSION and ENCRYPTION (not supported), then the terminator and their data.
    return QByteArray::fromHex(
        "00000b0006"
        "01001100"
        "01"
        "ff"
        "0c00000000"
        "00"
        "02");
}

QByteArray Login7(const TLogin& login) {
    constexpr int FixedSize = 94;
    const QByteArray texts[] = {Ucs2(login.HostName),
                                Ucs2(login.UserName),
                                Scrambled(login.Password),
                                Ucs2(login.AppName),
                                Ucs2(QStringLiteral("server")),
                                {},
                                Ucs2(QStringLiteral("tds-client")),
                                {},
                                Ucs2(login.Database)};
    TTdsWriter fixed;
    QByteArray variable;
    fixed.ULong(0);  // length, set below
    fixed.ULong(TdsVersion::V7_4);
    fixed.ULong(4096);
    fixed.ULong(7);  // client program version
    fixed.ULong(1234);
    fixed.ULong(0);                    // connection id
    fixed.Byte(0xE0);                  // OptionFlags1: warn on USE, initial database fatal
    fixed.Byte(0x03);                  // OptionFlags2: ODBC, initial language fatal
    fixed.Byte(0);                     // TypeFlags
    fixed.Byte(0);                     // OptionFlags3
    fixed.Bytes(QByteArray(8, '\0'));  // time zone, LCID
    for (int i = 0; i < 9; ++i) {
        if (i == 5) {  // the extension's place: none
            fixed.ULong(0);
            continue;
        }
        fixed.UShort(static_cast<quint16>(FixedSize + variable.size()));
        fixed.UShort(static_cast<quint16>(texts[i].size() / 2));
        variable += texts[i];
    }
    fixed.Bytes(QByteArray(6, '\0'));  // client id
    for (int i = 0; i < 3; ++i) {      // SSPI, attach file, change password: none
        fixed.UShort(static_cast<quint16>(FixedSize + variable.size()));
        fixed.UShort(0);
    }
    fixed.ULong(0);  // long SSPI
    QByteArray message = fixed.Take() + variable;
    qToLittleEndian(static_cast<quint32>(message.size()), message.data());
    return message;
}

QByteArray AllHeaders() {
    TTdsWriter headers;
    headers.ULong(22);
    headers.ULong(18);
    headers.UShort(2);  // transaction descriptor
    headers.ULongLong(0);
    headers.ULong(1);
    return headers.Take();
}

QByteArray SqlBatch(const QString& sql) {
    return AllHeaders() + Ucs2(sql);
}

QByteArray RpcStart(const QString& procedure) {
    TTdsWriter rpc;
    rpc.Bytes(AllHeaders());
    rpc.UShort(static_cast<quint16>(procedure.size()));
    rpc.Ucs2(procedure);
    rpc.UShort(0);
    return rpc.Take();
}

QByteArray RpcParameter(const QString& name, QByteArrayView typeAndValue, bool output) {
    TTdsWriter parameter;
    parameter.BVarChar(name);
    parameter.Byte(output ? 0x01 : 0x00);
    parameter.Bytes(typeAndValue);
    return parameter.Take();
}

TRawConnection::TRawConnection(quint16 port) {
    FSocket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(FSocket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        Close();
}

TRawConnection::~TRawConnection() {
    Close();
}

void TRawConnection::Close() {
    if (FSocket >= 0)
        ::close(FSocket);
    FSocket = -1;
}

bool TRawConnection::Send(QByteArrayView bytes) {
    for (qsizetype sent = 0; sent < bytes.size();) {
        const ssize_t written =
            ::send(FSocket, bytes.data() + sent, static_cast<size_t>(bytes.size() - sent), MSG_NOSIGNAL);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        sent += written;
    }
    return true;
}

bool TRawConnection::ReadExactly(char* data, qsizetype size, int timeoutMs) {
    QElapsedTimer waited;
    waited.start();
    for (qsizetype done = 0; done < size;) {
        pollfd waiting{FSocket, POLLIN, 0};
        const int left = static_cast<int>(std::max<qint64>(0, timeoutMs - waited.elapsed()));
        if (::poll(&waiting, 1, left) <= 0)
            return false;
        const ssize_t got = ::recv(FSocket, data + done, static_cast<size_t>(size - done), 0);
        if (got <= 0)
            return false;
        done += got;
    }
    return true;
}

std::optional<TMessage> TRawConnection::Receive(int timeoutMs) {
    TMessage message;
    for (;;) {
        char header[HeaderSize];
        if (FSocket < 0 || !ReadExactly(header, HeaderSize, timeoutMs))
            return std::nullopt;
        const quint16 length = qFromBigEndian<quint16>(header + 2);
        if (length < HeaderSize)
            return std::nullopt;
        message.Type = static_cast<quint8>(header[0]);
        const qsizetype start = message.Data.size();
        message.Data.resize(start + length - HeaderSize);
        if (!ReadExactly(message.Data.data() + start, length - HeaderSize, timeoutMs))
            return std::nullopt;
        if (header[1] & 0x01)
            return message;
    }
}

bool TRawConnection::ClosedWithin(int timeoutMs) {
    QElapsedTimer waited;
    waited.start();
    char buffer[4096];
    while (FSocket >= 0) {
        pollfd waiting{FSocket, POLLIN, 0};
        const int left = static_cast<int>(std::max<qint64>(0, timeoutMs - waited.elapsed()));
        if (::poll(&waiting, 1, left) <= 0)
            return false;
        if (::recv(FSocket, buffer, sizeof buffer, 0) <= 0)
            return true;
    }
    return true;
}

std::optional<TMessage> TRawConnection::LogIn(const TLogin& login) {
    if (!Send(Packet(TdsPacket::PreLogin, PreLogin())) || !Receive())
        return std::nullopt;
    if (!Send(Packet(TdsPacket::Login7, Login7(login))))
        return std::nullopt;
    return Receive();
}

namespace {

// The tokens of a response that the tests look at; reading stops at the first other token.
template <typename TVisit>
void VisitTokens(const TMessage& message, TVisit visit) {
    TTdsReader reader(message.Data);
    try {
        while (!reader.AtEnd()) {
            const quint8 token = reader.Byte();
            if (token == 0xFD || token == 0xFE || token == 0xFF) {  // DONE, DONEPROC, DONEINPROC
                const quint16 status = reader.UShort();
                reader.Skip(2 + 8);
                visit(token, status, QString());
            } else if (token == 0xAA || token == 0xAB || token == 0xE3 || token == 0xAD || token == 0x79) {
                const quint16 length = token == 0x79 ? 4 : reader.UShort();
                const qsizetype start = reader.Position();
                QString text;
                if (token == 0xAA) {
                    reader.Skip(4 + 1 + 1);  // number, state, class
                    text = reader.USVarChar();
                }
                reader.Seek(start + length);
                visit(token, 0, text);
            } else {
                return;
            }
        }
    } catch (const ETdsProtocolError&) {
    }
}

}  // namespace

bool AcknowledgesAttention(const TMessage& message) {
    bool acknowledged = false;
    VisitTokens(message, [&](quint8 token, quint16 status, const QString&) {
        acknowledged = acknowledged || (token == 0xFD && (status & 0x20) != 0);
    });
    return acknowledged;
}

QStringList ErrorTexts(const TMessage& message) {
    QStringList texts;
    VisitTokens(message, [&](quint8 token, quint16, const QString& text) {
        if (token == 0xAA)
            texts.append(text);
    });
    return texts;
}

}  // namespace TdsClient
