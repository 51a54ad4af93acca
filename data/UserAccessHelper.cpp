#include "data/UserAccessHelper.h"

#include "data/QvMSAccess.h"

namespace {

const QString PerNoOfLoginSql =
    QStringLiteral("SELECT TOP 1 PerNo FROM dbo.Users WHERE UserName = :UserName");
const QString AccessLevelSql = QStringLiteral(
    "SELECT TOP 1 [Level] FROM AccessV4 WHERE PerNo = :PerNo AND Suite = :Suite AND Module = :Module AND "
    "Section = :Section");

const QString NoAccess = QStringLiteral("XX");
// Joins the parts of a cache key; it cannot occur in any of them.
constexpr QChar KeySeparator(28);

}  // namespace

TUserAccessHelper::TUserAccessHelper(TQvSQLDatabase& empMastConnection, TQvSQLDatabase& userAccessConnection)
    : FEmpMastConnection(empMastConnection), FUserAccessConnection(userAccessConnection) {}

QString TUserAccessHelper::GetAccessLevelByPerNo(const QString& perNo, const QString& suite,
                                                 const QString& module, const QString& section) {
    if (perNo.isEmpty())
        return NoAccess;
    const QString level = QueryValue(FUserAccessConnection, AccessLevelSql, {perNo, suite, module, section})
                              .toString()
                              .trimmed()
                              .toUpper();
    return level.isEmpty() ? NoAccess : level;
}

QString TUserAccessHelper::GetLoginPerNo(const QString& loginName) {
    if (loginName.isEmpty())
        return {};
    return QueryValue(FEmpMastConnection, PerNoOfLoginSql, {loginName}).toString().trimmed().toUpper();
}

QString TUserAccessCachingHelper::GetAccessLevelByPerNo(const QString& perNo, const QString& suite,
                                                        const QString& module, const QString& section) {
    const QString key = QStringList{perNo, suite, module, section}.join(KeySeparator);
    const auto cached = FPerNoAccessLevelCache.constFind(key);
    if (cached != FPerNoAccessLevelCache.constEnd())
        return *cached;
    const QString level = TUserAccessHelper::GetAccessLevelByPerNo(perNo, suite, module, section);
    FPerNoAccessLevelCache.insert(key, level);
    return level;
}

QString TUserAccessCachingHelper::GetLoginPerNo(const QString& loginName) {
    const auto cached = FUserNamePerNoCache.constFind(loginName);
    if (cached != FUserNamePerNoCache.constEnd())
        return *cached;
    const QString perNo = TUserAccessHelper::GetLoginPerNo(loginName);
    if (!perNo.isEmpty())
        FUserNamePerNoCache.insert(loginName, perNo);
    return perNo;
}
