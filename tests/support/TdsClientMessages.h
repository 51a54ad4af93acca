#pragma once
// What a SQL Server client sends, built byte by byte: packets, pre-login, LOGIN7, SQL batches
// and remote procedure calls. The tests send them, well-formed or broken on purpose, to the
// site's endpoint; the endpoint's fuzz target logs in with them.

#include <QByteArray>
#include <QString>

#include <optional>

namespace TdsClient {

// One packet of type holding data, the last of its message unless told otherwise.
QByteArray Packet(quint8 type, QByteArrayView data, bool last = true);
// A message of type cut into packets of at most packetSize bytes.
QByteArray Packets(quint8 type, QByteArrayView data, int packetSize = 4096);

// The pre-login message of a client that wants no encryption.
QByteArray PreLogin();

struct TLogin {
    TLogin(QString userName, QString password, QString database = {})
        : UserName(std::move(userName)), Password(std::move(password)), Database(std::move(database)) {}
    QString UserName;
    QString Password;
    QString HostName = QStringLiteral("fuzzhost");
    QString AppName = QStringLiteral("tds-client");
    QString Database;
};
// A LOGIN7 message (TDS 7.4).
QByteArray Login7(const TLogin& login);

// The ALL_HEADERS block that starts every request after the login (no transaction).
QByteArray AllHeaders();
QByteArray SqlBatch(const QString& sql);
// The start of an RPC message calling procedure by name; parameters follow as raw bytes.
QByteArray RpcStart(const QString& procedure);
// An RPC parameter: name (with "@", or empty), then TYPE_INFO and value as given.
QByteArray RpcParameter(const QString& name, QByteArrayView typeAndValue, bool output = false);

// One message read from the endpoint.
struct TMessage {
    quint8 Type = 0;
    QByteArray Data;
};

// A plain TCP client of the endpoint on the loopback address.
class TRawConnection {
public:
    explicit TRawConnection(quint16 port);
    ~TRawConnection();
    TRawConnection(const TRawConnection&) = delete;
    TRawConnection& operator=(const TRawConnection&) = delete;

    // false when the server has closed the connection.
    bool Send(QByteArrayView bytes);
    // The next whole message, or nothing when the server closed the connection or none came
    // within timeoutMs.
    std::optional<TMessage> Receive(int timeoutMs = 10000);
    // Whether the server closes the connection within timeoutMs (what it sends is read and dropped).
    bool ClosedWithin(int timeoutMs);
    // Pre-login and login; the login's answer.
    std::optional<TMessage> LogIn(const TLogin& login);
    void Close();

private:
    bool ReadExactly(char* data, qsizetype size, int timeoutMs);
    int FSocket = -1;
};

// Whether a response holds a DONE token with the attention bit (the acknowledgement of a cancel).
bool AcknowledgesAttention(const TMessage& message);
// The texts of the ERROR tokens of a response.
QStringList ErrorTexts(const TMessage& message);

}  // namespace TdsClient
