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

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>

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

namespace {

// What the wake pipe carries.
constexpr char StopRequest = 's';
constexpr char ClientFinished = 'f';

// Clients beyond the maximum that are still told why at their login; any more are closed at once.
constexpr int RefusalSlots = 16;
// How long accepting pauses when the process has no file descriptor left.
constexpr int BackOffMs = 250;
// How long a client may leave a response unread before it is dropped.
constexpr timeval SendTimeout{30, 0};

// line with every control character written as \xNN (a backslash as \\), so that text from a
// client can neither start a line of its own nor hide what follows.
QString Escaped(const QString& line) {
    QString escaped;
    escaped.reserve(line.size());
    for (const QChar character : line) {
        const char16_t code = character.unicode();
        if (code == u'\\')
            escaped += QStringLiteral("\\\\");
        else if (code < 0x20 || (code >= 0x7F && code < 0xA0) || code == 0x2028 || code == 0x2029)
            escaped += QStringLiteral("\\x%1").arg(code, 2, 16, QLatin1Char('0'));
        else
            escaped += character;
    }
    return escaped;
}

}  // namespace

TTdsServer::TTdsServer(TTdsServerOptions options, TTdsLoginCheck login)
    : FOptions(std::move(options)), FLogin(std::move(login)) {
    if (FOptions.Log)
        FOptions.Log = [log = std::move(FOptions.Log)](const QString& line) { log(Escaped(line)); };
    else
        FOptions.Log = [](const QString&) {};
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
    Wake(StopRequest);
}

void TTdsServer::Wake(char reason) {
    [[maybe_unused]] const ssize_t written = ::write(FWake[1], &reason, 1);
}

void TTdsServer::Run() {
    bool accepting = true;
    bool exhausted = false;
    for (;;) {
        pollfd waiting[2] = {{FWake[0], POLLIN, 0}, {FListener, POLLIN, 0}};
        // Out of file descriptors the listener stays readable: it waits until a client has
        // gone or a pause has passed, so that the loop does not spin.
        if (::poll(waiting, accepting ? 2 : 1, accepting ? -1 : BackOffMs) < 0 && errno != EINTR)
            break;
        char reasons[64];
        bool stop = false;
        for (ssize_t got; (got = ::read(FWake[0], reasons, sizeof reasons)) > 0;)
            stop = stop || std::find(reasons, reasons + got, StopRequest) != reasons + got;
        if (stop)
            break;
        JoinFinishedClients();
        accepting = true;
        if (waiting[1].revents & POLLIN) {
            accepting = Accept();
            if (!accepting && !exhausted)
                FOptions.Log(QStringLiteral("out of file descriptors or threads: new connections wait"));
            exhausted = !accepting;
        }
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

bool TTdsServer::Accept() {
    const int socket = ::accept4(FListener, nullptr, nullptr, SOCK_CLOEXEC);
    if (socket < 0)
        return errno != EMFILE && errno != ENFILE && errno != ENOBUFS && errno != ENOMEM;
    const auto active = std::count_if(FClients.begin(), FClients.end(),
                                      [](const TClient& client) { return !client.Finished; });
    if (active >= FOptions.MaxConnections + RefusalSlots) {
        ::close(socket);
        return true;
    }
    const bool full = active >= FOptions.MaxConnections;
    const int yes = 1;
    ::setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
    ::setsockopt(socket, SOL_SOCKET, SO_SNDTIMEO, &SendTimeout, sizeof SendTimeout);
    TClient& client = FClients.emplace_back();
    client.Socket = socket;
    const quint16 processId = FNextProcessId++;
    try {
        client.Thread = std::thread([this, &client, processId, full] {
            TTdsConnection(client.Socket, processId, FOptions, FLogin, FCounters).Run(full);
            // The client learns at once that it is done with; the socket closes when the thread is joined.
            ::shutdown(client.Socket, SHUT_RDWR);
            client.Finished = true;
            Wake(ClientFinished);
        });
    } catch (const std::system_error&) {
        // The system gives no more threads: like a lack of file descriptors, accepting pauses.
        ::close(socket);
        FClients.pop_back();
        return false;
    }
    return true;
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
