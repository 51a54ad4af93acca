#include "tests/search/SearchTestSite.h"

TSearchConnection::TSearchConnection(TSiteEnvironment environment, const QString& database)
    : FConfigInfo(std::move(environment)) {
    FDatabase.SetQvConfigInfo(&FConfigInfo);
    FDatabase.SetProgramName(database);
}

std::unique_ptr<TQvMSQuery> TSearchConnection::SearchQuery(const QString& statement) {
    auto query = std::make_unique<TQvMSQuery>();
    query->SetConnection(&FDatabase);
    query->SetSQL({statement, QStringLiteral("WHERE"), QStringLiteral("1 = 2")});
    return query;
}

QStringList TSearchConnection::Column(const QString& sql, const QVariantList& values) {
    return QueryColumn(FDatabase, sql, values);
}

QStringList TSearchConnection::Row(const QString& sql) {
    QStringList row;
    const auto query = OpenQuery(FDatabase, sql);
    for (int field = 0; !query->IsEmpty() && field < query->FieldCount(); ++field)
        row.append(query->Fields(field).AsString());
    return row;
}
