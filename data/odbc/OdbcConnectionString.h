#pragma once
// Connection strings for the SQL Server backend. The site configuration holds
// ADO/OLE DB style strings (Provider=SQLOLEDB.1;Data Source=...;Initial Catalog=...);
// the ODBC driver manager needs ODBC keywords for the site's ODBC driver.

#include <QString>

// The driver that ADO/OLE DB strings are translated for unless the site names another.
inline const QString DefaultOdbcDriver = QStringLiteral("FreeTDS");

struct TOdbcConnectionString {
    QString Text;                 // what the driver manager gets; holds the password
    QString Server;               // for messages: host[,port] or host\instance, or the DSN
    QString Database;             // empty when the string names none
    int LoginTimeoutSeconds = 0;  // the string's Connect Timeout; 0 when it gives none
    bool IntegratedSecurity = false;
};

// Translates an ADO/OLE DB string to the ODBC keywords of driver; a string with Driver= or
// DSN= passes through unchanged. Fails with EDatabaseError for a provider that is not SQL
// Server's, a string without a server, or a value that the driver cannot be given.
TOdbcConnectionString ToOdbcConnectionString(const QString& connectionString,
                                             const QString& driver = DefaultOdbcDriver);
