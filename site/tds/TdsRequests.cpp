#include "site/tds/TdsRequests.h"

namespace {

constexpr quint16 ProcedureIdFollows = 0xFFFF;
constexpr quint8 ByReference = 0x01;
constexpr quint8 BeginNextTransaction = 0x01;

namespace Transaction {
enum : quint16 { Begin = 5, Commit = 7, Rollback = 8 };
}

// Skips the ALL_HEADERS block (transaction descriptor, notifications, trace) that starts
// every request after the login; the endpoint keeps its transactions itself.
TTdsReader AfterHeaders(QByteArrayView message) {
    TTdsReader reader(message);
    const quint32 total = reader.ULong();
    if (total < 4)
        throw ETdsProtocolError(QStringLiteral("A request's headers are malformed."));
    reader.Seek(total);
    return reader;
}

bool AtCallSeparator(const TTdsReader& reader) {
    const quint8 next = reader.PeekByte();
    return next == 0x80 || next == 0xFF;
}

}  // namespace

QString ParseSqlBatch(QByteArrayView message) {
    TTdsReader reader = AfterHeaders(message);
    const qsizetype start = reader.Position();
    return reader.Ucs2((message.size() - start) / 2);
}

std::vector<TTdsCall> ParseRpc(QByteArrayView message) {
    TTdsReader reader = AfterHeaders(message);
    std::vector<TTdsCall> calls;
    while (!reader.AtEnd()) {
        TTdsCall call;
        const quint16 nameLength = reader.UShort();
        if (nameLength == ProcedureIdFollows)
            call.ProcedureId = reader.UShort();
        else
            call.Procedure = reader.Ucs2(nameLength);
        reader.UShort();  // option flags
        while (!reader.AtEnd() && !AtCallSeparator(reader)) {
            const QString name = reader.BVarChar();
            const bool output = (reader.Byte() & ByReference) != 0;
            const TTdsType type = TTdsType::Read(reader);
            call.Parameters.push_back({name, output, type, type.ReadValue(reader)});
        }
        calls.push_back(std::move(call));
        if (!reader.AtEnd())
            reader.Byte();
    }
    return calls;
}

TTdsTransactionRequest ParseTransactionRequest(QByteArrayView message) {
    TTdsReader reader = AfterHeaders(message);
    TTdsTransactionRequest request;
    const quint16 type = reader.UShort();
    if (type == Transaction::Begin)
        request.Kind = TTdsTransactionRequest::TKind::Begin;
    if (type != Transaction::Commit && type != Transaction::Rollback)
        return request;
    request.Kind = type == Transaction::Commit ? TTdsTransactionRequest::TKind::Commit
                                               : TTdsTransactionRequest::TKind::Rollback;
    reader.Skip(reader.Byte());  // the transaction's name
    request.BeginNext = !reader.AtEnd() && (reader.Byte() & BeginNextTransaction) != 0;
    return request;
}
