#pragma once
// Where and how crash reports are sent: the optional file ErrorReporting.ini in the site
// configuration folder, section [ErrorReporting]. Without the file reports are only saved;
// no address is built into the program.

#include "data/SiteConfigSearch.h"

#include <QStringList>

class TIniFile;

enum class TReportMethod {
    None = 0,        // not sent
    MailClient = 1,  // the desktop's mail program, with the report attached
    MailServer = 2,  // the workstation's mail server (its sendmail program)
    Smtp = 3,        // an SMTP server, directly
    Http = 4,        // uploaded by HTTP
    Https = 5,       // uploaded by HTTPS
    Ftp = 6          // uploaded by FTP
};

struct TErrorReportSettings {
    TReportMethod Method = TReportMethod::None;
    QStringList Recipients;  // EmailDestAddress
    QString Subject;
    QString Message;
    QString SmtpFrom;
    QString SmtpHost;
    int SmtpPort = 25;
    QString SmtpUser;
    QString SmtpPassword;
    QString Url;
    QString WebUser;
    QString WebPassword;
    int WebPort = 80;

    bool IsMail() const;
    bool IsUpload() const;
    // Whether the method has the address it needs; a report is sent only then.
    bool CanSend() const;
    // The passwords of the file, which no report, log or message may show.
    QStringList Secrets() const;
};

// The settings of the file; programBaseName goes into the default subject.
TErrorReportSettings ErrorReportSettingsFromIni(const TIniFile& ini, const QString& programBaseName);
// The settings of the site that the program belongs to; no sending when the site or its
// file cannot be found or read.
TErrorReportSettings ReadErrorReportSettings(const TSiteEnvironment& environment,
                                             const QString& programBaseName);
