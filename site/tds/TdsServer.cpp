#include "site/tds/TdsServer.h"

#include "site/tds/TdsConnection.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sodium.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

TTdsLoginCheck::TTdsLoginCheck(QString loginName, const QString& password)
    : FLoginName(std::move(loginName)), FKey(crypto_generichash_KEYBYTES, Qt::Uninitialized) {
    if (sodium_init() < 0)
        throw EQvError(QStringLiteral("The crypto library cannot start."));
    randombytes_buf(FKey.data(), static_cast<size_t>(FKey.size()));
    FHash = Hash(password);
}

QByteArray TTdsLoginCheck::Hash(const QString& password) const {
    const QByteArray text = password.toUtf8();
    QByteArray hash(crypto_generichash_BYTES, Qt::Uninitialized);
    crypto_generichash(
        reinterpret_cast<unsigned char*>(hash.data()), static_cast<size_t>(hash.size()),
        reinterpret_cast<const unsigned char*>(text.constData()), static_cast<size_t>(text.size()),
        reinterpret_cast<const unsigned char*>(FKey.constData()), static_cast<size_t>(FKey.size()));
    return hash;
}

bool TTdsLoginCheck::Accepts(const QString& loginName, const QString& password) const {
    const QByteArray hash = Hash(password);
    const bool passwordMatches =
        sodium_memcmp(hash.constData(), FHash.constData(), static_cast<size_t>(hash.size())) == 0;
    return passwordMatches && loginName.compare(FLoginName, Qt::CaseInsensitive) == 0;
}

TTdsServer::TTdsServer(TTdsServerOptions options, TTdsLoginCheck login)
    : FOptions(std::move(options)), FLogin(std::move(login)) {
    const auto fail = [this](const QString& what) {
        throw EQvError(QStringLiteral("Cannot %1 %2:%3: %4")
                           .arg(what, FOptions.ListenAddress)
                           .arg(FOptions.Port)
                           .arg(QString::fromLocal8Bit(std::strerror(errno))));
    };
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(FOptions.Port);
    if (::inet_pton(AF_INET, FOptions.ListenAddress.toLatin1().constData(), &address.sin_addr) != 1) {
        errno = EINVAL;
        fail(QStringLiteral("listen on"));
    }
    FListener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int yes = 1;
    ::setsockopt(FListener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    if (FListener < 0 || ::bind(FListener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(FListener, SOMAXCONN) != 0)
        fail(QStringLiteral("listen on"));
    socklen_t length = sizeof address;
    ::getsockname(FListener, reinterpret_cast<sockaddr*>(&address), &length);
    FPort = ntohs(address.sin_port);
    if (::pipe2(FWake, O_CLOEXEC | O_NONBLOCK) != 0)
        fail(QStringLiteral("prepare to serve on"));
}

TTdsServer::~TTdsServer() {
    EndClients();
    for (const int fd : {FListener, FWake[0], FWake[1]}) {
        if (fd >= 0)
            ::close(fd);
    }
}

void TTdsServer::Stop() {
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(FWake[1], &byte, 1);
}

void TTdsServer::Run() {
    pollfd waiting[2] = {{FListener, POLLIN, 0}, {FWake[0], POLLIN, 0}};
    for (;;) {
        if (::poll(waiting, 2, 1000) < 0 && errno != EINTR)
            break;
        if (waiting[1].revents & POLLIN)
            break;
        if (waiting[0].revents & POLLIN)
            Accept();
        JoinFinishedClients();
    }
    EndClients();
}

void TTdsServer::EndClients() {
    for (TClient& client : FClients) {
        ::shutdown(client.Socket, SHUT_RDWR);
        client.Thread.join();
        ::close(client.Socket);
    }
    FClients.clear();
}

void TTdsServer::Accept() {
    const int socket = ::accept4(FListener, nullptr, nullptr, SOCK_CLOEXEC);
    if (socket < 0)
        return;
    const int yes = 1;
    ::setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
    TClient& client = FClients.emplace_back();
    client.Socket = socket;
    const quint16 processId = FNextProcessId++;
    client.Thread = std::thread([this, &client, processId] {
        TTdsConnection(client.Socket, processId, FOptions, FLogin, FCounters).Run();
        client.Finished = true;
    });
}

void TTdsServer::JoinFinishedClients() {
    for (auto client = FClients.begin(); client != FClients.end();) {
        if (!client->Finished) {
            ++client;
            continue;
        }
        client->Thread.join();
        ::close(client->Socket);
        client = FClients.erase(client);
    }
}
