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
    QStringList column;
    const auto query = OpenQuery(FDatabase, sql, values);
    for (query->First(); !query->Eof(); query->Next())
        column.append(query->Fields(0).AsString());
    return column;
}
