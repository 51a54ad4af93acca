#include "site/tds/TdsTransport.h"

#include "site/tds/TdsWire.h"

#include <QtEndian>

#include <poll.h>
#include <sys/socket.h>
#include <cerrno>

namespace {

constexpr qsizetype HeaderSize = 8;
constexpr quint8 EndOfMessage = 0x01;
// How often a running request looks for an attention.
constexpr auto CancelLookInterval = std::chrono::milliseconds(10);
constexpr auto PartialMessageTime = std::chrono::seconds(1);

}  // namespace

TTdsTransport::TTdsTransport(int socket, quint16 serverProcessId)
    : FSocket(socket), FServerProcessId(serverProcessId), FLargestMessage(TdsLargestMessage) {}

void TTdsTransport::SetDeadline(std::optional<std::chrono::steady_clock::time_point> deadline,
                                const QString& late) {
    FDeadline = deadline;
    FLate = late;
}

void TTdsTransport::WaitForData() {
    if (!FDeadline)
        return;
    for (;;) {
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(*FDeadline - std::chrono::steady_clock::now());
        pollfd waiting{FSocket, POLLIN, 0};
        const int ready = left.count() > 0 ? ::poll(&waiting, 1, static_cast<int>(left.count())) : 0;
        if (ready > 0)
            return;
        if (ready == 0)
            throw ETdsProtocolError(FLate);
        if (errno != EINTR)
            throw ETdsProtocolError(QStringLiteral("The connection failed."));
    }
}

void TTdsTransport::SetPacketSize(int size) {
    FPacketSize = std::clamp(size, 512, 32767);
}

bool TTdsTransport::ReadExactly(char* data, qsizetype size) {
    qsizetype done = 0;
    while (done < size) {
        WaitForData();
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
        if (start + length > FLargestMessage)
            throw ETdsProtocolError(
                QStringLiteral("A message is larger than the %1 bytes allowed.").arg(FLargestMessage));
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
    if (!FBroken.isEmpty())
        throw ETdsProtocolError(FBroken);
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

bool TTdsTransport::CancelRequested() noexcept {
    if (FCancelled || !FBroken.isEmpty())
        return true;
    const auto now = std::chrono::steady_clock::now();
    if (now - FLastLook < CancelLookInterval)
        return false;
    FLastLook = now;
    pollfd waiting{FSocket, POLLIN, 0};
    if (::poll(&waiting, 1, 0) <= 0)
        return false;
    try {
        // An attention is one small packet: a client that sends part of a message and stops
        // is not waited for.
        const auto deadline = std::exchange(FDeadline, now + PartialMessageTime);
        const QString late =
            std::exchange(FLate, QStringLiteral("The client stopped in the middle of a message."));
        const std::optional<TTdsMessage> message = Receive();
        FDeadline = deadline;
        FLate = late;
        if (!message)
            FBroken = QStringLiteral("The client closed the connection.");
        else if (message->Type != TdsPacket::Attention)
            FBroken = QStringLiteral("The client sent a request before the last one was answered.");
        else
            FCancelled = true;
    } catch (const std::exception& error) {
        FBroken = QString::fromUtf8(error.what());
    }
    return true;
}
