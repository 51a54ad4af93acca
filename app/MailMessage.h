#pragma once
// A mail with a text and attached files, written out as a MIME message (CRLF lines) for a
// mail server or the workstation's sendmail program.

#include <QByteArray>
#include <QDateTime>
#include <QStringList>

#include <vector>

struct TMailAttachment {
    QString FileName;  // the name the recipient sees
    QByteArray ContentType;
    QByteArray Data;
};

struct TMailMessage {
    QString From;
    QStringList To;
    QString Subject;
    QString Text;
    std::vector<TMailAttachment> Attachments;
    QDateTime Date = QDateTime::currentDateTime();

    // Header values lose line breaks, so that no text of the settings adds header lines.
    QByteArray Compose() const;
};

// A file to attach: its name without the folder and its contents; empty data when unreadable.
TMailAttachment FileAttachment(const QString& path, const QByteArray& contentType);
