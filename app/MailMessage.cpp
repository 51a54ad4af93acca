#include "app/MailMessage.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QUuid>

#include <algorithm>

namespace {

constexpr int Base64LineLength = 76;
const QByteArray Crlf = QByteArrayLiteral("\r\n");

QString OneLine(QString text) {
    return text.replace(u'\r', u' ').replace(u'\n', u' ').trimmed();
}

bool IsPlainAscii(const QString& text) {
    return std::all_of(text.begin(), text.end(),
                       [](QChar c) { return c.unicode() >= 32 && c.unicode() < 127; });
}

// A header value as it stands when it is plain ASCII, else as an RFC 2047 encoded word.
QByteArray HeaderText(const QString& text) {
    const QString line = OneLine(text);
    if (IsPlainAscii(line))
        return line.toLatin1();
    return "=?UTF-8?B?" + line.toUtf8().toBase64() + "?=";
}

QByteArray Base64Lines(const QByteArray& data) {
    const QByteArray encoded = data.toBase64();
    QByteArray lines;
    for (qsizetype i = 0; i < encoded.size(); i += Base64LineLength)
        lines += encoded.mid(i, Base64LineLength) + Crlf;
    return lines;
}

QByteArray WithCrlf(const QString& text) {
    QByteArray lines = text.toUtf8();
    lines.replace("\r\n", "\n").replace('\r', '\n').replace("\n", Crlf);
    return lines.endsWith(Crlf) ? lines : lines + Crlf;
}

QByteArray RfcDate(const QDateTime& date) {
    const int minutes = date.offsetFromUtc() / 60;
    const QString zone = QStringLiteral("%1%2%3")
                             .arg(minutes < 0 ? u'-' : u'+')
                             .arg(qAbs(minutes) / 60, 2, 10, QLatin1Char('0'))
                             .arg(qAbs(minutes) % 60, 2, 10, QLatin1Char('0'));
    return (QLocale::c().toString(date, QStringLiteral("ddd, dd MMM yyyy HH:mm:ss ")) + zone).toLatin1();
}

QByteArray QuotedFileName(const QString& name) {
    QString plain = OneLine(name);
    plain.remove(u'"').remove(u'\\');
    return '"' + HeaderText(plain) + '"';
}

}  // namespace

QByteArray TMailMessage::Compose() const {
    const QByteArray boundary = "=_report_" + QUuid::createUuid().toByteArray(QUuid::Id128);
    QStringList recipients;
    for (const QString& recipient : To)
        recipients.append(OneLine(recipient));

    QByteArray mail;
    mail += "From: " + HeaderText(From) + Crlf;
    mail += "To: " + HeaderText(recipients.join(QStringLiteral(", "))) + Crlf;
    mail += "Subject: " + HeaderText(Subject) + Crlf;
    mail += "Date: " + RfcDate(Date) + Crlf;
    mail += "Message-ID: <" + QUuid::createUuid().toByteArray(QUuid::WithoutBraces) + "@zudaruvu>" + Crlf;
    mail += "MIME-Version: 1.0" + Crlf;
    mail += "Content-Type: multipart/mixed; boundary=\"" + boundary + '"' + Crlf + Crlf;

    mail += "--" + boundary + Crlf;
    mail += "Content-Type: text/plain; charset=utf-8" + Crlf;
    if (IsPlainAscii(QString(Text).remove(u'\r').remove(u'\n'))) {
        mail += "Content-Transfer-Encoding: 7bit" + Crlf + Crlf + WithCrlf(Text);
    } else {
        mail += "Content-Transfer-Encoding: base64" + Crlf + Crlf + Base64Lines(Text.toUtf8());
    }
    for (const TMailAttachment& attachment : Attachments) {
        mail += "--" + boundary + Crlf;
        mail += "Content-Type: " + attachment.ContentType + Crlf;
        mail += "Content-Transfer-Encoding: base64" + Crlf;
        mail +=
            "Content-Disposition: attachment; filename=" + QuotedFileName(attachment.FileName) + Crlf + Crlf;
        mail += Base64Lines(attachment.Data);
    }
    mail += "--" + boundary + "--" + Crlf;
    return mail;
}

TMailAttachment FileAttachment(const QString& path, const QByteArray& contentType) {
    QFile file(path);
    return {QFileInfo(path).fileName(), contentType,
            file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray()};
}
