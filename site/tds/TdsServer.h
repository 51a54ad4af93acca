#pragma once
// The endpoint's listening socket and its clients, one thread each.

#include "site/tds/TdsSession.h"

#include <QString>

#include <chrono>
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
    bool TraceRequests = false;  // log every request (texts with their literals masked, types, never values)
    // Clients served at once; those beyond are told so at their login and closed.
    int MaxConnections = 100;
    // How long a client may take from its connection to the end of its login.
    std::chrono::milliseconds LoginTime = std::chrono::seconds(5);
};

// The limits of a client that has not logged in: what pre-login and a login need. A login's
// texts hold 128 characters each at most.
constexpr qsizetype TdsLargestLoginMessage = 16 * 1024;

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

    // false when the process has no file descriptor or thread left for the connection.
    bool Accept();
    void JoinFinishedClients();
    void EndClients();
    // Tells Run that a client has finished (from the client's thread).
    void Wake(char reason);

    TTdsServerOptions FOptions;
    TTdsLoginCheck FLogin;
    int FListener = -1;
    int FWake[2] = {-1, -1};
    quint16 FPort = 0;
    TTdsCounters FCounters;
    std::list<TClient> FClients;
    quint16 FNextProcessId = 51;
};
