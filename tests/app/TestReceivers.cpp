#include "TestReceivers.h"

#include <QTcpSocket>

#include <cctype>

namespace {

const QByteArray EndOfHead = QByteArrayLiteral("\r\n\r\n");
const QByteArray EndOfMail = QByteArrayLiteral("\r\n.\r\n");

}  // namespace

THttpReceiver::THttpReceiver(int status) : FStatus(status) {
    FServer.listen(QHostAddress::LocalHost);
    QObject::connect(&FServer, &QTcpServer::newConnection, [this] {
        while (QTcpSocket* socket = FServer.nextPendingConnection())
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { Read(socket); });
    });
}

void THttpReceiver::Read(QTcpSocket* socket) {
    QByteArray& received = FReceived[socket];
    received += socket->readAll();
    // Not HTTP (a TLS handshake, say): the connection is closed at once.
    if (!received.isEmpty() && !std::isupper(static_cast<unsigned char>(received[0]))) {
        socket->abort();
        return;
    }
    const qsizetype headEnd = received.indexOf(EndOfHead);
    if (headEnd < 0)
        return;
    qsizetype length = 0;
    for (const QByteArray& line : received.left(headEnd).split('\n')) {
        if (line.toLower().startsWith("content-length:"))
            length = line.mid(15).trimmed().toLongLong();
    }
    if (received.size() < headEnd + EndOfHead.size() + length)
        return;
    Requests.append(received);
    received.clear();
    socket->write(QByteArrayLiteral("HTTP/1.1 %1 Status\r\nContent-Length: 0\r\nConnection: close\r\n\r\n")
                      .replace("%1", QByteArray::number(FStatus)));
    socket->disconnectFromHost();
}

TSmtpReceiver::TSmtpReceiver() {
    FServer.listen(QHostAddress::LocalHost);
    QObject::connect(&FServer, &QTcpServer::newConnection, [this] {
        while (QTcpSocket* socket = FServer.nextPendingConnection()) {
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { Read(socket); });
            socket->write("220 localhost ESMTP test\r\n");
        }
    });
}

void TSmtpReceiver::Read(QTcpSocket* socket) {
    QByteArray& received = FReceived[socket];
    received += socket->readAll();
    for (;;) {
        if (FInData) {
            const qsizetype end = received.indexOf(EndOfMail);
            if (end < 0)
                return;
            Mail = received.left(end + 2);
            received.remove(0, end + EndOfMail.size());
            FInData = false;
            socket->write("250 OK queued\r\n");
            continue;
        }
        const qsizetype end = received.indexOf("\r\n");
        if (end < 0)
            return;
        const QString command = QString::fromUtf8(received.left(end));
        received.remove(0, end + 2);
        Commands.append(command);
        const QString verb = command.section(u' ', 0, 0).toUpper();
        if (verb == u"EHLO" || verb == u"HELO") {
            socket->write("250-localhost\r\n250 8BITMIME\r\n");
        } else if (verb == u"DATA") {
            FInData = true;
            socket->write("354 End data with <CR><LF>.<CR><LF>\r\n");
        } else if (verb == u"QUIT") {
            socket->write("221 Bye\r\n");
            socket->disconnectFromHost();
            return;
        } else if (verb == u"MAIL" || verb == u"RCPT" || verb == u"RSET" || verb == u"NOOP") {
            socket->write("250 OK\r\n");
        } else {
            socket->write("502 Command not implemented\r\n");
        }
    }
}
