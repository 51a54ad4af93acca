#pragma once
// The client's requests after the login: SQL batches, remote procedure calls and
// transaction-manager requests, each starting with the ALL_HEADERS block.

#include "site/tds/TdsTypes.h"

#include <vector>

QString ParseSqlBatch(QByteArrayView message);

struct TTdsParameter {
    QString Name;  // with its "@", or empty for a parameter passed by position
    bool Output = false;
    TTdsType Type;
    QVariant Value;
};

struct TTdsCall {
    QString Procedure;  // empty when the call names a system procedure by number
    quint16 ProcedureId = 0;
    std::vector<TTdsParameter> Parameters;
};

// The calls of one RPC message, in order.
std::vector<TTdsCall> ParseRpc(QByteArrayView message);

// The system procedures that clients call by number.
namespace TdsProcedure {
enum : quint16 { ExecuteSql = 10, Prepare = 11, Execute = 12, PrepareExecute = 13, Unprepare = 15 };
}

struct TTdsTransactionRequest {
    enum class TKind { Begin, Commit, Rollback, Other };
    TKind Kind = TKind::Other;
    // A commit or rollback that opens the next transaction at once.
    bool BeginNext = false;
};

TTdsTransactionRequest ParseTransactionRequest(QByteArrayView message);
