#pragma once
// An HTTP server and an SMTP server on 127.0.0.1, each just enough to take one report and
// keep what it was sent. They answer from the event loop of the thread that made them.

#include <QByteArray>
#include <QHash>
#include <QStringList>
#include <QTcpServer>

class QTcpSocket;

class THttpReceiver {
public:
    // Answers every request with this status.
    explicit THttpReceiver(int status = 200);
    quint16 Port() const { return FServer.serverPort(); }
    // Each request whole: its head and its body.
    QList<QByteArray> Requests;

private:
    void Read(QTcpSocket* socket);

    QTcpServer FServer;
    QHash<QTcpSocket*, QByteArray> FReceived;
    int FStatus;
};

class TSmtpReceiver {
public:
    TSmtpReceiver();
    quint16 Port() const { return FServer.serverPort(); }
    // The commands of the client, one per line, without the mail's text.
    QStringList Commands;
    // The mail's text as it came after DATA, up to the line with the dot.
    QByteArray Mail;

private:
    void Read(QTcpSocket* socket);

    QTcpServer FServer;
    QHash<QTcpSocket*, QByteArray> FReceived;
    bool FInData = false;
};
