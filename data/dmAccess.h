#pragma once
// The access module: logs the user in against the records system's user tables, keeps
// who is logged in, and answers access levels, employee and agency facts and password
// questions. Logging in and out and the passwords themselves are the business of the
// employee database's procedures and functions; the module only calls them.

#include "data/QvConfigInfo.h"
#include "data/QvSQLDatabase.h"
#include "data/UserAccessHelper.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class ILoginUI;
class TQvMSStoredProc;

class TdtmAccess {
public:
    using TAfterLoginEvent = std::function<void(TdtmAccess& sender)>;

    // Reads the site file found from the environment (fails with EIniFileError when there
    // is none); the three connections connect when first used.
    explicit TdtmAccess(ILoginUI& ui, TSiteEnvironment environment = TSiteEnvironment::System());
    // Logs out; an error is shown and does not stop the destruction.
    ~TdtmAccess();
    TdtmAccess(const TdtmAccess&) = delete;
    TdtmAccess& operator=(const TdtmAccess&) = delete;

    // Logs in, by the operating-system account (where the site allows it) or through the
    // login dialog titled "Marbrook Login: " + dialogCaption. A primary login ends the
    // current session first and keeps the new one; any other only checks the user. The
    // login name on success, else empty; every error on the way is shown and gives empty.
    QString Login(const QString& dialogCaption, bool primaryLogin);
    // Closes the login session (when one is kept) and forgets the user.
    void Logout();
    // Makes the user logged in without a password check and records it in the login history.
    void SetUserName(const QString& loginName, bool primaryLogin);

    // Levels are trimmed and upper-cased codes; "XX" for no user, no personnel number or no level.
    QString GetAccessLevel(const QString& loginName, const QString& suite, const QString& module,
                           const QString& section);
    QString GetAccessLevelByPerNo(const QString& perNo, const QString& suite, const QString& module,
                                  const QString& section);
    QString GetLoginPERNO(const QString& loginName);

    QString GetEmployeeNameByPerNo(const QString& perNo);
    // "LAST, FIRST MIDDLE" or "FIRST MIDDLE LAST"; empty when the login or its employee is unknown.
    QString GetUserLongName(const QString& loginName, bool lastNameFirst);

    QString GetUserPrimaryAgency(const QString& userName);
    // The site's own agency; empty on any error.
    QString GetPrimaryAgency();
    // The agency's name; empty when it is unknown and on any error.
    QString GetAgencyNameFromAbrev(const QString& agencyAbbrev);
    QString GetPrimaryAgencyState(const QString& agencyAbbrev);

    bool CheckUserExists(const QString& loginName);
    bool CheckUserPassWord(const QString& loginName, const QString& password);
    // False with the reason in errorMessage when the password is not acceptable.
    bool CheckPasswordStrength(const QString& loginName, const QString& newPassword, QString& errorMessage);
    // Stores the new password when it is acceptable; false with the reason in errorMessage otherwise.
    bool UpdateUserPassword(const QString& loginName, const QString& newPassword, QString& errorMessage);

    // The operating-system account that runs the program, cut to 30 characters.
    QString GetWindowsUserName() const;
    QString GetLibPath() const { return FConfigInfo.LibPath(); }
    QString LibPath() const { return GetLibPath(); }

    // Handlers run after every successful login, in the order added, with this module as sender.
    void AddAfterLoginEvent(TAfterLoginEvent handler);
    // Writes the logged-in user's facts into the crash-report context.
    void GetCustomFieldValuePairs();

    const QString& UserName() const { return FUserName; }
    // The key of the open login session; empty when none is kept.
    const QString& LoginSessionKey() const { return FLoginSessionKey; }
    // The logged-in user's agency (or the site's when the user has none).
    const QString& AgencyAbbrev() const { return FAgencyAbbrev; }
    bool AllowAllAgencyAccess() const { return FAllowAllAgencyAccess; }
    bool UseWindowsAuthentication() const { return FUseWindowsAuthentication; }
    // A tool told whom to log in as switches the site's Windows authentication off.
    void SetUseWindowsAuthentication(bool value) { FUseWindowsAuthentication = value; }
    bool CanViewJuvenileInfo() const { return FCanViewJuvenileInfo; }

    TQvConfigInfo& QvConfigInfo() { return FConfigInfo; }
    TQvSQLDatabase& dbUserAccess() { return FdbUserAccess; }
    TQvSQLDatabase& dbEmpMast() { return FdbEmpMast; }
    TQvSQLDatabase& dbCFG() { return FdbCFG; }

private:
    struct TEmployeeName {
        QString First, Middle, Last;
    };
    struct TLoginResult {
        bool Success = false;
        bool PasswordExpired = false;
        QString ErrorMessage;
        QString SessionKey;
    };

    QString WindowsLogin(const QString& windowsUserName);
    QString DialogLogin(const QString& dialogCaption, bool primaryLogin);
    TLoginResult RunLoginProcedure(const QString& userName, const QString& password, bool primaryLogin);
    // Runs the change-password dialog when the password expired or the user asked for it;
    // false when it was run and not confirmed.
    bool PasswordChangeConfirmed(const QString& userName, const TLoginResult& login, bool changeRequested);
    void CloseSession(const QString& sessionKey);
    void AfterLogin();
    void RunAfterLoginEvents();
    std::optional<TEmployeeName> EmployeeOfLogin(const QString& loginName);
    // A procedure of the employee database with its parameters in declaration order.
    std::unique_ptr<TQvMSStoredProc> EmployeeProcedure(const QString& name,
                                                       const std::vector<TParam>& parameters);

    ILoginUI& FUi;
    TQvConfigInfo FConfigInfo;
    TQvSQLDatabase FdbUserAccess;
    TQvSQLDatabase FdbEmpMast;
    TQvSQLDatabase FdbCFG;
    std::unique_ptr<TUserAccessHelper> FUserAccessHelper;
    std::vector<TAfterLoginEvent> FAfterLoginEvents;
    QString FAgencyAbbrev;
    QString FUserName;
    QString FLoginSessionKey;
    bool FAllowAllAgencyAccess = true;
    bool FUseWindowsAuthentication = false;
    bool FCanViewJuvenileInfo = false;
};
