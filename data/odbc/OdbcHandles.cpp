#include "data/odbc/OdbcHandles.h"

#include <QRegularExpression>
#include <QStringList>

static_assert(sizeof(SQLWCHAR) == sizeof(char16_t), "ODBC's wide characters must be UTF-16");

TOdbcHandle::TOdbcHandle(SQLSMALLINT type, SQLHANDLE parent) : FType(type) {
    if (!SQL_SUCCEEDED(SQLAllocHandle(type, parent, &FHandle)))
        throw EDatabaseError(QStringLiteral("The ODBC driver manager cannot allocate a handle."));
}

TOdbcHandle::~TOdbcHandle() {
    if (FHandle != SQL_NULL_HANDLE)
        SQLFreeHandle(FType, FHandle);
}

SQLHENV OdbcEnvironment() {
    struct TEnvironment {
        TEnvironment() {
            SQLSetEnvAttr(Handle.Get(), SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
        }
        TOdbcHandle Handle{SQL_HANDLE_ENV, SQL_NULL_HANDLE};
    };
    static const TEnvironment environment;
    return environment.Handle.Get();
}

EDatabaseError OdbcError(const TOdbcHandle& handle, const QString& context) {
    QStringList messages;
    int nativeError = 0;
    SQLWCHAR state[SQL_SQLSTATE_SIZE + 1];
    SQLWCHAR text[4096];
    for (SQLSMALLINT record = 1;; ++record) {
        SQLINTEGER native = 0;
        SQLSMALLINT length = 0;
        if (!SQL_SUCCEEDED(SQLGetDiagRecW(handle.Type(), handle.Get(), record, state, &native, text,
                                          SQLSMALLINT(std::size(text)), &length)))
            break;
        const QString message = WithoutDriverPrefixes(
            FromWideText(text, std::min<qsizetype>(length, qsizetype(std::size(text)) - 1)));
        if (!message.isEmpty() && !messages.contains(message))
            messages.append(message);
        if (nativeError == 0)
            nativeError = native;
    }
    if (messages.isEmpty())
        messages.append(QStringLiteral("The ODBC driver reported an error without a message."));
    if (!context.isEmpty())
        messages.prepend(context);
    return EDatabaseError(messages.join(u'\n'), nativeError);
}

void CheckOdbc(SQLRETURN result, const TOdbcHandle& handle, const QString& context) {
    if (!SQL_SUCCEEDED(result))
        throw OdbcError(handle, context);
}

QString WithoutDriverPrefixes(const QString& text) {
    // Two or more bracketed names in a row start each message ([vendor][driver][source]).
    static const QRegularExpression prefixes(QStringLiteral(R"((^|\s+)(\[[^\[\]]*\]){2,})"));
    QString result = text;
    result.replace(prefixes, QStringLiteral("\n"));
    return result.trimmed();
}

const SQLWCHAR* WideText(const QString& text) {
    return reinterpret_cast<const SQLWCHAR*>(text.utf16());
}

QString FromWideText(const SQLWCHAR* text, qsizetype length) {
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(text), length);
}
