#include "recordtypes/ReadOnlyQuery.h"

#include "data/QvSQLDatabase.h"

std::unique_ptr<TQvMSQuery> OpenReadOnly(TQvSQLDatabase& connection, const QString& sql,
                                         const QVariantList& values) {
    auto query = std::make_unique<TQvMSQuery>();
    query->SetConnection(&connection);
    query->SetRecordLocksMake(false);
    query->SetSQLText(sql);
    for (int i = 0; i < std::min(static_cast<int>(values.size()), query->Params().Count()); ++i)
        query->Params()[i].Value = values[i];
    query->Open();
    return query;
}
