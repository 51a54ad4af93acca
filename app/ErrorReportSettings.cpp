#include "app/ErrorReportSettings.h"

#include "data/IniFile.h"
#include "data/QuorvaneCfg.h"

#include <QDir>
#include <QRegularExpression>

namespace {

const QString Section = QStringLiteral("ErrorReporting");
const QString FileName = QStringLiteral("ErrorReporting.ini");
const QString DefaultMessage =
    QStringLiteral("An untrapped exception occured, see attached log and screenshot for more details.");

int DefaultWebPort(TReportMethod method) {
    switch (method) {
        case TReportMethod::Https:
            return 443;
        case TReportMethod::Ftp:
            return 21;
        default:
            return 80;
    }
}

}  // namespace

bool TErrorReportSettings::IsMail() const {
    return Method == TReportMethod::MailClient || Method == TReportMethod::MailServer ||
           Method == TReportMethod::Smtp;
}

bool TErrorReportSettings::IsUpload() const {
    return Method == TReportMethod::Http || Method == TReportMethod::Https || Method == TReportMethod::Ftp;
}

bool TErrorReportSettings::CanSend() const {
    if (Method == TReportMethod::Smtp)
        return !Recipients.isEmpty() && !SmtpHost.isEmpty();
    if (IsMail())
        return !Recipients.isEmpty();
    return IsUpload() && !Url.isEmpty();
}

QStringList TErrorReportSettings::Secrets() const {
    QStringList secrets;
    for (const QString& secret : {SmtpPassword, WebPassword}) {
        if (!secret.isEmpty())
            secrets.append(secret);
    }
    return secrets;
}

TErrorReportSettings ErrorReportSettingsFromIni(const TIniFile& ini, const QString& programBaseName) {
    TErrorReportSettings settings;
    const int method =
        ini.ReadInteger(Section, QStringLiteral("Method"), static_cast<int>(TReportMethod::Http));
    if (method < static_cast<int>(TReportMethod::None) || method > static_cast<int>(TReportMethod::Ftp))
        return settings;  // no method of this program: nothing is sent
    settings.Method = static_cast<TReportMethod>(method);
    const auto read = [&ini](const char* key, const QString& defaultValue = {}) {
        return ini.ReadString(Section, QLatin1String(key), defaultValue);
    };
    if (settings.IsMail()) {
        settings.Recipients =
            read("EmailDestAddress").split(QRegularExpression(QStringLiteral("[;,]")), Qt::SkipEmptyParts);
        for (QString& recipient : settings.Recipients)
            recipient = recipient.trimmed();
        settings.Recipients.removeAll(QString());
        settings.Subject = read("Subject", QStringLiteral("Technical support from: ") + programBaseName);
        settings.Message = read("Message", DefaultMessage);
        settings.SmtpFrom = read("SMTPFrom");
        settings.SmtpHost = read("SMTPHost");
        settings.SmtpPort = ini.ReadInteger(Section, QStringLiteral("SMTPPort"), 25);
        settings.SmtpUser = read("SMTPUserID");
        settings.SmtpPassword = read("SMTPPassword");
    } else if (settings.IsUpload()) {
        settings.Url = read("URL");
        settings.WebUser = read("WebUser");
        settings.WebPassword = read("WebPassword");
        settings.WebPort =
            ini.ReadInteger(Section, QStringLiteral("WebPort"), DefaultWebPort(settings.Method));
    }
    return settings;
}

TErrorReportSettings ReadErrorReportSettings(const TSiteEnvironment& environment,
                                             const QString& programBaseName) {
    try {
        const QString folder = FindSiteConfigFolder(environment.ProgramFolder, environment);
        const QString file = FindFileIgnoringCase(QDir(folder).filePath(FileName));
        if (!file.isEmpty())
            return ErrorReportSettingsFromIni(TIniFile::Load(file), programBaseName);
    } catch (const std::exception&) {
        // No site or an unreadable file: the report is only saved.
    }
    return {};
}
