// Login sessions, login history and passwords of the employee database.

#include "data/QvErrors.h"
#include "data/QvUniqueID.h"
#include "data/SqlDateTime.h"
#include "data/SystemFacts.h"
#include "data/embedded/EmbeddedRoutines.h"
#include "site/Passwords.h"
#include "site/SiteRoutines.h"

namespace {

const QString InvalidLogin = QStringLiteral("Invalid user name or password.");
constexpr int DefaultExpirationDays = 90;
constexpr int DefaultMinimumLength = 8;

double Now() {
    return DateTimeToDayNumber(QDateTime::currentDateTime());
}

int PolicySetting(TEmbeddedDatabase& db, const QString& id, int fallback) {
    return SharedIntegerSetting(db, QStringLiteral("PasswordPolicy"), id, fallback);
}

struct TUserRow {
    bool Found = false;
    QString UserName;
    QString Hash;
    QDateTime PasswordChanged;
    bool ChangeNow = false;
    bool Disabled = false;
};

TUserRow ReadUser(TEmbeddedDatabase& db, const QString& userName) {
    const auto rows =
        db.Query(QStringLiteral("SELECT UserName, EncryptedPassword, PwdLastChanged, PwdChangeNow, Disabled "
                                "FROM %1 WHERE UserName = ?1")
                     .arg(db.Table(QStringLiteral("EmpMast"), QStringLiteral("Users"))),
                 {userName.trimmed()});
    TUserRow user;
    if (!rows->Next())
        return user;
    user.Found = true;
    user.UserName = rows->Value(0).toString();
    user.Hash = rows->Value(1).toString();
    user.PasswordChanged = rows->Value(2).toDateTime();
    user.ChangeNow = rows->Value(3).toBool();
    user.Disabled = rows->Value(4).toBool();
    return user;
}

struct TLoginFacts {
    QString UserName;
    bool Success;
    bool PrimaryLogin;
    QString ModuleName;
    QString ModuleVersion;
    QString Reason;
};

// Opens a login session and answers its key.
QString OpenSession(TEmbeddedDatabase& db, const TLoginFacts& login) {
    const QString key = NewUniqueKey();
    db.Exec(QStringLiteral(
                "INSERT INTO %1 (UserName, ComputerName, ModuleName, ModuleVersion, LoginTime, UniqueKey) "
                "VALUES (?1, ?2, ?3, ?4, ?5, ?6)")
                .arg(db.Table(QStringLiteral("EmpMast"), QStringLiteral("LoginSessions"))),
            {login.UserName, ComputerName().left(30), login.ModuleName, login.ModuleVersion, Now(), key});
    return key;
}

void WriteHistory(TEmbeddedDatabase& db, const TLoginFacts& login, const QString& sessionKey) {
    db.Exec(
        QStringLiteral(
            "INSERT INTO %1 (UserName, LoginTime, Success, PrimaryLogin, ComputerName, ModuleName, "
            "ModuleVersion, Reason, LoginSessionKey, UniqueKey) "
            "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)")
            .arg(db.Table(QStringLiteral("EmpMast"), QStringLiteral("LoginHistory"))),
        {login.UserName.left(15), Now(), login.Success, login.PrimaryLogin, ComputerName().left(30),
         login.ModuleName, login.ModuleVersion, login.Reason.isEmpty() ? QVariant() : QVariant(login.Reason),
         sessionKey.isEmpty() ? QVariant() : QVariant(sessionKey), NewUniqueKey()});
}

bool PasswordExpired(TEmbeddedDatabase& db, const TUserRow& user) {
    if (user.ChangeNow)
        return true;
    const int days = PolicySetting(db, QStringLiteral("ExpirationDays"), DefaultExpirationDays);
    return days > 0 &&
           (!user.PasswordChanged.isValid() || DateTimeToDayNumber(user.PasswordChanged) + days < Now());
}

// Checks a login and, for the program's primary login, opens a session. Answers 1 on success.
int Login(TEmbeddedDatabase& db, TParams& p) {
    const TUserRow user = ReadUser(db, ParamValue(p, "UserName").toString());
    TLoginFacts login{user.Found ? user.UserName : ParamValue(p, "UserName").toString().trimmed(),
                      false,
                      ParamValue(p, "PrimaryLogin").toBool(),
                      ParamValue(p, "ModuleName").toString(),
                      ParamValue(p, "ModuleVersion").toString(),
                      QString()};
    ParamValue(p, "PasswordExpired") = false;
    ParamValue(p, "LoginSessionKey") = QString();
    // Checked for an unknown user too (against no hash), so that both answers take as long.
    const bool passwordRight = VerifyPassword(user.Hash, ParamValue(p, "Password").toString());
    if (!user.Found || !passwordRight) {
        login.Reason = user.Found ? QStringLiteral("wrong password") : QStringLiteral("unknown user");
        WriteHistory(db, login, {});
        ParamValue(p, "ErrorMessage") = InvalidLogin;
        return 0;
    }
    if (user.Disabled) {
        login.Reason = QStringLiteral("account disabled");
        WriteHistory(db, login, {});
        ParamValue(p, "ErrorMessage") =
            QStringLiteral("This account has been disabled. Please contact your administrator.");
        return 0;
    }
    login.Success = true;
    const QString session = login.PrimaryLogin ? OpenSession(db, login) : QString();
    WriteHistory(db, login, session);
    ParamValue(p, "PasswordExpired") = PasswordExpired(db, user);
    ParamValue(p, "ErrorMessage") = QString();
    ParamValue(p, "LoginSessionKey") = session;
    return 1;
}

int Logout(TEmbeddedDatabase& db, TParams& p) {
    const qint64 closed =
        db.Exec(QStringLiteral("UPDATE %1 SET LogoutTime = ?2 WHERE UniqueKey = ?1 AND LogoutTime IS NULL")
                    .arg(db.Table(QStringLiteral("EmpMast"), QStringLiteral("LoginSessions"))),
                {ParamValue(p, "LoginSessionKey").toString(), Now()});
    return closed > 0 ? 0 : 1;
}

// Records a login made without a password check; a successful primary one opens a session.
int WriteLoginHistory(TEmbeddedDatabase& db, TParams& p) {
    const TUserRow user = ReadUser(db, ParamValue(p, "UserName").toString());
    TLoginFacts login{user.Found ? user.UserName : ParamValue(p, "UserName").toString().trimmed(),
                      ParamValue(p, "Success").toBool() && user.Found && !user.Disabled,
                      ParamValue(p, "PrimaryLogin").toBool(),
                      ParamValue(p, "ModuleName").toString(),
                      ParamValue(p, "ModuleVersion").toString(),
                      QStringLiteral("no password check")};
    if (!user.Found)
        login.Reason = QStringLiteral("unknown user");
    const QString session = login.Success && login.PrimaryLogin ? OpenSession(db, login) : QString();
    WriteHistory(db, login, session);
    ParamValue(p, "LoginSessionKey") = session;
    return user.Found ? 0 : 1;
}

// Answers 1 when the password is acceptable, else 0 with the reason in ErrorMessage.
int CheckPasswordStrength(TEmbeddedDatabase& db, TParams& p) {
    const TUserRow user = ReadUser(db, ParamValue(p, "UserName").toString());
    const auto weakness =
        PasswordWeakness(ParamValue(p, "UserName").toString(), ParamValue(p, "Password").toString(),
                         PolicySetting(db, QStringLiteral("MinimumLength"), DefaultMinimumLength), user.Hash);
    ParamValue(p, "ErrorMessage") = weakness.value_or(QString());
    return weakness ? 0 : 1;
}

}  // namespace

void RegisterLoginRoutines() {
    const QStringList databases = {QStringLiteral("EmpMast"), QStringLiteral("Cfg")};
    TEmbeddedRoutines::RegisterProcedure({QStringLiteral("qvsp_Login"),
                                          {"UserName", "Password", "PasswordExpired", "ErrorMessage",
                                           "PrimaryLogin", "ModuleName", "ModuleVersion", "LoginSessionKey"},
                                          databases,
                                          Login});
    TEmbeddedRoutines::RegisterProcedure(
        {QStringLiteral("qvsp_Logout"), {"LoginSessionKey"}, databases, Logout});
    TEmbeddedRoutines::RegisterProcedure(
        {QStringLiteral("qvsp_WriteLoginHistory"),
         {"UserName", "Success", "PrimaryLogin", "ModuleName", "ModuleVersion", "LoginSessionKey"},
         databases,
         WriteLoginHistory});
    TEmbeddedRoutines::RegisterProcedure({QStringLiteral("qvsp_CheckPasswordStrength"),
                                          {"UserName", "Password", "ErrorMessage"},
                                          databases,
                                          CheckPasswordStrength});
    TEmbeddedRoutines::RegisterFunction({QStringLiteral("fnqv_CheckPassword"),
                                         2,
                                         false,
                                         {QStringLiteral("EmpMast")},
                                         [](TEmbeddedDatabase& db, const QVariantList& args) -> QVariant {
                                             const TUserRow user = ReadUser(db, args[0].toString());
                                             return VerifyPassword(user.Hash, args[1].toString()) &&
                                                    user.Found && !user.Disabled;
                                         }});
    TEmbeddedRoutines::RegisterFunction({QStringLiteral("fnqv_EncryptPassword"),
                                         1,
                                         false,
                                         {},
                                         [](TEmbeddedDatabase&, const QVariantList& args) -> QVariant {
                                             if (args[0].isNull())
                                                 return {};
                                             return HashPassword(args[0].toString());
                                         }});
}
