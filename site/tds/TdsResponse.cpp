#include "site/tds/TdsResponse.h"

#include <QCoreApplication>

namespace {

namespace Token {
enum : quint8 {
    ColumnMetadata = 0x81,
    ReturnStatus = 0x79,
    Error = 0xAA,
    Info = 0xAB,
    ReturnValue = 0xAC,
    LoginAck = 0xAD,
    FeatureExtensionAck = 0xAE,
    Row = 0xD1,
    EnvChange = 0xE3,
};
}

namespace Environment {
enum : quint8 {
    Database = 1,
    Language = 2,
    PacketSize = 4,
    Collation = 7,
    BeginTransaction = 8,
    Commit = 9,
    Rollback = 10
};
}

constexpr quint8 SqlTsqlInterface = 1;
// Column flags: nullable, and updateable "unknown".
constexpr quint16 ColumnFlags = 0x0001 | 0x0008;
constexpr quint8 OutputParameter = 0x01;

QByteArray DescriptorBytes(quint64 descriptor) {
    TTdsWriter writer;
    writer.ULongLong(descriptor);
    return writer.Take();
}

}  // namespace

TTdsResponse::TTdsResponse(TTdsTransport& transport, QString serverName)
    : FTransport(transport), FServerName(std::move(serverName)) {}

void TTdsResponse::End() {
    const bool cancelled = FTransport.Cancelled();
    FTransport.EndResponse();
    if (cancelled) {
        Done(TTdsDoneToken::Done, TdsDone::Attention);
        FTransport.EndResponse();
    }
}

void TTdsResponse::LoginAck(quint32 tdsVersion) {
    TTdsWriter body;
    body.Byte(SqlTsqlInterface);
    body.ULongBigEndian(tdsVersion);
    body.BVarChar(QCoreApplication::applicationName());
    body.Bytes(QByteArray::fromHex("100003E8"));  // 16.0.1000, as pre-login reports it
    TTdsWriter token;
    token.Byte(Token::LoginAck);
    token.UShort(static_cast<quint16>(body.Size()));
    token.Bytes(body.Data());
    Send(token);
}

void TTdsResponse::FeatureExtensionAck() {
    TTdsWriter token;
    token.Byte(Token::FeatureExtensionAck);
    token.Byte(0xFF);  // terminator
    Send(token);
}

void TTdsResponse::EnvChange(quint8 type, const QByteArray& values) {
    TTdsWriter token;
    token.Byte(Token::EnvChange);
    token.UShort(static_cast<quint16>(values.size() + 1));
    token.Byte(type);
    token.Bytes(values);
    Send(token);
}

void TTdsResponse::DatabaseChanged(const QString& database, const QString& previous) {
    TTdsWriter values;
    values.BVarChar(database);
    values.BVarChar(previous);
    EnvChange(Environment::Database, values.Data());
    Info(5701, QStringLiteral("Changed database context to '%1'.").arg(database));
}

void TTdsResponse::LanguageChanged(const QString& language) {
    TTdsWriter values;
    values.BVarChar(language);
    values.BVarChar({});
    EnvChange(Environment::Language, values.Data());
    Info(5703, QStringLiteral("Changed language setting to %1.").arg(language));
}

void TTdsResponse::CollationChanged() {
    TTdsWriter values;
    values.BVarByte(DefaultCollation());
    values.BVarByte({});
    EnvChange(Environment::Collation, values.Data());
}

void TTdsResponse::PacketSizeChanged(int size, int previous) {
    TTdsWriter values;
    values.BVarChar(QString::number(size));
    values.BVarChar(QString::number(previous));
    EnvChange(Environment::PacketSize, values.Data());
}

void TTdsResponse::TransactionBegun(quint64 descriptor) {
    TTdsWriter values;
    values.BVarByte(DescriptorBytes(descriptor));
    values.BVarByte({});
    EnvChange(Environment::BeginTransaction, values.Data());
}

void TTdsResponse::TransactionEnded(bool committed, quint64 descriptor) {
    TTdsWriter values;
    values.BVarByte({});
    values.BVarByte(DescriptorBytes(descriptor));
    EnvChange(committed ? Environment::Commit : Environment::Rollback, values.Data());
}

void TTdsResponse::Info(int number, const QString& text) {
    Message(Token::Info, number, 0, text, {});
}

void TTdsResponse::Error(int number, quint8 severity, const QString& text, const QString& procedure) {
    Message(Token::Error, number, severity, text, procedure);
}

void TTdsResponse::Message(quint8 tokenType, int number, quint8 severity, const QString& text,
                           const QString& procedure) {
    TTdsWriter body;
    body.Long(number);
    body.Byte(1);  // state
    body.Byte(severity);
    body.USVarChar(text);
    body.BVarChar(FServerName);
    body.BVarChar(procedure);
    body.Long(1);  // line number
    TTdsWriter token;
    token.Byte(tokenType);
    token.UShort(static_cast<quint16>(std::min<qsizetype>(body.Size(), 0xFFFF)));
    token.Bytes(body.Data());
    Send(token);
}

void TTdsResponse::ColumnMetadata(const std::vector<TTdsColumn>& columns) {
    TTdsWriter token;
    token.Byte(Token::ColumnMetadata);
    token.UShort(static_cast<quint16>(columns.size()));
    for (const TTdsColumn& column : columns) {
        token.ULong(0);  // user type
        token.UShort(ColumnFlags);
        column.Type.Write(token);
        token.BVarChar(column.Name);
    }
    Send(token);
}

void TTdsResponse::Row(const std::vector<TTdsColumn>& columns, const std::vector<QVariant>& values) {
    TTdsWriter token;
    token.Byte(Token::Row);
    for (size_t i = 0; i < columns.size(); ++i)
        columns[i].Type.WriteValue(token, values[i]);
    Send(token);
}

void TTdsResponse::ReturnStatus(qint32 status) {
    TTdsWriter token;
    token.Byte(Token::ReturnStatus);
    token.Long(status);
    Send(token);
}

void TTdsResponse::ReturnValue(quint16 ordinal, const QString& name, const TTdsType& type,
                               const QVariant& value) {
    TTdsWriter token;
    token.Byte(Token::ReturnValue);
    token.UShort(ordinal);
    token.BVarChar(name);
    token.Byte(OutputParameter);
    token.ULong(0);  // user type
    token.UShort(ColumnFlags);
    type.Write(token);
    type.WriteValue(token, value);
    Send(token);
}

void TTdsResponse::Done(TTdsDoneToken kind, quint16 status, quint64 rowCount) {
    TTdsWriter token;
    token.Byte(static_cast<quint8>(kind));
    token.UShort(status);
    token.UShort(0);  // current command
    token.ULongLong(rowCount);
    Send(token);
}
