#include "data/odbc/OdbcSession.h"

#include "data/QvErrors.h"
#include "data/odbc/OdbcConnectionString.h"
#include "data/odbc/OdbcErrors.h"
#include "data/odbc/OdbcResult.h"
#include "data/odbc/OdbcStatement.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <atomic>

namespace {

constexpr int DefaultLoginTimeoutSeconds = 15;
// Room for a string output parameter whose size nobody gave; Qt declares a longer
// buffer as a long (text) type, which a procedure's output parameter cannot be.
constexpr int DefaultOutputLength = 127;

// A uniquely named Qt connection over the QODBC driver, removed again with this object.
class TQtConnection {
public:
    TQtConnection() : FName(QStringLiteral("zud-odbc-%1").arg(++FCount)) {
        FDatabase = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), FName);
    }
    ~TQtConnection() {
        FDatabase.close();
        FDatabase = QSqlDatabase();
        QSqlDatabase::removeDatabase(FName);
    }
    TQtConnection(const TQtConnection&) = delete;
    TQtConnection& operator=(const TQtConnection&) = delete;

    QSqlDatabase& Database() { return FDatabase; }

private:
    static inline std::atomic<quint64> FCount = 0;
    QString FName;
    QSqlDatabase FDatabase;
};

QVariant NullOf(TFieldType type) {
    switch (type) {
        case TFieldType::Integer:
            return QVariant(QMetaType::fromType<int>());
        case TFieldType::LargeInt:
            return QVariant(QMetaType::fromType<qlonglong>());
        case TFieldType::Float:
            return QVariant(QMetaType::fromType<double>());
        case TFieldType::Boolean:
            return QVariant(QMetaType::fromType<bool>());
        case TFieldType::DateTime:
            return QVariant(QMetaType::fromType<QDateTime>());
        case TFieldType::Blob:
            return QVariant(QMetaType::fromType<QByteArray>());
        default:
            // SQL Server converts a character NULL to any other type
            return QVariant(QMetaType::fromType<QString>());
    }
}

// The value that an output parameter is bound with. Qt writes numbers straight into
// it and takes its length as the size of a string's buffer; like Qt's own examples it
// is not NULL, so that the driver's answer is not read as NULL.
QVariant OutputBuffer(const TParam& param) {
    TFieldType type = param.DataType;
    if (type == TFieldType::Unknown)
        type = param.Direction == TParamDirection::Result ? TFieldType::Integer : TFieldType::String;
    const int size = param.Size > 0 ? param.Size : DefaultOutputLength;
    switch (type) {
        case TFieldType::Integer:
            return 0;
        case TFieldType::LargeInt:
            return qlonglong(0);
        case TFieldType::Float:
            return 0.0;
        case TFieldType::Boolean:
            return false;
        case TFieldType::DateTime:
            return QDateTime(QDate(1900, 1, 1), QTime(0, 0));
        case TFieldType::Blob:
            return QByteArray(size, '\0');
        default:
            return QString(size, u' ');
    }
}

void BindParam(QSqlQuery& query, int position, const TParam& param) {
    const QVariant input = param.IsNull() ? NullOf(param.DataType) : param.Value;
    switch (param.Direction) {
        case TParamDirection::Input:
            query.bindValue(position, input, QSql::In);
            break;
        case TParamDirection::InputOutput:
            query.bindValue(position, input, QSql::InOut);
            break;
        case TParamDirection::Output:
        case TParamDirection::Result:
            query.bindValue(position, OutputBuffer(param), QSql::Out);
            break;
    }
}

class TOdbcSession final : public TSqlSession {
public:
    TOdbcSession(const QString& connectionString, const TSessionOptions& options) {
        const TOdbcConnectionString target = ToOdbcConnectionString(connectionString);
        QSqlDatabase& database = FConnection.Database();
        if (!database.isValid())
            throw EDatabaseError(QStringLiteral("The ODBC driver of Qt (QODBC) is not installed."));
        const int timeout =
            options.LoginTimeoutSeconds > 0 ? options.LoginTimeoutSeconds : DefaultLoginTimeoutSeconds;
        // FreeTDS has none of its own: a server that accepts and never answers would hang the connect.
        database.setConnectOptions(QStringLiteral("SQL_ATTR_LOGIN_TIMEOUT=%1").arg(timeout));
        database.setDatabaseName(target.Text);
        if (!database.open()) {
            const QString context = target.Database.isEmpty()
                                        ? QStringLiteral("Cannot connect to server '%1'.").arg(target.Server)
                                        : QStringLiteral("Cannot connect to database '%1' on server '%2'.")
                                              .arg(target.Database, target.Server);
            throw DatabaseError(context, database.lastError());
        }
        FDatabaseName = target.Database.isEmpty() ? ServerDatabaseName() : target.Database;
    }

    ~TOdbcSession() override {
        // A connection cannot be closed in the middle of a transaction.
        if (FInTransaction)
            FConnection.Database().rollback();
    }

    QString CurrentDatabase() const override { return FDatabaseName; }

    void StartTransaction() override {
        if (FInTransaction)
            throw EDatabaseError(QStringLiteral("A transaction is already active."));
        if (!FConnection.Database().transaction())
            throw DatabaseError(QStringLiteral("Cannot start a transaction."),
                                FConnection.Database().lastError());
        FInTransaction = true;
    }

    void Commit() override {
        EndTransaction(&QSqlDatabase::commit, QStringLiteral("Cannot commit the transaction."));
    }

    void Rollback() override {
        EndTransaction(&QSqlDatabase::rollback, QStringLiteral("Cannot roll back the transaction."));
    }

    bool InTransaction() const override { return FInTransaction; }

protected:
    std::unique_ptr<ISqlResult> DoExecute(const QString& sql, TParams& params) override {
        const TOdbcStatement statement = ToOdbcStatement(sql);
        std::vector<TParam*> bound;
        for (const QString& name : statement.ParamNames)
            bound.push_back(&params.ParamByName(name));

        auto query = std::make_unique<QSqlQuery>(FConnection.Database());
        query->setForwardOnly(true);
        // Without parameters the text goes as a plain batch, in the session's own scope (#temp tables stay).
        const bool executed =
            bound.empty() ? query->exec(statement.Sql) : Prepared(*query, statement.Sql, bound);
        if (!executed)
            throw StatementError(*query);
        if (statement.SingleSelect)
            return StreamedResult(std::move(query));

        std::unique_ptr<ISqlResult> result = CollectedResult(*query);
        for (int position = 0; position < int(bound.size()); ++position) {
            if (bound[position]->IsOutput())
                bound[position]->Value = query->boundValue(position);
        }
        return result;
    }

private:
    static bool Prepared(QSqlQuery& query, const QString& sql, const std::vector<TParam*>& bound) {
        if (!query.prepare(sql))
            return false;
        for (int position = 0; position < int(bound.size()); ++position)
            BindParam(query, position, *bound[position]);
        return query.exec();
    }

    QString ServerDatabaseName() {
        TParams none;
        std::unique_ptr<ISqlResult> result = DoExecute(QStringLiteral("SELECT DB_NAME()"), none);
        return result->Next() ? result->Value(0).toString() : QString();
    }

    void EndTransaction(bool (QSqlDatabase::*end)(), const QString& failure) {
        if (!FInTransaction)
            throw EDatabaseError(QStringLiteral("No transaction is active."));
        // A failed end leaves the transaction open, for the caller to roll back.
        if (!(FConnection.Database().*end)())
            throw DatabaseError(failure, FConnection.Database().lastError());
        FInTransaction = false;
    }

    TQtConnection FConnection;
    QString FDatabaseName;
    bool FInTransaction = false;
};

}  // namespace

std::unique_ptr<TSqlSession> OpenOdbcSession(const QString& connectionString,
                                             const TSessionOptions& options) {
    return std::make_unique<TOdbcSession>(connectionString, options);
}
