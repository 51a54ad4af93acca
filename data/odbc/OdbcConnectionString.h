#pragma once
// Connection strings for the SQL Server backend. The site configuration holds
// ADO/OLE DB style strings (Provider=SQLOLEDB.1;Data Source=...;Initial Catalog=...);
// the ODBC driver manager needs ODBC keywords for the FreeTDS driver.

#include <QString>

struct TOdbcConnectionString {
    QString Text;      // what the driver manager gets; holds the password
    QString Server;    // for messages: host[,port] or host\instance, or the DSN
    QString Database;  // empty when the string names none
};

// Translates an ADO/OLE DB string to ODBC keywords; a string with Driver= or DSN=
// passes through unchanged. Fails with EDatabaseError for a provider that is not
// SQL Server's or a string without a server.
TOdbcConnectionString ToOdbcConnectionString(const QString& connectionString);
