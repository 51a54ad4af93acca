#include "data/odbc/OdbcErrors.h"

#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlResult>
#include <QStringList>

#include <sql.h>
#include <sqlext.h>

namespace {

// The statement handle behind a QODBC query, or null.
SQLHANDLE StatementHandle(const QSqlQuery& query) {
    const QVariant handle = query.result() ? query.result()->handle() : QVariant();
    if (handle.metaType() != QMetaType::fromType<SQLHANDLE>())
        return nullptr;
    return *static_cast<const SQLHANDLE*>(handle.constData());
}

struct TDiagnostics {
    QStringList Messages;
    int NativeError = 0;
};

TDiagnostics ReadDiagnostics(SQLHANDLE statement) {
    TDiagnostics diagnostics;
    if (!statement)
        return diagnostics;
    SQLWCHAR state[SQL_SQLSTATE_SIZE + 1];
    SQLWCHAR text[4096];
    for (SQLSMALLINT record = 1;; ++record) {
        SQLINTEGER nativeError = 0;
        SQLSMALLINT length = 0;
        const SQLRETURN result = SQLGetDiagRecW(SQL_HANDLE_STMT, statement, record, state, &nativeError, text,
                                                SQLSMALLINT(std::size(text)), &length);
        if (!SQL_SUCCEEDED(result))
            break;
        const QString message = WithoutDriverPrefixes(QString::fromUtf16(
            reinterpret_cast<const char16_t*>(text), std::min<qsizetype>(length, std::size(text) - 1)));
        if (!message.isEmpty() && !diagnostics.Messages.contains(message))
            diagnostics.Messages.append(message);
        if (diagnostics.NativeError == 0)
            diagnostics.NativeError = nativeError;
    }
    return diagnostics;
}

}  // namespace

QString WithoutDriverPrefixes(const QString& text) {
    // Two or more bracketed names in a row start each message ([vendor][driver][source]).
    static const QRegularExpression prefixes(QStringLiteral(R"((^|\s+)(\[[^\[\]]*\]){2,})"));
    QString result = text;
    result.replace(prefixes, QStringLiteral("\n"));
    return result.trimmed();
}

EDatabaseError StatementError(const QSqlQuery& query) {
    const TDiagnostics diagnostics = ReadDiagnostics(StatementHandle(query));
    if (diagnostics.Messages.isEmpty())
        return DatabaseError({}, query.lastError());
    return EDatabaseError(diagnostics.Messages.join(u'\n'), diagnostics.NativeError);
}

EDatabaseError DatabaseError(const QString& context, const QSqlError& error) {
    QString message = WithoutDriverPrefixes(error.databaseText());
    if (message.isEmpty())
        message = error.driverText();
    if (!context.isEmpty())
        message = context + u'\n' + message;
    return EDatabaseError(message, error.nativeErrorCode().toInt());
}
