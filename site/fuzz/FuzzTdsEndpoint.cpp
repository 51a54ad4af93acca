// libFuzzer target: what a client sends, through one connection of the site's TDS endpoint:
// the transport's packets, pre-login, LOGIN7, SQL batches, RPC with parameters of every
// type, attentions and transaction requests, answered by the embedded backend.
//
// The first byte of an input tells how the rest goes to the connection:
//   bit 0  log in first (pre-login and a LOGIN7 that the endpoint accepts), so that the
//          rest reaches the requests of a logged-in client;
//   bit 1  the rest is raw bytes as on the wire; otherwise it is messages, each a type byte,
//          a 16-bit little-endian length and that many bytes, which are put into packets.
#include "site/fuzz/FuzzSite.h"
#include "site/tds/TdsConnection.h"
#include "tests/support/TdsClientMessages.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <thread>

namespace {

const QString LoginName = QStringLiteral("fuzz");
const QString Password = QStringLiteral("Fuzz-Pw-1");

QByteArray Framed(QByteArrayView messages) {
    QByteArray wire;
    for (qsizetype at = 0; at + 3 <= messages.size();) {
        const auto type = static_cast<quint8>(messages[at]);
        const qsizetype length = static_cast<quint8>(messages[at + 1]) | static_cast<quint8>(messages[at + 2])
                                                                             << 8;
        const QByteArrayView data = messages.sliced(at + 3, std::min(length, messages.size() - at - 3));
        wire += TdsClient::Packets(type, data, 512);
        at += 3 + data.size();
    }
    return wire;
}

void WriteAll(int socket, const QByteArray& bytes) {
    for (qsizetype sent = 0; sent < bytes.size();) {
        const ssize_t written =
            ::send(socket, bytes.constData() + sent, size_t(bytes.size() - sent), MSG_NOSIGNAL);
        if (written <= 0)
            return;
        sent += written;
    }
}

}  // namespace

// The site is made before the first input, so that no input is charged with its time.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    TFuzzSite::Instance();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    static const TTdsLoginCheck login(LoginName, Password);
    static TTdsServerOptions options = [] {
        TTdsServerOptions fuzzOptions;
        fuzzOptions.DatabaseFolder = TFuzzSite::Instance().DatabaseFolder();
        fuzzOptions.DefaultDatabase = QStringLiteral("MNI");
        fuzzOptions.Log = [](const QString&) {};
        fuzzOptions.TraceRequests = true;
        return fuzzOptions;
    }();
    static TTdsCounters counters;

    const QByteArrayView input(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));
    QByteArray wire;
    if (data[0] & 1) {
        wire += TdsClient::Packet(TdsPacket::PreLogin, TdsClient::PreLogin());
        wire += TdsClient::Packet(TdsPacket::Login7, TdsClient::Login7({LoginName, Password}));
    }
    wire += data[0] & 2 ? input.toByteArray() : Framed(input);

    int sockets[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets) != 0)
        return 0;
    std::thread server([&] {
        TTdsConnection(sockets[0], 51, options, login, counters).Run();
        ::shutdown(sockets[0], SHUT_RDWR);
    });
    std::thread client([&] {
        WriteAll(sockets[1], wire);
        ::shutdown(sockets[1], SHUT_WR);
    });
    char answer[65536];
    while (::recv(sockets[1], answer, sizeof answer, 0) > 0) {
    }
    client.join();
    server.join();
    ::close(sockets[0]);
    ::close(sockets[1]);
    return 0;
}
