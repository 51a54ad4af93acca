#pragma once
// TDS packets over one TCP connection. A message is one or more packets of at most
// the negotiated size, the last one marked end-of-message.

#include <QByteArray>
#include <QString>

#include <chrono>
#include <optional>

namespace TdsPacket {
enum : quint8 {
    SqlBatch = 0x01,
    Rpc = 0x03,
    TabularResult = 0x04,
    Attention = 0x06,
    TransactionManager = 0x0E,
    Login7 = 0x10,
    Sspi = 0x11,
    PreLogin = 0x12,
};
}  // namespace TdsPacket

// The largest request after the login; the program's biggest are a few kilobytes.
constexpr qsizetype TdsLargestMessage = 64 * 1024 * 1024;

struct TTdsMessage {
    quint8 Type = 0;
    QByteArray Data;
};

class TTdsTransport {
public:
    // The socket stays the caller's.
    explicit TTdsTransport(int socket, quint16 serverProcessId);
    TTdsTransport(const TTdsTransport&) = delete;
    TTdsTransport& operator=(const TTdsTransport&) = delete;

    // The next whole message; nothing when the client has closed the connection. A message
    // larger than the limit, or one that is not complete by the deadline, is a protocol error.
    std::optional<TTdsMessage> Receive();
    void SetPacketSize(int size);
    void SetLargestMessage(qsizetype bytes) { FLargestMessage = bytes; }
    // late names what the client failed to do in time; no deadline when it is nothing.
    void SetDeadline(std::optional<std::chrono::steady_clock::time_point> deadline, const QString& late = {});

    // Adds to the response being sent; whole packets leave at once.
    void Send(QByteArrayView data);
    // Sends the rest of the response as its last packet. A request that the client broke off
    // while it was answered (it left, or sent something else than an attention) ends the
    // connection here with ETdsProtocolError.
    void EndResponse();
    // Whether the request being answered is to stop: the client sent an attention or left.
    // Looks at the socket without waiting, at most every few milliseconds; never throws, so
    // that it can be asked from inside the database engine.
    bool CancelRequested() noexcept;
    // Whether the client has sent an attention for the request being answered.
    bool Cancelled() const { return FCancelled; }

private:
    // false when the client closed the connection before the first byte.
    bool ReadExactly(char* data, qsizetype size);
    void WaitForData();
    void WritePacket(qsizetype size, bool last);

    int FSocket;
    quint16 FServerProcessId;
    int FPacketSize = 4096;
    qsizetype FLargestMessage;
    std::optional<std::chrono::steady_clock::time_point> FDeadline;
    QString FLate;
    QByteArray FPending;
    quint8 FPacketId = 1;
    bool FCancelled = false;
    QString FBroken;  // why the client broke off the request being answered
    std::chrono::steady_clock::time_point FLastLook;
};
