#include "site/tds/TdsTransport.h"

#include "site/tds/TdsWire.h"

#include <QtEndian>

#include <poll.h>
#include <sys/socket.h>
#include <cerrno>

namespace {

constexpr qsizetype HeaderSize = 8;
constexpr quint8 EndOfMessage = 0x01;
// Larger requests than this are refused; the program's biggest are a few kilobytes.
constexpr qsizetype LargestMessage = 64 * 1024 * 1024;

}  // namespace

TTdsTransport::TTdsTransport(int socket, quint16 serverProcessId)
    : FSocket(socket), FServerProcessId(serverProcessId) {}

void TTdsTransport::SetPacketSize(int size) {
    FPacketSize = std::clamp(size, 512, 32767);
}

bool TTdsTransport::ReadExactly(char* data, qsizetype size) {
    qsizetype done = 0;
    while (done < size) {
        const ssize_t got = ::recv(FSocket, data + done, static_cast<size_t>(size - done), 0);
        if (got > 0) {
            done += got;
            continue;
        }
        if (got < 0 && errno == EINTR)
            continue;
        if (done == 0)
            return false;
        throw ETdsProtocolError(
            QStringLiteral("The client closed the connection in the middle of a packet."));
    }
    return true;
}

std::optional<TTdsMessage> TTdsTransport::Receive() {
    TTdsMessage message;
    for (;;) {
        char header[HeaderSize];
        if (!ReadExactly(header, HeaderSize)) {
            if (message.Data.isEmpty())
                return std::nullopt;
            throw ETdsProtocolError(
                QStringLiteral("The client closed the connection in the middle of a message."));
        }
        const quint16 length = qFromBigEndian<quint16>(header + 2);
        if (length < HeaderSize)
            throw ETdsProtocolError(QStringLiteral("A packet is shorter than its header."));
        message.Type = static_cast<quint8>(header[0]);
        const qsizetype start = message.Data.size();
        if (start + length > LargestMessage)
            throw ETdsProtocolError(QStringLiteral("A request is too large."));
        message.Data.resize(start + length - HeaderSize);
        if (length > HeaderSize && !ReadExactly(message.Data.data() + start, length - HeaderSize))
            throw ETdsProtocolError(
                QStringLiteral("The client closed the connection in the middle of a packet."));
        if (header[1] & EndOfMessage)
            return message;
    }
}

void TTdsTransport::Send(QByteArrayView data) {
    FPending.append(data);
    const qsizetype room = FPacketSize - HeaderSize;
    while (FPending.size() > room)
        WritePacket(room, false);
}

void TTdsTransport::EndResponse() {
    WritePacket(FPending.size(), true);
    FCancelled = false;
}

void TTdsTransport::WritePacket(qsizetype size, bool last) {
    QByteArray packet(HeaderSize, Qt::Uninitialized);
    packet[0] = static_cast<char>(TdsPacket::TabularResult);
    packet[1] = static_cast<char>(last ? EndOfMessage : 0);
    qToBigEndian(static_cast<quint16>(size + HeaderSize), packet.data() + 2);
    qToBigEndian(FServerProcessId, packet.data() + 4);
    packet[6] = static_cast<char>(FPacketId++);
    packet[7] = 0;
    packet.append(FPending.constData(), size);
    FPending.remove(0, size);
    for (qsizetype sent = 0; sent < packet.size();) {
        const ssize_t written = ::send(FSocket, packet.constData() + sent,
                                       static_cast<size_t>(packet.size() - sent), MSG_NOSIGNAL);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            throw ETdsProtocolError(QStringLiteral("The client closed the connection."));
        sent += written;
    }
}

bool TTdsTransport::CancelRequested() {
    if (FCancelled)
        return true;
    pollfd waiting{FSocket, POLLIN, 0};
    if (::poll(&waiting, 1, 0) <= 0)
        return false;
    const std::optional<TTdsMessage> message = Receive();
    if (!message)
        throw ETdsProtocolError(QStringLiteral("The client closed the connection."));
    if (message->Type != TdsPacket::Attention)
        throw ETdsProtocolError(
            QStringLiteral("The client sent a request before the last one was answered."));
    FCancelled = true;
    return true;
}
