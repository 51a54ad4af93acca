#include "data/SqlSession.h"

#include "data/ConnectionString.h"
#include "data/CostMeter.h"
#include "data/QvErrors.h"
#include "data/StatementTrace.h"
#include "data/embedded/SqliteSession.h"
#include "data/odbc/OdbcSession.h"

#include <QDir>

bool TBufferedResult::Next() {
    if (FRow + 1 >= FRows.size())
        return false;
    ++FRow;
    return true;
}

std::unique_ptr<ISqlResult> TSqlSession::Execute(const QString& sql, TParams& params) {
    const TCostScope cost(TCost::Statements);
    TraceStatement(sql);
    return DoExecute(sql, params);
}

std::unique_ptr<ISqlResult> TSqlSession::Execute(const QString& sql) {
    TParams none;
    return Execute(sql, none);
}

std::unique_ptr<TSqlSession> OpenSqlSession(const QString& connectionString, const TSessionOptions& options) {
    const TConnectionString parts(connectionString);
    if (parts.Value(QStringLiteral("Provider")).compare(u"SQLite", Qt::CaseInsensitive) != 0)
        return OpenOdbcSession(connectionString, options);

    const QString dataSource = parts.Value(QStringLiteral("Data Source"));
    const QString database = parts.Value(QStringLiteral("Initial Catalog"));
    if (dataSource.isEmpty() || database.isEmpty())
        throw EDatabaseError(
            QStringLiteral("The embedded connection string needs a Data Source and an Initial Catalog."));
    const QString folder = QDir::isAbsolutePath(dataSource) || options.BaseFolder.isEmpty()
                               ? dataSource
                               : QDir(options.BaseFolder).filePath(dataSource);
    return OpenEmbeddedSession(QDir::cleanPath(folder), database);
}
