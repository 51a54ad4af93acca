#pragma once
// One client of the endpoint from pre-login to disconnect.

#include "site/tds/TdsLogin.h"
#include "site/tds/TdsServer.h"

class TTdsConnection {
public:
    TTdsConnection(int socket, quint16 serverProcessId, const TTdsServerOptions& options,
                   const TTdsLoginCheck& login, TTdsCounters& counters);

    // Answers the client until it leaves; logs what ends the connection, never throws. full:
    // the server has no room for the client, which is told so at its login.
    void Run(bool full = false);

private:
    std::function<void(const QString&)> Tracer();
    bool Login(const TTdsLogin& login, bool full);
    void RefuseLogin(int number, const QString& text, const QString& reason);
    void Dispatch(const TTdsMessage& message);

    const TTdsServerOptions& FOptions;
    const TTdsLoginCheck& FLogin;
    TTdsCounters& FCounters;
    TTdsTransport FTransport;
    TTdsResponse FResponse;
    TTdsSession FSession;
    QString FClient;
};
