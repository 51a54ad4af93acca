#pragma once
// The endpoint's listening socket and its clients, one thread each.

#include "site/tds/TdsSession.h"

#include <QString>

#include <functional>
#include <list>
#include <mutex>
#include <thread>

// The one SQL login of the endpoint. The password is kept only as a keyed hash.
class TTdsLoginCheck {
public:
    TTdsLoginCheck(QString loginName, const QString& password);
    const QString& LoginName() const { return FLoginName; }
    // The name compares without regard to case, as SQL Server's default collation does.
    bool Accepts(const QString& loginName, const QString& password) const;

private:
    QByteArray Hash(const QString& password) const;

    QString FLoginName;
    QByteArray FKey;
    QByteArray FHash;
};

struct TTdsServerOptions {
    QString DatabaseFolder;  // the site's db folder
    QString ListenAddress = QStringLiteral("127.0.0.1");
    quint16 Port = 0;                                 // 0: any free port
    QString DefaultDatabase = QStringLiteral("Cfg");  // for a login that names none
    std::function<void(const QString&)> Log;          // one line per event; called from any thread
    bool TraceRequests = false;                       // log every request (texts and types, never values)
};

class TTdsServer {
public:
    // Binds and listens; fails with EQvError naming the address.
    TTdsServer(TTdsServerOptions options, TTdsLoginCheck login);
    ~TTdsServer();
    TTdsServer(const TTdsServer&) = delete;
    TTdsServer& operator=(const TTdsServer&) = delete;

    quint16 Port() const { return FPort; }
    // Serves clients until Stop; then ends every connection and waits for their threads.
    void Run();
    // May be called from a signal handler.
    void Stop();
    const TTdsCounters& Counters() const { return FCounters; }

private:
    struct TClient {
        int Socket;
        std::thread Thread;
        std::atomic<bool> Finished{false};
    };

    void Accept();
    void JoinFinishedClients();
    void EndClients();

    TTdsServerOptions FOptions;
    TTdsLoginCheck FLogin;
    int FListener = -1;
    int FWake[2] = {-1, -1};
    quint16 FPort = 0;
    TTdsCounters FCounters;
    std::list<TClient> FClients;
    quint16 FNextProcessId = 51;
};
