#pragma once
// The token stream of the endpoint's answers: login acknowledgement, environment changes,
// messages, result sets, return values and the DONE tokens that close each statement.

#include "site/tds/TdsTransport.h"
#include "site/tds/TdsTypes.h"

#include <vector>

namespace TdsDone {
enum : quint16 {
    Final = 0x00,
    More = 0x01,
    Error = 0x02,
    InTransaction = 0x04,
    Count = 0x10,
    Attention = 0x20
};
}

enum class TTdsDoneToken : quint8 { Done = 0xFD, DoneProc = 0xFE, DoneInProc = 0xFF };

struct TTdsColumn {
    QString Name;
    TTdsType Type;
};

class TTdsResponse {
public:
    TTdsResponse(TTdsTransport& transport, QString serverName);

    void LoginAck(quint32 tdsVersion);
    // The answer to a client's feature extensions: none taken up.
    void FeatureExtensionAck();
    // The session's database, language, collation or packet size has changed.
    void DatabaseChanged(const QString& database, const QString& previous);
    void LanguageChanged(const QString& language);
    void CollationChanged();
    void PacketSizeChanged(int size, int previous);
    void TransactionBegun(quint64 descriptor);
    void TransactionEnded(bool committed, quint64 descriptor);

    // A message of severity 0 (information) or an error of the given severity.
    void Info(int number, const QString& text);
    void Error(int number, quint8 severity, const QString& text, const QString& procedure = {});

    void ColumnMetadata(const std::vector<TTdsColumn>& columns);
    void Row(const std::vector<TTdsColumn>& columns, const std::vector<QVariant>& values);
    void ReturnStatus(qint32 status);
    void ReturnValue(quint16 ordinal, const QString& name, const TTdsType& type, const QVariant& value);
    void Done(TTdsDoneToken token, quint16 status, quint64 rowCount = 0);

    // Sends what is left and marks the end of the answer. When the client cancelled it, the
    // acknowledgement (DONE with the attention bit) follows as a message of its own, as clients
    // wait for it after the answer that was cut short.
    void End();
    // Whether the request being answered is to stop: the client cancelled it or left.
    bool CancelRequested() { return FTransport.CancelRequested(); }

private:
    void EnvChange(quint8 type, const QByteArray& values);
    void Message(quint8 token, int number, quint8 severity, const QString& text, const QString& procedure);
    void Send(TTdsWriter& writer) { FTransport.Send(writer.Data()); }

    TTdsTransport& FTransport;
    QString FServerName;
};
