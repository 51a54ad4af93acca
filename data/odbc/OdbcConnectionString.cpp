#include "data/odbc/OdbcConnectionString.h"

#include "data/ConnectionString.h"
#include "data/QvErrors.h"

#include <QStringList>

#include <initializer_list>

namespace {

// The newest protocol FreeTDS speaks; servers from 2008 on accept it.
const QString TdsVersion = QStringLiteral("7.4");

// The value of the first of these keywords that the string gives.
QString FirstValue(const TConnectionString& parts, std::initializer_list<const char*> names) {
    for (const char* name : names) {
        const QString value = parts.Value(QLatin1String(name));
        if (!value.isEmpty())
            return value;
    }
    return {};
}

bool IsOneOf(const QString& value, std::initializer_list<const char*> words) {
    for (const char* word : words) {
        if (value.compare(QLatin1String(word), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

bool IsSqlServerProvider(const QString& provider) {
    for (const char* prefix : {"SQLOLEDB", "SQLNCLI", "MSOLEDBSQL"}) {
        if (provider.startsWith(QLatin1String(prefix), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

bool IsFreeTds(const QString& driver) {
    return driver.contains(u"FreeTDS", Qt::CaseInsensitive) ||
           driver.contains(u"libtdsodbc", Qt::CaseInsensitive);
}

bool AsksForIntegratedSecurity(const TConnectionString& parts) {
    return IsOneOf(FirstValue(parts, {"Integrated Security", "Trusted_Connection"}), {"SSPI", "true", "yes"});
}

// A value that could be misread (separators, braces, blanks at its ends) goes in braces. ODBC
// doubles a "}" inside them; FreeTDS reads a braced value literally up to the first "};".
QString OdbcValue(const QString& keyword, const QString& value, bool freeTds) {
    const bool plain = !value.contains(u';') && !value.startsWith(u'{') && value == value.trimmed() &&
                       (freeTds || !value.contains(u'}'));
    if (plain)
        return value;
    if (!freeTds)
        return u'{' + QString(value).replace(QStringLiteral("}"), QStringLiteral("}}")) + u'}';
    if (value.contains(QStringLiteral("};")))
        throw EDatabaseError(
            QStringLiteral("The value of %1 in the connection string holds \"};\", which the FreeTDS "
                           "driver cannot read; change it or name another ODBC driver for the site.")
                .arg(keyword));
    return u'{' + value + u'}';
}

int TimeoutSeconds(const TConnectionString& parts) {
    bool ok = false;
    const int seconds = FirstValue(parts, {"Connect Timeout", "Connection Timeout"}).toInt(&ok);
    return ok && seconds > 0 ? seconds : 0;
}

// A Data Source of SQL Server's form: [tcp:]host[\instance][,port].
struct TServerAddress {
    QString Host, Instance, Port;
};

TServerAddress ParseDataSource(QString text) {
    if (text.startsWith(QLatin1String("tcp:"), Qt::CaseInsensitive))
        text.remove(0, 4);
    TServerAddress address;
    const qsizetype comma = text.indexOf(u',');
    if (comma >= 0) {
        address.Port = text.mid(comma + 1).trimmed();
        text.truncate(comma);
    }
    const qsizetype backslash = text.indexOf(u'\\');
    if (backslash >= 0) {
        address.Instance = text.mid(backslash + 1).trimmed();
        text.truncate(backslash);
    }
    address.Host = text.trimmed();
    // Windows names for "this computer"
    if (address.Host == u"." || address.Host.compare(u"(local)", Qt::CaseInsensitive) == 0)
        address.Host = QStringLiteral("localhost");
    return address;
}

TOdbcConnectionString PassedThrough(const QString& connectionString, const TConnectionString& parts) {
    QString server = FirstValue(parts, {"Server", "Servername", "Address", "Addr"});
    const QString port = FirstValue(parts, {"Port"});
    if (!server.isEmpty() && !port.isEmpty())
        server += u',' + port;
    if (server.isEmpty())
        server = FirstValue(parts, {"DSN"});
    return {connectionString, server, FirstValue(parts, {"Database"}), 0, AsksForIntegratedSecurity(parts)};
}

}  // namespace

TOdbcConnectionString ToOdbcConnectionString(const QString& connectionString, const QString& driver) {
    const TConnectionString parts(connectionString);
    if (parts.Has(QStringLiteral("Driver")) || parts.Has(QStringLiteral("DSN")))
        return PassedThrough(connectionString, parts);

    const QString provider = FirstValue(parts, {"Provider"});
    if (!provider.isEmpty() && !IsSqlServerProvider(provider))
        throw EDatabaseError(
            QStringLiteral("The provider '%1' is not supported; the connection string must name "
                           "a SQL Server provider or an ODBC driver.")
                .arg(provider));
    const QString dataSource =
        FirstValue(parts, {"Data Source", "Server", "Address", "Addr", "Network Address"});
    if (dataSource.isEmpty())
        throw EDatabaseError(QStringLiteral("The connection string names no server (Data Source)."));
    const TServerAddress address = ParseDataSource(dataSource);
    const QString database = FirstValue(parts, {"Initial Catalog", "Database"});
    const bool freeTds = IsFreeTds(driver);
    const bool integratedSecurity = AsksForIntegratedSecurity(parts);

    QStringList items = {QStringLiteral("Driver={") + driver + u'}'};
    const auto add = [&items, freeTds](const char* keyword, const QString& value) {
        if (!value.isEmpty())
            items.append(QLatin1String(keyword) + u'=' + OdbcValue(QLatin1String(keyword), value, freeTds));
    };
    // An explicit port wins over the instance, as with SQL Server's own clients.
    QString server = address.Port.isEmpty() && !address.Instance.isEmpty()
                         ? address.Host + u'\\' + address.Instance
                         : address.Host;
    if (!freeTds && !address.Port.isEmpty())
        server += u',' + address.Port;
    add("Server", server);
    if (freeTds)
        add("Port", address.Port);
    add("Database", database);
    if (integratedSecurity) {
        add("Trusted_Connection", QStringLiteral("Yes"));
    } else {
        add("UID", FirstValue(parts, {"User ID", "UID", "User"}));
        add("PWD", FirstValue(parts, {"Password", "PWD"}));
    }
    add("APP", FirstValue(parts, {"Application Name", "APP"}));
    add("WSID", FirstValue(parts, {"Workstation ID", "WSID"}));
    if (IsOneOf(FirstValue(parts, {"Encrypt", "Use Encryption for Data"}),
                {"true", "yes", "mandatory", "strict"}))
        freeTds ? add("Encryption", QStringLiteral("require")) : add("Encrypt", QStringLiteral("yes"));
    if (freeTds)
        add("TDS_Version", TdsVersion);
    return {items.join(u';'), dataSource, database, TimeoutSeconds(parts), integratedSecurity};
}
