#pragma once
// Access levels of the records system's users: one short code per person, suite, module
// and section ("FA" full access; "XX" none). The caching helper asks the database once
// per question for the whole run.

#include <QHash>
#include <QString>

class TQvSQLDatabase;

class TUserAccessHelper {
public:
    // The connections stay the caller's.
    TUserAccessHelper(TQvSQLDatabase& empMastConnection, TQvSQLDatabase& userAccessConnection);
    virtual ~TUserAccessHelper() = default;
    TUserAccessHelper(const TUserAccessHelper&) = delete;
    TUserAccessHelper& operator=(const TUserAccessHelper&) = delete;

    // The level trimmed and upper-cased; "XX" when perNo is empty or there is no level.
    virtual QString GetAccessLevelByPerNo(const QString& perNo, const QString& suite, const QString& module,
                                          const QString& section);
    // The personnel number of the login, trimmed and upper-cased; empty when there is none.
    virtual QString GetLoginPerNo(const QString& loginName);

private:
    TQvSQLDatabase& FEmpMastConnection;
    TQvSQLDatabase& FUserAccessConnection;
};

// Answers a question the second time from memory: changes to users and levels are seen
// only by a new run. A login without a personnel number is asked again every time.
class TUserAccessCachingHelper : public TUserAccessHelper {
public:
    using TUserAccessHelper::TUserAccessHelper;

    QString GetAccessLevelByPerNo(const QString& perNo, const QString& suite, const QString& module,
                                  const QString& section) override;
    QString GetLoginPerNo(const QString& loginName) override;

private:
    QHash<QString, QString> FUserNamePerNoCache;
    QHash<QString, QString> FPerNoAccessLevelCache;
};
