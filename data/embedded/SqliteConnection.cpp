#include "data/embedded/SqliteConnection.h"

#include "data/OwnerOnlyFiles.h"
#include "data/QvErrors.h"
#include "data/SqlDateTime.h"
#include "data/embedded/FileTrackingVfs.h"
#include "data/embedded/SqlServerFunctions.h"

#include <QDateTime>
#include <QScopeGuard>

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

namespace {

QString Utf8(const char* text) {
    return text ? QString::fromUtf8(text) : QString();
}

// The latest of the files that belongs to the connection: one of its databases, or a journal
// of one. The thread may have used other connections since.
QString FileOfConnection(sqlite3* db, const QStringList& recent) {
    QStringList own;
    for (int i = 0; const char* schema = sqlite3_db_name(db, i); ++i) {
        if (const char* file = sqlite3_db_filename(db, schema); file && *file)
            own.append(QString::fromUtf8(file));
    }
    for (const QString& path : recent) {
        if (std::any_of(own.begin(), own.end(), [&](const QString& file) { return path.startsWith(file); }))
            return path;
    }
    return {};
}

// The first of the connection's databases that it could open for reading only.
QString ReadOnlyFileOf(sqlite3* db) {
    for (int i = 0; const char* schema = sqlite3_db_name(db, i); ++i) {
        if (sqlite3_db_readonly(db, schema) == 1)
            return QString::fromUtf8(sqlite3_db_filename(db, schema));
    }
    return {};
}

// The file that an error of the disk or of a damaged file concerns: a connection reaches many
// files (its attached databases, their journals); attaching one, that one.
QString FileOfError(sqlite3* db, int code, const QString& attaching) {
    if (!attaching.isEmpty())
        return attaching;
    // Damage shows when a page is read, so the file read last holds it.
    if (code == SQLITE_CORRUPT || code == SQLITE_NOTADB)
        return FileOfConnection(db, TFileTrackingVfs::RecentlyRead());
    const QString failed = FileOfConnection(db, TFileTrackingVfs::RecentlyFailed());
    return failed.isEmpty() && code == SQLITE_READONLY ? ReadOnlyFileOf(db) : failed;
}

// SQLite's message for an error of the disk or of a damaged file, with the file it concerns.
QString WithFile(sqlite3* db, const QString& message, const QString& attaching) {
    const int code = sqlite3_extended_errcode(db) & 0xff;
    if (code != SQLITE_CORRUPT && code != SQLITE_NOTADB && code != SQLITE_FULL && code != SQLITE_IOERR &&
        code != SQLITE_CANTOPEN && code != SQLITE_READONLY)
        return message;
    const QString file = FileOfError(db, code, attaching);
    if (file.isEmpty())
        return message;
    const int systemError = sqlite3_system_errno(db);
    const QString reason =
        systemError == 0 ? QString()
                         : QStringLiteral(" (%1)").arg(QString::fromLocal8Bit(std::strerror(systemError)));
    switch (code) {
        case SQLITE_FULL:
            return QStringLiteral("Cannot write '%1': the disk is full.").arg(file);
        case SQLITE_IOERR:
            return QStringLiteral("Cannot read or write '%1': %2%3.").arg(file, message, reason);
        case SQLITE_READONLY:
            // A journal that cannot be made beside its database, a file or folder without the right to write.
            return QStringLiteral("Cannot write '%1': %2%3.").arg(file, message, reason);
        case SQLITE_CANTOPEN:
            return QStringLiteral("Cannot open '%1': %2.").arg(file, message);
        default:
            return QStringLiteral("The database file '%1' is damaged: %2.").arg(file, message);
    }
}

QVariant IntegerValue(qint64 value, TFieldType type) {
    switch (type) {
        case TFieldType::Boolean:
            return value != 0;
        case TFieldType::DateTime:
            return DayNumberToDateTime(static_cast<double>(value));
        case TFieldType::Integer:
            return static_cast<int>(value);
        case TFieldType::Float:
            return static_cast<double>(value);
        case TFieldType::String:
        case TFieldType::WideString:
            return QString::number(value);
        default:
            return value;
    }
}

QVariant FloatValue(double value, TFieldType type) {
    switch (type) {
        case TFieldType::Boolean:
            return value != 0;
        case TFieldType::DateTime:
            return DayNumberToDateTime(value);
        case TFieldType::Integer:
            return static_cast<int>(std::llround(value));
        case TFieldType::LargeInt:
            return static_cast<qint64>(std::llround(value));
        case TFieldType::String:
        case TFieldType::WideString:
            return QString::number(value, 'g', 15);
        default:
            return value;
    }
}

QVariant TextValue(const QString& value, TFieldType type) {
    switch (type) {
        case TFieldType::Boolean:
            return value == u"1" || value.compare(u"true", Qt::CaseInsensitive) == 0;
        case TFieldType::DateTime: {
            const QDateTime date = QDateTime::fromString(value, Qt::ISODateWithMs);
            return date.isValid() ? QVariant(date) : QVariant(value);
        }
        default:
            return value;
    }
}

// SQL Server's "Incorrect syntax".
constexpr int SyntaxErrorNumber = 102;

// Whether sql holds nothing but blanks, comments and semicolons for db.
bool IsBlankSql(sqlite3* db, QByteArrayView sql) {
    if (sql.trimmed().isEmpty())
        return true;
    sqlite3_stmt* statement = nullptr;
    const int rc = sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &statement, nullptr);
    sqlite3_finalize(statement);
    return rc == SQLITE_OK && !statement;
}

// SQL Server's number for a failure of SQLite, so that callers (and the clients of the site's
// TDS endpoint) can tell the cases apart on either backend; SQLite's own code where none fits.
int SqlServerErrorNumber(int code, const QString& message) {
    switch (code) {
        case SQLITE_CONSTRAINT_UNIQUE:
            return 2601;
        case SQLITE_CONSTRAINT_PRIMARYKEY:
            return 2627;
        case SQLITE_CONSTRAINT_NOTNULL:
            return 515;
        case SQLITE_CONSTRAINT_FOREIGNKEY:
            return 547;
        default:
            break;
    }
    if ((code & 0xFF) == SQLITE_BUSY || (code & 0xFF) == SQLITE_LOCKED)
        return 1222;
    if (code != SQLITE_ERROR)
        return code;
    if (message.startsWith(u"no such table"))
        return 208;
    if (message.startsWith(u"no such column"))
        return 207;
    if (message.contains(u"syntax error"))
        return SyntaxErrorNumber;
    if (message == u"String or binary data would be truncated.")
        return 8152;  // a declared length (qv_fits)
    return code;
}

}  // namespace

TSqliteConnection::TSqliteConnection(const QString& fileName, bool create) {
    // SQLite would make a new file as the umask allows; its journals take the file's mode.
    if (create) {
        const int fd = OpenOwnerOnly(fileName, O_RDWR | O_CREAT);
        if (fd < 0)
            throw EDatabaseError(QStringLiteral("Cannot create the database file '%1': %2")
                                     .arg(fileName, qt_error_string(errno)));
        ::close(fd);
    }
    const int flags = SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0) | SQLITE_OPEN_NOMUTEX;
    if (sqlite3_open_v2(fileName.toUtf8().constData(), &FDb, flags, TFileTrackingVfs::Name()) != SQLITE_OK) {
        const QString message = Utf8(sqlite3_errmsg(FDb));
        const int code = sqlite3_extended_errcode(FDb);
        sqlite3_close_v2(FDb);
        FDb = nullptr;
        throw EDatabaseError(QStringLiteral("Cannot open the database file '%1': %2").arg(fileName, message),
                             code);
    }
    sqlite3_extended_result_codes(FDb, 1);
    sqlite3_busy_timeout(FDb, SqliteBusyTimeoutMs);
    // The site's schema compares text in the SQL Server collation and checks lengths with qv_fits.
    RegisterSqlServerFunctions(FDb);
    FTrace = std::make_unique<TSqliteTrace>(FDb, fileName);
}

TSqliteConnection::~TSqliteConnection() {
    FPrepared->Close();
    sqlite3_close_v2(FDb);
}

sqlite3_stmt* TPreparedStatements::Take(const QByteArray& sql) {
    ++FInUse;
    // Taken out while in use: the same text may run twice at a time.
    return FKept.take(sql);
}

void TPreparedStatements::Give(const QByteArray& sql, sqlite3_stmt* statement) {
    --FInUse;
    if (!statement)
        return;
    if (FClosed || FKept.contains(sql))
        return static_cast<void>(sqlite3_finalize(statement));
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    if (FKept.size() >= Capacity) {
        sqlite3_finalize(*FKept.begin());
        FKept.erase(FKept.begin());
    }
    FKept.insert(sql, statement);
}

void TPreparedStatements::Close() {
    for (sqlite3_stmt* statement : std::as_const(FKept))
        sqlite3_finalize(statement);
    FKept.clear();
    FClosed = true;
}

void TSqliteConnection::Exec(const QString& sql) {
    if (sqlite3_exec(FDb, sql.toUtf8().constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
        Fail();
}

void TSqliteConnection::Attach(const QString& file, const QString& schema) {
    TSqliteStatement attach(*this, QStringLiteral("ATTACH DATABASE ?1 AS ?2"));
    attach.Bind(QVariantList{file, schema});
    FAttaching = file;
    const auto attached = qScopeGuard([this] { FAttaching.clear(); });
    attach.Step();
}

void TSqliteConnection::Fail(const QString& context) const {
    const QString sqliteMessage = Utf8(sqlite3_errmsg(FDb));
    const QString message = WithFile(FDb, sqliteMessage, FAttaching);
    throw EDatabaseError(context.isEmpty() ? message : context + QStringLiteral(": ") + message,
                         SqlServerErrorNumber(sqlite3_extended_errcode(FDb), sqliteMessage));
}

void UseSiteSettings(TSqliteConnection& connection) {
    connection.Exec(QStringLiteral("PRAGMA cache_spill = OFF"));
}

void UseSiteFileSettings(const TSqliteConnection& connection, const QString& schema, const QString& file) {
    const QString journalMode = QStringLiteral("delete");
    TSqliteStatement mode(connection,
                          QStringLiteral("PRAGMA \"%1\".journal_mode = %2").arg(schema, journalMode));
    bool changed = false;
    try {
        changed = mode.Step() && mode.Value(0).toString().compare(journalMode, Qt::CaseInsensitive) == 0;
    } catch (const EDatabaseError&) {
        if ((sqlite3_errcode(connection.Handle()) & 0xff) != SQLITE_BUSY)
            throw;
    }
    if (!changed)
        throw EDatabaseError(
            QStringLiteral(
                "The database file '%1' keeps a write-ahead log, which another program is using; it "
                "can be changed over to a rollback journal only while no other program has it open.")
                .arg(file));
}

TSqliteTransaction::TSqliteTransaction(TSqliteConnection& connection) : FConnection(connection) {
    FConnection.Exec(QStringLiteral("BEGIN IMMEDIATE"));
}

TSqliteTransaction::~TSqliteTransaction() {
    if (FOpen)
        sqlite3_exec(FConnection.Handle(), "ROLLBACK", nullptr, nullptr, nullptr);
}

void TSqliteTransaction::Commit() {
    FConnection.Exec(QStringLiteral("COMMIT"));
    FOpen = false;
}

TSqliteStatement::TSqliteStatement(const TSqliteConnection& connection, const QString& sql)
    : FConnection(connection),
      FPrepared(connection.FPrepared),
      FSql(sql.toUtf8()),
      FStatement(FPrepared->Take(FSql)) {
    if (!FStatement)
        Prepare();
    FPreparations = sqlite3_stmt_status(FStatement, SQLITE_STMTSTATUS_REPREPARE, 0);
    ReadColumns();
}

// SQLite prepares the first statement of a text and reads no further than a NUL: a text that
// makes no statement, or more than one, is refused rather than run in part.
void TSqliteStatement::Prepare() {
    const char* tail = nullptr;
    const int rc = sqlite3_prepare_v3(FConnection.Handle(), FSql.constData(), static_cast<int>(FSql.size()),
                                      SQLITE_PREPARE_PERSISTENT, &FStatement, &tail);
    QString refusal;
    if (rc == SQLITE_OK && FSql.contains('\0'))
        refusal = QStringLiteral("The statement holds a NUL character.");
    else if (rc == SQLITE_OK && !FStatement)
        refusal = QStringLiteral("The text holds no statement.");
    else if (rc == SQLITE_OK &&
             !IsBlankSql(FConnection.Handle(), QByteArrayView(tail, FSql.constData() + FSql.size() - tail)))
        refusal = QStringLiteral("The text holds more than one statement.");
    if (rc == SQLITE_OK && refusal.isEmpty())
        return;
    sqlite3_finalize(std::exchange(FStatement, nullptr));
    FPrepared->Give(FSql, nullptr);
    if (rc != SQLITE_OK)
        FConnection.Fail();
    throw EDatabaseError(refusal, SyntaxErrorNumber);
}

void TSqliteStatement::ReadColumns() {
    FColumns.clear();
    const int count = sqlite3_column_count(FStatement);
    for (int i = 0; i < count; ++i) {
        TColumnInfo column;
        column.Name = Utf8(sqlite3_column_name(FStatement, i));
        column.DataType =
            FieldTypeFromDeclaredType(Utf8(sqlite3_column_decltype(FStatement, i)), &column.Size);
        FColumns.push_back(column);
    }
}

TSqliteStatement::~TSqliteStatement() {
    FPrepared->Give(FSql, FStatement);
}

void TSqliteStatement::Bind(const TParams& params) {
    const int count = sqlite3_bind_parameter_count(FStatement);
    for (int index = 1; index <= count; ++index) {
        const QString name = Utf8(sqlite3_bind_parameter_name(FStatement, index)).mid(1);
        BindValue(index, params.ParamByName(name).Value);
    }
}

void TSqliteStatement::Bind(const QVariantList& values) {
    for (int i = 0; i < values.size(); ++i)
        BindValue(i + 1, values[i]);
}

void TSqliteStatement::BindValue(int index, const QVariant& value) {
    int rc;
    if (value.isNull()) {
        rc = sqlite3_bind_null(FStatement, index);
    } else {
        switch (value.typeId()) {
            case QMetaType::Bool:
            case QMetaType::Int:
            case QMetaType::UInt:
            case QMetaType::LongLong:
            case QMetaType::ULongLong:
            case QMetaType::Short:
            case QMetaType::UShort:
                rc = sqlite3_bind_int64(FStatement, index, value.toLongLong());
                break;
            case QMetaType::Double:
            case QMetaType::Float:
                rc = sqlite3_bind_double(FStatement, index, value.toDouble());
                break;
            case QMetaType::QDateTime:
                rc = sqlite3_bind_double(FStatement, index, DateTimeToDayNumber(value.toDateTime()));
                break;
            case QMetaType::QDate:
                rc = sqlite3_bind_double(FStatement, index, DateTimeToDayNumber(value.toDate().startOfDay()));
                break;
            case QMetaType::QByteArray: {
                const QByteArray bytes = value.toByteArray();
                rc = sqlite3_bind_blob64(FStatement, index, bytes.constData(),
                                         static_cast<sqlite3_uint64>(bytes.size()), SQLITE_TRANSIENT);
                break;
            }
            default: {
                const QByteArray text = value.toString().toUtf8();
                rc = sqlite3_bind_text64(FStatement, index, text.constData(),
                                         static_cast<sqlite3_uint64>(text.size()), SQLITE_TRANSIENT,
                                         SQLITE_UTF8);
            }
        }
    }
    if (rc != SQLITE_OK)
        FConnection.Fail();
}

bool TSqliteStatement::Step() {
    const int rc = sqlite3_step(FStatement);
    // A kept statement is prepared again when another connection has changed the schema since.
    if (const int preparations = sqlite3_stmt_status(FStatement, SQLITE_STMTSTATUS_REPREPARE, 0);
        preparations != FPreparations) {
        FPreparations = preparations;
        ReadColumns();
    }
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    FConnection.Fail();
}

QVariant TSqliteStatement::Value(int column) const {
    const TFieldType type = FColumns.at(column).DataType;
    switch (sqlite3_column_type(FStatement, column)) {
        case SQLITE_NULL:
            return {};
        case SQLITE_INTEGER:
            return IntegerValue(sqlite3_column_int64(FStatement, column), type);
        case SQLITE_FLOAT:
            return FloatValue(sqlite3_column_double(FStatement, column), type);
        case SQLITE_BLOB: {
            const auto* data = static_cast<const char*>(sqlite3_column_blob(FStatement, column));
            return QByteArray(data, sqlite3_column_bytes(FStatement, column));
        }
        default: {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(FStatement, column));
            return TextValue(QString::fromUtf8(text, sqlite3_column_bytes(FStatement, column)), type);
        }
    }
}

bool TSqliteStatement::ReadOnly() const {
    return sqlite3_stmt_readonly(FStatement) != 0;
}

qint64 TSqliteStatement::Changes() const {
    return sqlite3_changes64(FConnection.Handle());
}

qint64 TSqliteStatement::TotalChanges() const {
    return sqlite3_total_changes64(FConnection.Handle());
}

TSqliteResult::TSqliteResult(std::unique_ptr<TSqliteStatement> statement) : FStatement(std::move(statement)) {
    if (FStatement->Columns().empty()) {
        const qint64 before = FStatement->TotalChanges();
        while (FStatement->Step()) {
        }
        FDone = true;
        // Schema statements change no rows; SQLite's own count would still name the last INSERT's.
        FRowsAffected = FStatement->TotalChanges() == before ? 0 : FStatement->Changes();
    }
}
