#pragma once
// TDS packets over one TCP connection. A message is one or more packets of at most
// the negotiated size, the last one marked end-of-message.

#include <QByteArray>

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

    // The next whole message; nothing when the client has closed the connection.
    std::optional<TTdsMessage> Receive();
    void SetPacketSize(int size);

    // Adds to the response being sent; whole packets leave at once.
    void Send(QByteArrayView data);
    // Sends the rest of the response as its last packet.
    void EndResponse();
    // Whether the client has asked to cancel the request being answered; an attention that
    // arrives while the response is on its way is read here, without waiting.
    bool CancelRequested();

private:
    // false when the client closed the connection before the first byte.
    bool ReadExactly(char* data, qsizetype size);
    void WritePacket(qsizetype size, bool last);

    int FSocket;
    quint16 FServerProcessId;
    int FPacketSize = 4096;
    QByteArray FPending;
    quint8 FPacketId = 1;
    bool FCancelled = false;
};
