#pragma once
// What the search tests share: a connection to a database of a generated site, as the search
// frames' datasets use it, and search queries on it.

#include "data/QvConfigInfo.h"
#include "data/QvMSAccess.h"
#include "data/QvSQLDatabase.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/SiteFixture.h"

#include <memory>

// The persons' columns that the tests show, as a frame's statement reads them.
inline const QString PersonSearchStatement =
    QStringLiteral("SELECT MNI.ECSOID, MNI.LNAME, MNI.FNAME, MNI.DOB FROM MNI");

class TSearchConnection {
public:
    TSearchConnection(TSiteEnvironment environment, const QString& database);

    TQvSQLDatabase& Database() { return FDatabase; }
    // A query of statement, a line "WHERE" and a placeholder that opens no rows.
    std::unique_ptr<TQvMSQuery> SearchQuery(const QString& statement = PersonSearchStatement);
    // The first column of every row of a statement.
    QStringList Column(const QString& sql, const QVariantList& values = {});

private:
    TQvConfigInfo FConfigInfo;
    TQvSQLDatabase FDatabase;
};
