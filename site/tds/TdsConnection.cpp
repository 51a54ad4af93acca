#include "site/tds/TdsConnection.h"

#include "data/QvErrors.h"

#include <QSysInfo>

namespace {

constexpr quint8 LoginErrorSeverity = 14;

QString VersionText(quint32 version) {
    return QStringLiteral("%1.%2").arg(version >> 28).arg((version >> 24) & 0xF);
}

}  // namespace

TTdsConnection::TTdsConnection(int socket, quint16 serverProcessId, const TTdsServerOptions& options,
                               const TTdsLoginCheck& login, TTdsCounters& counters)
    : FOptions(options),
      FLogin(login),
      FCounters(counters),
      FTransport(socket, serverProcessId),
      FResponse(FTransport, QSysInfo::machineHostName()),
      FSession(options.DatabaseFolder, FResponse, counters, Tracer()) {}

std::function<void(const QString&)> TTdsConnection::Tracer() {
    if (!FOptions.TraceRequests)
        return {};
    return [this](const QString& line) { FOptions.Log(FClient + QStringLiteral(": ") + line); };
}

void TTdsConnection::Run(bool full) {
    try {
        // Until the login the client may send only what a login needs, and not for long.
        FTransport.SetLargestMessage(TdsLargestLoginMessage);
        FTransport.SetDeadline(
            std::chrono::steady_clock::now() + FOptions.LoginTime,
            QStringLiteral("The client did not log in within %1 ms.").arg(FOptions.LoginTime.count()));
        std::optional<TTdsMessage> message = FTransport.Receive();
        if (message && message->Type == TdsPacket::PreLogin) {
            FTransport.Send(PreLoginResponse());
            FTransport.EndResponse();
            message = FTransport.Receive();
        }
        if (!message)
            return;
        if (message->Type != TdsPacket::Login7)
            throw ETdsProtocolError(
                QStringLiteral("The client did not log in (message type %1).").arg(message->Type));
        if (!Login(ParseLogin7(message->Data), full))
            return;
        FTransport.SetLargestMessage(TdsLargestMessage);
        FTransport.SetDeadline(std::nullopt);
        while ((message = FTransport.Receive()))
            Dispatch(*message);
        FSession.End();
        FOptions.Log(FClient + QStringLiteral(" disconnected"));
    } catch (const std::exception& error) {
        FSession.End();
        FOptions.Log((FClient.isEmpty() ? QStringLiteral("a client") : FClient) +
                     QStringLiteral(": connection ended: ") + ErrorMessage(error));
    }
}

bool TTdsConnection::Login(const TTdsLogin& login, bool full) {
    FClient = QStringLiteral("%1 on %2 (%3)").arg(login.UserName, login.HostName, login.AppName);
    if (full) {
        RefuseLogin(
            17809,
            QStringLiteral("Could not connect because the maximum number of '%1' user connections has "
                           "already been reached. The connection has been closed.")
                .arg(FOptions.MaxConnections),
            QStringLiteral("too many connections"));
        return false;
    }
    if (login.TdsVersion < TdsVersion::V7_2) {
        RefuseLogin(18456,
                    QStringLiteral("Login failed: this server speaks TDS 7.2 to 7.4, the client TDS %1.")
                        .arg(VersionText(login.TdsVersion)),
                    QStringLiteral("old TDS version"));
        return false;
    }
    if (login.IntegratedSecurity) {
        RefuseLogin(
            18452,
            QStringLiteral("Login failed. The login is from an untrusted domain and cannot be used with "
                           "Integrated authentication."),
            QStringLiteral("integrated security"));
        return false;
    }
    if (!FLogin.Accepts(login.UserName, login.Password)) {
        RefuseLogin(18456, QStringLiteral("Login failed for user '%1'.").arg(login.UserName),
                    QStringLiteral("wrong login name or password"));
        return false;
    }
    const QString database = login.Database.isEmpty() ? FOptions.DefaultDatabase : login.Database;
    try {
        FSession.Use(database);
    } catch (const EDatabaseError& error) {
        FResponse.Error(
            4060, 11,
            QStringLiteral("Cannot open database \"%1\" requested by the login. The login failed.")
                .arg(database));
        RefuseLogin(18456, QStringLiteral("Login failed for user '%1'.").arg(login.UserName),
                    error.Message());
        return false;
    }
    const int packetSize = std::clamp<int>(static_cast<int>(login.PacketSize), 512, 32767);
    FResponse.LanguageChanged(QStringLiteral("us_english"));
    FResponse.CollationChanged();
    FResponse.LoginAck(std::min<quint32>(login.TdsVersion, TdsVersion::V7_4));
    if (login.HasFeatureExtension)
        FResponse.FeatureExtensionAck();
    FResponse.PacketSizeChanged(packetSize, 4096);
    FResponse.Done(TTdsDoneToken::Done, TdsDone::Final);
    FResponse.End();
    FTransport.SetPacketSize(packetSize);
    ++FCounters.Logins;
    FOptions.Log(FClient + QStringLiteral(" logged in to ") + FSession.Database());
    return true;
}

void TTdsConnection::RefuseLogin(int number, const QString& text, const QString& reason) {
    FResponse.Error(number, LoginErrorSeverity, text);
    FResponse.Done(TTdsDoneToken::Done, TdsDone::Error);
    FResponse.End();
    FOptions.Log(FClient + QStringLiteral(": login refused: ") + reason);
}

void TTdsConnection::Dispatch(const TTdsMessage& message) {
    switch (message.Type) {
        case TdsPacket::SqlBatch:
            return FSession.RunBatch(ParseSqlBatch(message.Data));
        case TdsPacket::TransactionManager:
            return FSession.RunTransactionRequest(ParseTransactionRequest(message.Data));
        case TdsPacket::Rpc: {
            std::vector<TTdsCall> calls;
            try {
                calls = ParseRpc(message.Data);
            } catch (const EDatabaseError& error) {
                // A parameter of a type the endpoint does not read: the whole request is refused.
                FResponse.Error(error.NativeError(), 16, error.Message());
                FResponse.Done(TTdsDoneToken::DoneProc, TdsDone::Error);
                return FResponse.End();
            }
            return FSession.RunCalls(calls);
        }
        case TdsPacket::Attention:
            return FSession.Cancelled();
        default:
            throw ETdsProtocolError(
                QStringLiteral("The client sent a message of type %1, which this server does not take.")
                    .arg(message.Type));
    }
}
