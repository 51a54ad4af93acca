// Reports sent as ErrorReporting.ini says: the settings and their defaults, an upload to an
// HTTP receiver and a mail to an SMTP receiver on 127.0.0.1, and the desktop's mail tools
// (stand-in programs on the PATH that keep what they were given).

#include "TestReceivers.h"

#include "app/MailMessage.h"
#include "app/ReportSender.h"
#include "data/IniFile.h"
#include "data/QvErrors.h"
#include "tests/support/QtPrinters.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(ReportSettingsTest, TheMethodChoosesTheKeysAndTheirDefaults) {
    const struct {
        const char* Ini;
        TReportMethod Method;
        int Port;  // SMTPPort for mail, WebPort for uploads
        bool CanSend;
    } cases[] = {
        {"", TReportMethod::Http, 80, false},  // the file alone names no address
        {"Method=0\nURL=http://x", TReportMethod::None, 80, false},
        {"Method=4\nURL=reports.example", TReportMethod::Http, 80, true},
        {"Method=5\nURL=reports.example", TReportMethod::Https, 443, true},
        {"Method=6\nURL=reports.example\nWebPort=2121", TReportMethod::Ftp, 2121, true},
        {"Method=3\nEmailDestAddress=a@x\nSMTPHost=mail", TReportMethod::Smtp, 25, true},
        {"Method=3\nEmailDestAddress=a@x", TReportMethod::Smtp, 25, false},  // no host
        {"Method=2\nEmailDestAddress=a@x\nSMTPPort=587", TReportMethod::MailServer, 587, true},
        {"Method=1", TReportMethod::MailClient, 25, false},  // no recipient
        {"Method=9\nURL=http://x", TReportMethod::None, 80, false},
    };
    for (const auto& testCase : cases) {
        const TErrorReportSettings settings = ErrorReportSettingsFromIni(
            TIniFile::FromText(QStringLiteral("[ErrorReporting]\n") + QLatin1String(testCase.Ini)),
            QStringLiteral("zudaruvu"));
        EXPECT_EQ(settings.Method, testCase.Method) << testCase.Ini;
        EXPECT_EQ(settings.IsMail() ? settings.SmtpPort : settings.WebPort, testCase.Port) << testCase.Ini;
        EXPECT_EQ(settings.CanSend(), testCase.CanSend) << testCase.Ini;
    }

    const TErrorReportSettings mail = ErrorReportSettingsFromIni(
        TIniFile::FromText(QStringLiteral("[ErrorReporting]\nMethod=3\nEmailDestAddress= a@x ; b@y,c@z;\n"
                                          "SMTPPassword=Secret9\n")),
        QStringLiteral("zudaruvu"));
    EXPECT_EQ(mail.Recipients, QStringList({"a@x", "b@y", "c@z"}));
    EXPECT_EQ(mail.Subject, QStringLiteral("Technical support from: zudaruvu"));
    EXPECT_EQ(
        mail.Message,
        QStringLiteral("An untrapped exception occured, see attached log and screenshot for more details."));
    EXPECT_EQ(mail.Secrets(), QStringList(QStringLiteral("Secret9")));
}

class ReportSendingTest : public ::testing::Test {
protected:
    void SetUp() override {
        FFiles.Report = Write(QStringLiteral("zudaruvu_2024-05-02_10-15-00.log"), FReportText);
        FFiles.Screenshot = Write(QStringLiteral("zudaruvu_2024-05-02_10-15-00.png"), FScreenshot);
    }

    QString Write(const QString& name, const QByteArray& contents) {
        QFile file(FFolder.filePath(name));
        file.open(QIODevice::WriteOnly);
        file.write(contents);
        return file.fileName();
    }

    // Sends as the application does: on a worker thread while this one serves the receivers.
    void Send(const TErrorReportSettings& settings) {
        RunWhileResponsive([&] { SendErrorReport(settings, FFiles); });
    }

    // Puts stand-ins of the mail tools first on the PATH for as long as the test runs.
    void InstallMailTools() {
        const QString script =
            QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$0.arguments\"\ncat > \"$0.input\"\n");
        for (const char* tool : {"xdg-email", "sendmail"}) {
            const QString path = Write(QLatin1String(tool), script.toUtf8());
            QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        FSavedPath = qgetenv("PATH");
        qputenv("PATH", QFile::encodeName(FFolder.path()) + ':' + FSavedPath);
    }
    void TearDown() override {
        if (!FSavedPath.isNull())
            qputenv("PATH", FSavedPath);
    }
    QByteArray Kept(const QString& name) const {
        QFile file(FFolder.filePath(name));
        file.open(QIODevice::ReadOnly);
        return file.readAll();
    }

    QTemporaryDir FFolder;
    const QByteArray FReportText =
        QByteArrayLiteral("Error report\n\n.Exception:\n  Message: out of paper\n");
    const QByteArray FScreenshot = QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(3000, '\x7f');
    TReportFiles FFiles;
    QByteArray FSavedPath;
};

TEST_F(ReportSendingTest, AnHttpUploadCarriesTheReportAndTheScreenshot) {
    THttpReceiver receiver;
    TErrorReportSettings settings;
    settings.Method = TReportMethod::Http;
    settings.Url = QStringLiteral("127.0.0.1/reports/");
    settings.WebPort = receiver.Port();
    Send(settings);

    ASSERT_EQ(receiver.Requests.size(), 1);
    const QByteArray& request = receiver.Requests[0];
    EXPECT_TRUE(request.startsWith("POST /reports/ HTTP/1.1\r\n")) << request.left(80).toStdString();
    EXPECT_TRUE(request.contains("name=\"report\"; filename=\"zudaruvu_2024-05-02_10-15-00.log\""));
    EXPECT_TRUE(request.contains(FReportText));
    EXPECT_TRUE(request.contains("name=\"screenshot\"; filename=\"zudaruvu_2024-05-02_10-15-00.png\""));
    EXPECT_TRUE(request.contains(FScreenshot));

    // Without the screenshot only the report goes.
    FFiles.Screenshot.clear();
    Send(settings);
    ASSERT_EQ(receiver.Requests.size(), 2);
    EXPECT_FALSE(receiver.Requests[1].contains("name=\"screenshot\""));
}

TEST_F(ReportSendingTest, AFailedUploadSaysWhy) {
    THttpReceiver refusing(500);
    TErrorReportSettings settings;
    settings.Method = TReportMethod::Http;
    settings.Url = QStringLiteral("http://127.0.0.1/reports");
    settings.WebPort = refusing.Port();
    try {
        Send(settings);
        FAIL() << "a refused upload is no success";
    } catch (const EQvError& error) {
        EXPECT_TRUE(error.Message().contains(QStringLiteral("500"))) << error.Message().toStdString();
        EXPECT_TRUE(
            error.Message().contains(QStringLiteral("http://127.0.0.1:%1/reports").arg(refusing.Port())));
    }
    // HTTPS asks for a certificate that a plain server cannot show.
    settings.Method = TReportMethod::Https;
    EXPECT_THROW(Send(settings), EQvError);
}

TEST_F(ReportSendingTest, AMailToAnSmtpServerCarriesTheReportAttached) {
    TSmtpReceiver receiver;
    TErrorReportSettings settings;
    settings.Method = TReportMethod::Smtp;
    settings.Recipients = {QStringLiteral("support@records.example"),
                           QStringLiteral("admin@records.example")};
    settings.SmtpFrom = QStringLiteral("zudaruvu@station.example");
    settings.SmtpHost = QStringLiteral("127.0.0.1");
    settings.SmtpPort = receiver.Port();
    settings.Subject = QStringLiteral("Technical support from: zudaruvu");
    settings.Message = QStringLiteral("An untrapped exception occured.");
    Send(settings);

    EXPECT_TRUE(receiver.Commands.contains(QStringLiteral("MAIL FROM:<zudaruvu@station.example>")));
    EXPECT_TRUE(receiver.Commands.contains(QStringLiteral("RCPT TO:<support@records.example>")));
    EXPECT_TRUE(receiver.Commands.contains(QStringLiteral("RCPT TO:<admin@records.example>")));
    const QByteArray& mail = receiver.Mail;
    EXPECT_TRUE(mail.contains("Subject: Technical support from: zudaruvu\r\n"));
    EXPECT_TRUE(mail.contains("To: support@records.example, admin@records.example\r\n"));
    EXPECT_TRUE(mail.contains("\r\n\r\nAn untrapped exception occured.\r\n"));
    // The attachment: its part's head, an empty line, base64 lines up to the next boundary.
    const QRegularExpression attachment(
        QStringLiteral("filename=\"zudaruvu_2024-05-02_10-15-00.log\"\r\n\r\n([A-Za-z0-9+/=\r\n]+)\r\n--"));
    const QRegularExpressionMatch found = attachment.match(QString::fromLatin1(mail));
    ASSERT_TRUE(found.hasMatch()) << mail.toStdString();
    EXPECT_EQ(QByteArray::fromBase64(found.captured(1).toLatin1()), FReportText);
}

TEST_F(ReportSendingTest, AnSmtpPasswordIsNeverSentWithoutEncryption) {
    TSmtpReceiver receiver;  // offers no STARTTLS
    TErrorReportSettings settings;
    settings.Method = TReportMethod::Smtp;
    settings.Recipients = {QStringLiteral("support@records.example")};
    settings.SmtpHost = QStringLiteral("127.0.0.1");
    settings.SmtpPort = receiver.Port();
    settings.SmtpUser = QStringLiteral("station");
    settings.SmtpPassword = QStringLiteral("Secret9");
    EXPECT_THROW(Send(settings), EQvError);
    for (const QString& command : receiver.Commands)
        EXPECT_FALSE(command.startsWith(QStringLiteral("AUTH"))) << command.toStdString();
    EXPECT_TRUE(receiver.Mail.isEmpty());
}

TEST_F(ReportSendingTest, TheDesktopsMailToolsGetTheReport) {
    InstallMailTools();
    TErrorReportSettings settings;
    settings.Recipients = {QStringLiteral("support@records.example"),
                           QStringLiteral("admin@records.example")};
    settings.SmtpFrom = QStringLiteral("zudaruvu@station.example");
    settings.Subject = QStringLiteral("Technical support from: zudaruvu");
    settings.Message = QStringLiteral("See the report.");

    settings.Method = TReportMethod::MailClient;
    Send(settings);
    EXPECT_EQ(QString::fromUtf8(Kept(QStringLiteral("xdg-email.arguments"))).split(u'\n', Qt::SkipEmptyParts),
              QStringList({"--utf8", "--subject", settings.Subject, "--body", settings.Message, "--attach",
                           FFiles.Report, "--attach", FFiles.Screenshot, "support@records.example",
                           "admin@records.example"}));

    settings.Method = TReportMethod::MailServer;
    Send(settings);
    EXPECT_EQ(QString::fromUtf8(Kept(QStringLiteral("sendmail.arguments"))).split(u'\n', Qt::SkipEmptyParts),
              QStringList({"-t", "-i", "-fzudaruvu@station.example"}));
    const QByteArray mail = Kept(QStringLiteral("sendmail.input"));
    EXPECT_TRUE(mail.contains("To: support@records.example, admin@records.example\r\n"));
    EXPECT_TRUE(mail.contains("filename=\"zudaruvu_2024-05-02_10-15-00.png\""));

    // An address that would read as an option goes nowhere.
    settings.Method = TReportMethod::MailClient;
    settings.Recipients = {QStringLiteral("--attach=/etc/passwd")};
    EXPECT_THROW(Send(settings), EQvError);
}

TEST(MailMessageTest, HeaderTextsCannotAddHeaderLines) {
    TMailMessage mail;
    mail.From = QStringLiteral("a@x");
    mail.To = {QStringLiteral("b@y\r\nBcc: everyone@z")};
    mail.Subject = QStringLiteral("Fehler in \u00dcbersicht\r\nX-Injected: 1");
    mail.Text = QStringLiteral("Text");
    const QByteArray composed = mail.Compose();
    EXPECT_FALSE(composed.contains("\r\nBcc:"));
    EXPECT_FALSE(composed.contains("\r\nX-Injected:"));
    EXPECT_TRUE(composed.contains("Subject: =?UTF-8?B?")) << "a non-ASCII subject is encoded";
}

}  // namespace
