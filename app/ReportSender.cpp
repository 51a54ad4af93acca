#include "app/ReportSender.h"

#include "app/MailMessage.h"
#include "data/QvErrors.h"

#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <QUrl>

#include <curl/curl.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>

namespace {

constexpr long ConnectTimeoutSeconds = 20;
constexpr long TransferTimeoutSeconds = 120;
constexpr int ProgramTimeoutMs = 60000;
const QByteArray ReportType = QByteArrayLiteral("text/plain; charset=utf-8");
const QByteArray ScreenshotType = QByteArrayLiteral("image/png");

using TCurl = std::unique_ptr<CURL, decltype(&curl_easy_cleanup)>;
using TCurlList = std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)>;
using TCurlMime = std::unique_ptr<curl_mime, decltype(&curl_mime_free)>;

// Bytes that libcurl reads for an upload.
struct TUploadSource {
    QByteArray Data;
    qsizetype Position = 0;

    static size_t Read(char* buffer, size_t size, size_t count, void* source) {
        auto* upload = static_cast<TUploadSource*>(source);
        const qsizetype length =
            std::min<qsizetype>(static_cast<qsizetype>(size * count), upload->Data.size() - upload->Position);
        std::memcpy(buffer, upload->Data.constData() + upload->Position, static_cast<size_t>(length));
        upload->Position += length;
        return static_cast<size_t>(length);
    }
};

// One transfer with the options every report transfer shares.
class TTransfer {
public:
    explicit TTransfer(const QUrl& url) : FCurl(curl_easy_init(), &curl_easy_cleanup) {
        static std::once_flag initialised;
        std::call_once(initialised, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
        if (!FCurl)
            throw EQvError(QStringLiteral("The report could not be sent: no transfer could be set up."));
        FUrl = url.toString(QUrl::FullyEncoded).toUtf8();
        FShownUrl = url.toDisplayString(QUrl::RemoveUserInfo);
        Set(CURLOPT_URL, FUrl.constData());
        Set(CURLOPT_PROTOCOLS_STR, url.scheme().toLatin1().constData());
        Set(CURLOPT_NOSIGNAL, 1L);
        Set(CURLOPT_CONNECTTIMEOUT, ConnectTimeoutSeconds);
        Set(CURLOPT_TIMEOUT, TransferTimeoutSeconds);
        Set(CURLOPT_SSL_VERIFYPEER, 1L);
        Set(CURLOPT_SSL_VERIFYHOST, 2L);
        Set(CURLOPT_ERRORBUFFER, FError);
    }

    template <typename T>
    void Set(CURLoption option, T value) {
        curl_easy_setopt(FCurl.get(), option, value);
    }
    void SetLogin(const QString& user, const QString& password) {
        if (user.isEmpty())
            return;
        FUser = user.toUtf8();
        FPassword = password.toUtf8();
        Set(CURLOPT_USERNAME, FUser.constData());
        Set(CURLOPT_PASSWORD, FPassword.constData());
    }
    void Upload(TUploadSource& source) {
        Set(CURLOPT_UPLOAD, 1L);
        Set(CURLOPT_READFUNCTION, &TUploadSource::Read);
        Set(CURLOPT_READDATA, &source);
        Set(CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(source.Data.size()));
    }
    CURL* Handle() const { return FCurl.get(); }

    void Perform() {
        const CURLcode result = curl_easy_perform(FCurl.get());
        if (result != CURLE_OK) {
            const QString reason =
                FError[0] ? QString::fromUtf8(FError) : QString::fromUtf8(curl_easy_strerror(result));
            throw EQvError(
                QStringLiteral("The report could not be sent to %1: %2").arg(FShownUrl, reason.trimmed()));
        }
    }

private:
    TCurl FCurl;
    QByteArray FUrl;
    QString FShownUrl;
    QByteArray FUser;
    QByteArray FPassword;
    char FError[CURL_ERROR_SIZE] = {};
};

QUrl UploadUrl(const TErrorReportSettings& settings, const QString& scheme) {
    QUrl url(settings.Url.trimmed());
    if (url.scheme().isEmpty() || url.host().isEmpty())
        url = QUrl(scheme + QStringLiteral("://") + settings.Url.trimmed());
    if (!url.isValid() || url.host().isEmpty())
        throw EQvError(QStringLiteral("The report upload address '%1' of ErrorReporting.ini is not valid.")
                           .arg(url.toDisplayString(QUrl::RemoveUserInfo)));
    url.setScheme(scheme);
    url.setPort(settings.WebPort);
    return url;
}

void SendByHttp(const TErrorReportSettings& settings, const TReportFiles& files, const QString& scheme) {
    TTransfer transfer(UploadUrl(settings, scheme));
    // Basic authentication would show the password to anyone on the way: only HTTPS may use it.
    transfer.Set(CURLOPT_HTTPAUTH, scheme == u"https" ? CURLAUTH_ANY : CURLAUTH_ANYSAFE);
    transfer.SetLogin(settings.WebUser, settings.WebPassword);
    transfer.Set(CURLOPT_FAILONERROR, 1L);
    TCurlMime form(curl_mime_init(transfer.Handle()), &curl_mime_free);
    const auto addFile = [&form](const char* name, const QString& path, const QByteArray& type) {
        curl_mimepart* part = curl_mime_addpart(form.get());
        curl_mime_name(part, name);
        curl_mime_filedata(part, QFile::encodeName(path).constData());
        curl_mime_filename(part, QFileInfo(path).fileName().toUtf8().constData());
        curl_mime_type(part, type.constData());
    };
    addFile("report", files.Report, ReportType);
    if (!files.Screenshot.isEmpty())
        addFile("screenshot", files.Screenshot, ScreenshotType);
    transfer.Set(CURLOPT_MIMEPOST, form.get());
    // The files go at once, without asking the server first.
    TCurlList headers(curl_slist_append(nullptr, "Expect:"), &curl_slist_free_all);
    transfer.Set(CURLOPT_HTTPHEADER, headers.get());
    transfer.Perform();
}

void SendByFtp(const TErrorReportSettings& settings, const TReportFiles& files) {
    for (const QString& path : {files.Report, files.Screenshot}) {
        if (path.isEmpty())
            continue;
        QUrl url = UploadUrl(settings, QStringLiteral("ftp"));
        QString folder = url.path();
        if (!folder.endsWith(u'/'))
            folder += u'/';
        url.setPath(folder + QFileInfo(path).fileName());
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            throw EQvError(
                QStringLiteral("The report file %1 cannot be read: %2").arg(path, file.errorString()));
        TUploadSource source{file.readAll()};
        TTransfer transfer(url);
        transfer.Set(CURLOPT_USE_SSL, settings.WebPassword.isEmpty() ? CURLUSESSL_TRY : CURLUSESSL_ALL);
        transfer.SetLogin(settings.WebUser, settings.WebPassword);
        transfer.Upload(source);
        transfer.Perform();
    }
}

TMailMessage ReportMail(const TErrorReportSettings& settings, const TReportFiles& files) {
    TMailMessage mail{settings.SmtpFrom, settings.Recipients, settings.Subject, settings.Message, {}};
    mail.Attachments.push_back(FileAttachment(files.Report, ReportType));
    if (!files.Screenshot.isEmpty())
        mail.Attachments.push_back(FileAttachment(files.Screenshot, ScreenshotType));
    return mail;
}

void SendBySmtp(const TErrorReportSettings& settings, const TReportFiles& files) {
    // Port 465 speaks TLS from the start; any other upgrades the connection when it can.
    QUrl url;
    url.setScheme(settings.SmtpPort == 465 ? QStringLiteral("smtps") : QStringLiteral("smtp"));
    url.setHost(settings.SmtpHost);
    url.setPort(settings.SmtpPort);
    TTransfer transfer(url);
    transfer.Set(CURLOPT_USE_SSL, settings.SmtpPassword.isEmpty() ? CURLUSESSL_TRY : CURLUSESSL_ALL);
    transfer.SetLogin(settings.SmtpUser, settings.SmtpPassword);
    const QByteArray from = '<' + settings.SmtpFrom.toUtf8() + '>';
    transfer.Set(CURLOPT_MAIL_FROM, from.constData());
    TCurlList recipients(nullptr, &curl_slist_free_all);
    for (const QString& recipient : settings.Recipients)
        recipients.reset(
            curl_slist_append(recipients.release(), ('<' + recipient.toUtf8() + '>').constData()));
    transfer.Set(CURLOPT_MAIL_RCPT, recipients.get());
    TUploadSource source{ReportMail(settings, files).Compose()};
    transfer.Upload(source);
    transfer.Perform();
}

// Runs a program of the workstation with the arguments (no shell in between) and the input.
void RunProgram(const QString& program, const QStringList& arguments, const QByteArray& input = {}) {
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForStarted(ProgramTimeoutMs))
        throw EQvError(QStringLiteral("The report could not be sent: %1 did not start.").arg(program));
    process.write(input);
    process.closeWriteChannel();
    if (!process.waitForFinished(ProgramTimeoutMs)) {
        process.kill();
        process.waitForFinished();
        throw EQvError(
            QStringLiteral("The report could not be sent: %1 did not finish in time.").arg(program));
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        throw EQvError(QStringLiteral("The report could not be sent: %1 failed (%2).")
                           .arg(program, QString::fromLocal8Bit(process.readAllStandardError()).trimmed()));
}

QString FindProgram(const QString& name, const QStringList& moreFolders = {}) {
    QString program = QStandardPaths::findExecutable(name);
    if (program.isEmpty())
        program = QStandardPaths::findExecutable(name, moreFolders);
    if (program.isEmpty())
        throw EQvError(
            QStringLiteral("The report could not be sent: this workstation has no %1 program.").arg(name));
    return program;
}

// The desktop's mail program opens a new mail with the report attached, for the user to send.
void SendByMailClient(const TErrorReportSettings& settings, const TReportFiles& files) {
    QStringList arguments = {QStringLiteral("--utf8"), QStringLiteral("--subject"), settings.Subject,
                             QStringLiteral("--body"), settings.Message};
    for (const QString& path : {files.Report, files.Screenshot}) {
        if (!path.isEmpty())
            arguments << QStringLiteral("--attach") << path;
    }
    // The addresses come last; one that would read as an option is refused.
    for (const QString& recipient : settings.Recipients) {
        if (recipient.startsWith(u'-'))
            throw EQvError(
                QStringLiteral("The address '%1' of ErrorReporting.ini is not valid.").arg(recipient));
        arguments << recipient;
    }
    RunProgram(FindProgram(QStringLiteral("xdg-email")), arguments);
}

// The workstation's mail server takes the mail from its sendmail program.
void SendByMailServer(const TErrorReportSettings& settings, const TReportFiles& files) {
    QStringList arguments = {QStringLiteral("-t"), QStringLiteral("-i")};
    if (!settings.SmtpFrom.isEmpty())
        arguments << QStringLiteral("-f") + settings.SmtpFrom;
    RunProgram(
        FindProgram(QStringLiteral("sendmail"), {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/lib")}),
        arguments, ReportMail(settings, files).Compose());
}

}  // namespace

void SendErrorReport(const TErrorReportSettings& settings, const TReportFiles& files) {
    switch (settings.Method) {
        case TReportMethod::None:
            return;
        case TReportMethod::MailClient:
            return SendByMailClient(settings, files);
        case TReportMethod::MailServer:
            return SendByMailServer(settings, files);
        case TReportMethod::Smtp:
            return SendBySmtp(settings, files);
        case TReportMethod::Http:
            return SendByHttp(settings, files, QStringLiteral("http"));
        case TReportMethod::Https:
            return SendByHttp(settings, files, QStringLiteral("https"));
        case TReportMethod::Ftp:
            return SendByFtp(settings, files);
    }
}

void RunWhileResponsive(const std::function<void()>& work) {
    std::exception_ptr failure;
    std::unique_ptr<QThread> worker(QThread::create([&work, &failure] {
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
    }));
    QEventLoop loop;
    QObject::connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit);
    worker->start();
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    worker->wait();
    if (failure)
        std::rethrow_exception(failure);
}
