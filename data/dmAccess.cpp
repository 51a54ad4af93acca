#include "data/dmAccess.h"

#include "data/LoginUI.h"
#include "data/QuorvaneEurekaProcs7.h"
#include "data/QvDBCommon.h"
#include "data/QvMSAccess.h"
#include "data/SqlTokenizer.h"
#include "data/SystemFacts.h"

#include <utility>

namespace {

const QString UsersSql =
    QStringLiteral("SELECT /* 000042-000000 */ UserName, PerNo  FROM USERS (readuncommitted)");
const QString EmployeeSql = QStringLiteral(
    "SELECT PERNO, SSN, FNAME, MNAME, LNAME, UNIT, RANK, NAME, EMPID, BADGE_NUMBER "
    "FROM EMPMAST WHERE PERNO = :PerNo");
const QString WindowsUserSql = QStringLiteral("SELECT * FROM Users WHERE WindowsUserName = :WindowsUserName");
const QString UserNameWidthSql =
    QStringLiteral("SELECT COLUMNPROPERTY(OBJECT_ID('USERS'), :Field, 'PRECISION') AS LENGTH");
const QString UserPrimaryAgencySql = QStringLiteral(
    "SELECT Users.UserName, EmpMast.* FROM Users LEFT JOIN EmpMast ON EmpMast.PerNo = Users.PerNo "
    "WHERE Users.UserName = :UserName");
const QString EmployeeNameSql =
    QStringLiteral("SELECT TOP 1 [Name] FROM EmpMast WITH (NOLOCK) WHERE PerNo = :PerNo");
const QString PrimaryAgencySql = QStringLiteral("SELECT ORG_ABBREV FROM CFGAGNCY WHERE [PRIMARY] = 1");
const QString AgencyNameSql = QStringLiteral("SELECT ORG FROM CFGAGNCY WHERE ORG_ABBREV = :OrgAbbrev");
const QString AgencyStateSql =
    QStringLiteral("SELECT ORG_STATEA FROM CFGAGNCY WHERE ORG_ABBREV = :AGCY_ABBREVIATION");
const QString CheckPasswordSql =
    QStringLiteral("SELECT dbo.fnqv_CheckPassword (:UserName, :Password) AS Valid");
const QString UpdatePasswordSql = QStringLiteral(
    "UPDATE Users SET EncryptedPassword = dbo.fnqv_EncryptPassword(:Password), PwdLastChanged = GETDATE(), "
    "PwdChangeNow = 0 WHERE UserName = :UserName;\n"
    "SELECT @@ROWCOUNT AS Successful");

const QString LoginTitle = QStringLiteral("Marbrook Login: ");
const QString InvalidLoginCaption = QStringLiteral("Invalid Login Attempt");
constexpr int InvalidLoginSeconds = 5;
const QString PasswordExpiredText = QStringLiteral("Your password has expired and must be changed.");
const QString PasswordNotUpdatedText = QStringLiteral("Unable to update password.");
constexpr int WindowsUserNameWidth = 30;

constexpr int NameWidth = 15;
constexpr int MessageWidth = 300;
constexpr int ModuleWidth = 128;
constexpr int SessionKeyWidth = 22;

TParam Input(const char* name, TFieldType type, int size = 0) {
    return {QString::fromLatin1(name), {}, type, TParamDirection::Input, size};
}
TParam InOut(const char* name, TFieldType type, int size = 0) {
    return {QString::fromLatin1(name), {}, type, TParamDirection::InputOutput, size};
}
TParam Result(TFieldType type) {
    return {QStringLiteral("RETURN_VALUE"), {}, type, TParamDirection::Result, 0};
}

// The program that logs in, as the login history records it.
void SetModuleFacts(TQvMSStoredProc& procedure) {
    procedure.ParamByName(QStringLiteral("ModuleName")).Value = ProgramFileName();
    procedure.ParamByName(QStringLiteral("ModuleVersion")).Value = ProgramVersion();
}

// A password never reaches the user in an error message, whatever a server puts into one.
void HidePassword(EQvError& error, const QString& password) {
    if (!password.isEmpty() && error.Message().contains(password))
        error.SetMessage(QString(error.Message()).replace(password, QStringLiteral("********")));
}

// A read-only query opened with one parameter as the shared helper opens it (the wait
// cursor; its name in an error).
std::unique_ptr<TQvMSQuery> ReopenedQuery(TQvSQLDatabase& connection, const char* name, const QString& sql,
                                          const QString& paramName, const QString& value) {
    auto query = std::make_unique<TQvMSQuery>();
    query->Name = QLatin1String(name);
    query->SetConnection(&connection);
    query->SetRecordLocksMake(false);
    query->SetSQLText(sql);
    ReopenWithParam(*query, paramName, value);
    return query;
}

// The user query for one login name.
QString UserOfLoginSql(const QString& loginName) {
    return UsersSql + QStringLiteral("\nwhere USERNAME = ") + QuotedStr(loginName);
}

template <typename TAction>
auto WithPasswordHidden(const QString& password, TAction&& action) {
    try {
        return action();
    } catch (EQvError& error) {
        HidePassword(error, password);
        throw;
    }
}

}  // namespace

TdtmAccess::TdtmAccess(ILoginUI& ui, TSiteEnvironment environment)
    : FUi(ui), FConfigInfo(std::move(environment)) {
    for (auto [connection, program] : {std::pair{&FdbCFG, "Cfg"}, std::pair{&FdbEmpMast, "EmpMast"},
                                       std::pair{&FdbUserAccess, "UserAccess"}}) {
        connection->SetQvConfigInfo(&FConfigInfo);
        connection->SetProgramName(QString::fromLatin1(program));
    }
    const QString section = QStringLiteral("UserAccess");
    FAllowAllAgencyAccess = FConfigInfo.ReadBool(section, QStringLiteral("AllowAllAgencyAccess"), true);
    FUseWindowsAuthentication =
        FConfigInfo.ReadBool(section, QStringLiteral("UseWindowsAuthentication"), false);
    if (FConfigInfo.ReadBool(section, QStringLiteral("PermissionCaching"), true))
        FUserAccessHelper = std::make_unique<TUserAccessCachingHelper>(FdbEmpMast, FdbUserAccess);
    else
        FUserAccessHelper = std::make_unique<TUserAccessHelper>(FdbEmpMast, FdbUserAccess);
}

TdtmAccess::~TdtmAccess() {
    try {
        Logout();
    } catch (const std::exception& error) {
        FUi.ShowError(error);
    }
}

// ---- logging in and out ----

QString TdtmAccess::Login(const QString& dialogCaption, bool primaryLogin) {
    try {
        const QString windowsUserName = GetWindowsUserName();
        if (primaryLogin)
            Logout();
        QString userName;
        if (primaryLogin && FUseWindowsAuthentication && !windowsUserName.isEmpty())
            userName = WindowsLogin(windowsUserName);
        if (userName.isEmpty())
            userName = DialogLogin(dialogCaption, primaryLogin);
        if (!userName.isEmpty())
            AfterLogin();
        return userName;
    } catch (const std::exception& error) {
        FUi.ShowError(error);
        return {};
    }
}

QString TdtmAccess::WindowsLogin(const QString& windowsUserName) {
    const auto users = ReopenedQuery(FdbEmpMast, "qryWindowsUser", WindowsUserSql,
                                     QStringLiteral("WindowsUserName"), windowsUserName);
    if (users->IsEmpty() || !users->FieldByName(QStringLiteral("UseWindowsAuthentication")).AsBoolean())
        return {};
    const QString userName = users->FieldByName(QStringLiteral("UserName")).AsString();
    SetUserName(userName, false);
    return userName;
}

QString TdtmAccess::DialogLogin(const QString& dialogCaption, bool primaryLogin) {
    const int nameWidth = QueryValue(FdbEmpMast, UserNameWidthSql, {QStringLiteral("USERNAME")}).toInt();
    while (const std::optional<TLoginEntry> entry = FUi.ShowLoginDialog(LoginTitle + dialogCaption, true)) {
        const QString userName = nameWidth > 0 ? entry->UserName.left(nameWidth) : entry->UserName;
        const TLoginResult login = RunLoginProcedure(userName, entry->Password, primaryLogin);
        if (!login.Success) {
            FUi.ShowTimedMessage(InvalidLoginCaption, login.ErrorMessage, InvalidLoginSeconds);
            continue;
        }
        if (!PasswordChangeConfirmed(userName, login, entry->RequestChangePassword)) {
            // The procedure opened a session for a login that does not happen.
            if (!login.SessionKey.isEmpty())
                CloseSession(login.SessionKey);
            return {};
        }
        if (primaryLogin) {
            FUserName = userName;
            FLoginSessionKey = login.SessionKey;
        }
        return userName;
    }
    return {};
}

TdtmAccess::TLoginResult TdtmAccess::RunLoginProcedure(const QString& userName, const QString& password,
                                                       bool primaryLogin) {
    const auto login = EmployeeProcedure(
        QStringLiteral("qvsp_Login"),
        {Result(TFieldType::Integer), Input("UserName", TFieldType::String, NameWidth),
         Input("Password", TFieldType::String, NameWidth), InOut("PasswordExpired", TFieldType::Boolean),
         InOut("ErrorMessage", TFieldType::String, MessageWidth), Input("PrimaryLogin", TFieldType::Boolean),
         Input("ModuleName", TFieldType::String, ModuleWidth),
         Input("ModuleVersion", TFieldType::String, ModuleWidth),
         InOut("LoginSessionKey", TFieldType::String, SessionKeyWidth)});
    login->ParamByName(QStringLiteral("UserName")).Value = userName;
    login->ParamByName(QStringLiteral("Password")).Value = password;
    login->ParamByName(QStringLiteral("PasswordExpired")).Value = false;
    login->ParamByName(QStringLiteral("ErrorMessage")).Value = QString();
    login->ParamByName(QStringLiteral("PrimaryLogin")).Value = primaryLogin;
    SetModuleFacts(*login);
    login->ParamByName(QStringLiteral("LoginSessionKey")).Value = QString();
    WithPasswordHidden(password, [&] { login->ExecProc(); });
    TLoginResult result;
    result.Success = login->ParamByName(QStringLiteral("RETURN_VALUE")).Value.toInt() != 0;
    result.PasswordExpired = login->ParamByName(QStringLiteral("PasswordExpired")).Value.toBool();
    result.ErrorMessage = login->ParamByName(QStringLiteral("ErrorMessage")).Value.toString();
    result.SessionKey = login->ParamByName(QStringLiteral("LoginSessionKey")).Value.toString().trimmed();
    return result;
}

bool TdtmAccess::PasswordChangeConfirmed(const QString& userName, const TLoginResult& login,
                                         bool changeRequested) {
    if (login.PasswordExpired)
        return FUi.ShowChangePasswordDialog(*this, userName, false, PasswordExpiredText);
    if (changeRequested)
        return FUi.ShowChangePasswordDialog(*this, userName, false, {});
    return true;
}

void TdtmAccess::Logout() {
    // The module forgets the session even when closing it on the server fails.
    const QString sessionKey = std::exchange(FLoginSessionKey, {});
    FUserName.clear();
    FCanViewJuvenileInfo = false;
    if (!sessionKey.isEmpty())
        CloseSession(sessionKey);
}

void TdtmAccess::CloseSession(const QString& sessionKey) {
    const auto logout = EmployeeProcedure(
        QStringLiteral("qvsp_Logout"),
        {Result(TFieldType::Integer), Input("LoginSessionKey", TFieldType::String, SessionKeyWidth)});
    logout->ParamByName(QStringLiteral("LoginSessionKey")).Value = sessionKey;
    logout->ExecProc();
}

void TdtmAccess::SetUserName(const QString& loginName, bool primaryLogin) {
    if (primaryLogin)
        Logout();
    if (loginName.isEmpty())
        return;
    const auto history =
        EmployeeProcedure(QStringLiteral("qvsp_WriteLoginHistory"),
                          {Result(TFieldType::Integer), Input("UserName", TFieldType::String, NameWidth),
                           Input("Success", TFieldType::Boolean), Input("PrimaryLogin", TFieldType::Boolean),
                           Input("ModuleName", TFieldType::String, ModuleWidth),
                           Input("ModuleVersion", TFieldType::String, ModuleWidth),
                           InOut("LoginSessionKey", TFieldType::String, SessionKeyWidth)});
    history->ParamByName(QStringLiteral("UserName")).Value = loginName;
    history->ParamByName(QStringLiteral("Success")).Value = true;
    history->ParamByName(QStringLiteral("PrimaryLogin")).Value = primaryLogin;
    SetModuleFacts(*history);
    history->ParamByName(QStringLiteral("LoginSessionKey")).Value = QString();
    history->ExecProc();
    if (primaryLogin)
        FLoginSessionKey = history->ParamByName(QStringLiteral("LoginSessionKey")).Value.toString().trimmed();
    FUserName = loginName;
    RunAfterLoginEvents();
}

void TdtmAccess::AfterLogin() {
    TErrorReportContext& context = ErrorReportContext();
    context.CurrentUserName = FUserName;
    FAgencyAbbrev = GetUserPrimaryAgency(FUserName).trimmed();
    if (FAgencyAbbrev.isEmpty())
        FAgencyAbbrev = GetPrimaryAgency();
    context.CurrentAgencyName = GetAgencyNameFromAbrev(FAgencyAbbrev);
    GetCustomFieldValuePairs();
    RunAfterLoginEvents();
}

void TdtmAccess::RunAfterLoginEvents() {
    FCanViewJuvenileInfo = GetAccessLevel(FUserName, QStringLiteral("VAZ"), QStringLiteral("ALL_APPS"),
                                          QStringLiteral("VIEWJUV")) == u"FA";
    for (const TAfterLoginEvent& handler : FAfterLoginEvents)
        handler(*this);
}

void TdtmAccess::AddAfterLoginEvent(TAfterLoginEvent handler) {
    FAfterLoginEvents.push_back(std::move(handler));
}

void TdtmAccess::GetCustomFieldValuePairs() {
    const QString perNo = GetLoginPERNO(FUserName);
    const QString fullName = GetUserLongName(FUserName, false);
    const QString state = GetPrimaryAgencyState(FAgencyAbbrev);
    TErrorReportContext& context = ErrorReportContext();
    TQvCustomErrorInfo& info = context.CustomInfo;
    info.Clear();
    info.SetValue(QvPerNoField, perNo);
    info.SetValue(QvUserNameField, FUserName);
    info.SetValue(QvFullNameField, fullName);
    info.SetValue(QvAgencyNameField, context.CurrentAgencyName);
    info.SetValue(QvAgencyAbbrevField, FAgencyAbbrev);
    info.SetValue(QvStateField, state);
}

std::unique_ptr<TQvMSStoredProc> TdtmAccess::EmployeeProcedure(const QString& name,
                                                               const std::vector<TParam>& parameters) {
    auto procedure = std::make_unique<TQvMSStoredProc>();
    procedure->Name = name;
    procedure->SetConnection(&FdbEmpMast);
    procedure->SetRecordLocksMake(false);
    procedure->SetStoredProcName(name);
    for (const TParam& parameter : parameters)
        procedure->Params().Add(parameter.Name, {}, parameter.DataType, parameter.Direction, parameter.Size);
    return procedure;
}

QString TdtmAccess::GetWindowsUserName() const {
    return OsUserName().left(WindowsUserNameWidth);
}

// ---- access levels ----

QString TdtmAccess::GetAccessLevel(const QString& loginName, const QString& suite, const QString& module,
                                   const QString& section) {
    if (loginName.isEmpty())
        return QStringLiteral("XX");
    return GetAccessLevelByPerNo(GetLoginPERNO(loginName), suite, module, section);
}

QString TdtmAccess::GetAccessLevelByPerNo(const QString& perNo, const QString& suite, const QString& module,
                                          const QString& section) {
    const auto normal = [](const QString& text) { return text.trimmed().toUpper(); };
    return FUserAccessHelper->GetAccessLevelByPerNo(normal(perNo), normal(suite), normal(module),
                                                    normal(section));
}

QString TdtmAccess::GetLoginPERNO(const QString& loginName) {
    return FUserAccessHelper->GetLoginPerNo(loginName.trimmed().toUpper());
}

// ---- employees ----

std::optional<TdtmAccess::TEmployeeName> TdtmAccess::EmployeeOfLogin(const QString& loginName) {
    const auto users = OpenQuery(FdbEmpMast, UserOfLoginSql(loginName));
    if (users->IsEmpty())
        return std::nullopt;
    const auto employee = OpenQuery(FdbEmpMast, EmployeeSql,
                                    {users->FieldByName(QStringLiteral("PerNo")).AsString().trimmed()});
    if (employee->IsEmpty())
        return std::nullopt;
    const auto text = [&](const QString& field) { return employee->FieldByName(field).AsString().trimmed(); };
    return TEmployeeName{text(QStringLiteral("FNAME")), text(QStringLiteral("MNAME")),
                         text(QStringLiteral("LNAME"))};
}

QString TdtmAccess::GetUserLongName(const QString& loginName, bool lastNameFirst) {
    const std::optional<TEmployeeName> name = EmployeeOfLogin(loginName);
    if (!name)
        return {};
    const QString firstAndMiddle = name->Middle.isEmpty() ? name->First : name->First + u' ' + name->Middle;
    return lastNameFirst ? name->Last + QStringLiteral(", ") + firstAndMiddle
                         : firstAndMiddle + u' ' + name->Last;
}

bool TdtmAccess::CheckUserExists(const QString& loginName) {
    return !OpenQuery(FdbEmpMast, UserOfLoginSql(loginName))->IsEmpty();
}

QString TdtmAccess::GetEmployeeNameByPerNo(const QString& perNo) {
    return QueryValue(FdbEmpMast, EmployeeNameSql, {perNo}).toString();
}

// ---- agencies ----

QString TdtmAccess::GetUserPrimaryAgency(const QString& userName) {
    if (userName.trimmed().isEmpty())
        return {};
    const auto agency = ReopenedQuery(FdbEmpMast, "qryUserPrimaryAgency", UserPrimaryAgencySql,
                                      QStringLiteral("UserName"), userName);
    return agency->IsEmpty() ? QString()
                             : agency->FieldByName(QStringLiteral("PrimaryAgency")).AsString().trimmed();
}

QString TdtmAccess::GetPrimaryAgency() {
    try {
        return QueryValue(FdbCFG, PrimaryAgencySql).toString().trimmed();
    } catch (const std::exception&) {
        return {};
    }
}

QString TdtmAccess::GetAgencyNameFromAbrev(const QString& agencyAbbrev) {
    try {
        return QueryValue(FdbCFG, AgencyNameSql, {agencyAbbrev}).toString().trimmed();
    } catch (const std::exception&) {
        return {};
    }
}

QString TdtmAccess::GetPrimaryAgencyState(const QString& agencyAbbrev) {
    if (agencyAbbrev.trimmed().isEmpty())
        return {};
    return QueryValue(FdbCFG, AgencyStateSql, {agencyAbbrev}).toString().trimmed();
}

// ---- passwords ----

bool TdtmAccess::CheckUserPassWord(const QString& loginName, const QString& password) {
    return WithPasswordHidden(password, [&] {
        return QueryValue(FdbEmpMast, CheckPasswordSql, {loginName, password}).toBool();
    });
}

bool TdtmAccess::CheckPasswordStrength(const QString& loginName, const QString& newPassword,
                                       QString& errorMessage) {
    errorMessage.clear();
    const auto strength =
        EmployeeProcedure(QStringLiteral("qvsp_CheckPasswordStrength"),
                          {Result(TFieldType::Boolean), Input("UserName", TFieldType::String, NameWidth),
                           Input("Password", TFieldType::String, NameWidth),
                           InOut("ErrorMessage", TFieldType::String, MessageWidth)});
    strength->ParamByName(QStringLiteral("UserName")).Value = loginName;
    strength->ParamByName(QStringLiteral("Password")).Value = newPassword;
    strength->ParamByName(QStringLiteral("ErrorMessage")).Value = QString();
    WithPasswordHidden(newPassword, [&] { strength->ExecProc(); });
    if (strength->ParamByName(QStringLiteral("RETURN_VALUE")).Value.toBool())
        return true;
    errorMessage = strength->ParamByName(QStringLiteral("ErrorMessage")).Value.toString();
    return false;
}

bool TdtmAccess::UpdateUserPassword(const QString& loginName, const QString& newPassword,
                                    QString& errorMessage) {
    errorMessage.clear();
    if (!CheckPasswordStrength(loginName, newPassword, errorMessage))
        return false;
    const bool updated = WithPasswordHidden(newPassword, [&] {
        const auto update = OpenQuery(FdbEmpMast, UpdatePasswordSql, {newPassword, loginName});
        return update->FieldByName(QStringLiteral("Successful")).AsInteger() != 0;
    });
    if (!updated)
        errorMessage = PasswordNotUpdatedText;
    return updated;
}
