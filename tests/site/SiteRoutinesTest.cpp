// The records system's procedures and functions on the embedded site, called the way the
// program calls them.

#include "tests/support/SiteFixture.h"

#include "data/QuorvaneCfg.h"
#include "data/QvErrors.h"
#include "data/SqlDateTime.h"
#include "site/RecordSeries.h"

#include <QDir>

#include <gtest/gtest.h>

namespace {

const QString LoginCall = QStringLiteral(
    "{:RETURN_VALUE = CALL qvsp_Login (:UserName, :Password, :PasswordExpired, :ErrorMessage, :PrimaryLogin, "
    ":ModuleName, :ModuleVersion, :LoginSessionKey)}");
const QString NextNumberCall = QStringLiteral(
    "{:RETURN_VALUE = CALL qvsp_GetNextNumber;1(:NumberType, :Agency, :ServerKey, :NextNumber)}");

// Runs a procedure call; params lists every parameter of the call text, "RETURN_VALUE" first.
TParams Call(TSqlSession& session, const QString& call,
             const std::vector<std::pair<QString, QVariant>>& inputs, const QStringList& outputs) {
    TParams params;
    params.Add(QStringLiteral("RETURN_VALUE"), {}, TFieldType::Integer, TParamDirection::Result);
    for (const auto& [name, value] : inputs)
        params.Add(name, value);
    for (const QString& name : outputs)
        params.Add(name, {}, TFieldType::Unknown, TParamDirection::InputOutput);
    session.Execute(call, params);
    return params;
}

TParams Login(TSqlSession& session, const QString& user, const QString& password, bool primary = true) {
    return Call(session, LoginCall,
                {{"UserName", user},
                 {"Password", password},
                 {"PrimaryLogin", primary},
                 {"ModuleName", "zudaruvu"},
                 {"ModuleVersion", "1.0.0"}},
                {"PasswordExpired", "ErrorMessage", "LoginSessionKey"});
}

QVariant Value(const TParams& params, const char* name) {
    return params.ParamByName(QLatin1String(name)).Value;
}

QString One(const TTestSite& site, const QString& database, const QString& sql) {
    return site.Rows(database, sql).at(0).at(0);
}

TEST(SiteRoutinesTest, LoginChecksThePasswordAndKeepsSessionsAndHistory) {
    const auto site = TTestSite::Shared().Copy();
    const auto session = site->Open(QStringLiteral("EmpMast"));
    const struct {
        const char* User;
        QString Password;
        int Result;
        const char* Message;
    } cases[] = {
        {"ADMIN", TTestSite::AdminPassword, 1, ""},
        {"admin", TTestSite::AdminPassword.toLower(), 1, ""},  // as typed: the dialog upper-cases it anyway
        {"ADMIN", "K7QWPX4M9TRB2E", 0, "Invalid user name or password."},
        {"NOBODY", TTestSite::AdminPassword, 0, "Invalid user name or password."},
        {"CLERK", TTestSite::UserPassword, 1, ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.User);
        const TParams result = Login(*session, QLatin1String(c.User), c.Password);
        EXPECT_EQ(Value(result, "RETURN_VALUE").toInt(), c.Result);
        EXPECT_EQ(Value(result, "ErrorMessage").toString(), QLatin1String(c.Message));
        EXPECT_EQ(Value(result, "LoginSessionKey").toString().size(), c.Result ? 22 : 0);
        EXPECT_FALSE(Value(result, "PasswordExpired").toBool());
    }
    EXPECT_EQ(One(*site, "EmpMast", "SELECT COUNT(*) FROM LoginHistory WHERE Success = 0"),
              QStringLiteral("2"));
    EXPECT_EQ(One(*site, "EmpMast", "SELECT COUNT(*) FROM LoginSessions WHERE LogoutTime IS NULL"),
              QStringLiteral("3"));

    const QString key =
        Value(Login(*session, "ADMIN", TTestSite::AdminPassword), "LoginSessionKey").toString();
    const QString logout = QStringLiteral("{:RETURN_VALUE = CALL qvsp_Logout (:LoginSessionKey)}");
    EXPECT_EQ(Value(Call(*session, logout, {{"LoginSessionKey", key}}, {}), "RETURN_VALUE").toInt(), 0);
    EXPECT_EQ(Value(Call(*session, logout, {{"LoginSessionKey", key}}, {}), "RETURN_VALUE").toInt(), 1);
    EXPECT_NE(One(*site, "EmpMast", "SELECT LogoutTime FROM LoginSessions WHERE UniqueKey = '" + key + "'"),
              QStringLiteral("NULL"));
    // A login that only checks a user opens no session.
    EXPECT_EQ(Value(Login(*session, "ADMIN", TTestSite::AdminPassword, false), "LoginSessionKey").toString(),
              QString());
}

TEST(SiteRoutinesTest, PasswordsExpireByAgeOrWhenAChangeIsDemanded) {
    const auto site = TTestSite::Shared().Copy();
    const auto session = site->Open(QStringLiteral("EmpMast"));
    const struct {
        const char* Change;
        bool Expired;
    } cases[] = {{"PwdChangeNow = 1", true},
                 {"PwdChangeNow = 0, PwdLastChanged = GETDATE() - 91", true},
                 {"PwdChangeNow = 0, PwdLastChanged = GETDATE() - 10", false},
                 {"PwdChangeNow = 0, PwdLastChanged = NULL", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Change);
        session->Execute(
            QStringLiteral("UPDATE Users SET %1 WHERE UserName = 'CLERK'").arg(QLatin1String(c.Change)));
        const TParams result = Login(*session, "CLERK", TTestSite::UserPassword);
        EXPECT_EQ(Value(result, "RETURN_VALUE").toInt(), 1);
        EXPECT_EQ(Value(result, "PasswordExpired").toBool(), c.Expired);
    }
}

TEST(SiteRoutinesTest, NewPasswordsMustBeStrongAndReplaceTheOldOne) {
    const auto site = TTestSite::Shared().Copy();
    const auto session = site->Open(QStringLiteral("EmpMast"));
    const QString strength = QStringLiteral(
        "{:RETURN_VALUE = CALL qvsp_CheckPasswordStrength (:UserName, :Password, :ErrorMessage)}");
    const struct {
        const char* Password;
        bool Acceptable;
        const char* Message;
    } cases[] = {{"SHORT12", false, "The password must have at least 8 characters."},
                 {"LONGERTHANFIFTEEN1", false, "The password must not have more than 15 characters."},
                 {"NODIGITSATALL", false, "The password must contain letters and digits."},
                 {"XCLERK2024", false, "The password must not contain the user name."},
                 {"MAPLE2024XQ", false, "The new password must differ from the current one."},
                 {"ORANGE7TREE", true, ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Password);
        const TParams result =
            Call(*session, strength, {{"UserName", "CLERK"}, {"Password", c.Password}}, {"ErrorMessage"});
        EXPECT_EQ(Value(result, "RETURN_VALUE").toBool(), c.Acceptable);
        EXPECT_EQ(Value(result, "ErrorMessage").toString(), QLatin1String(c.Message));
    }

    // The access module's password change, one batch.
    TParams change;
    change.Add("Password", "ORANGE7TREE");
    change.Add("UserName", "CLERK");
    const auto changed = session->Execute(
        "UPDATE Users SET EncryptedPassword = dbo.fnqv_EncryptPassword(:Password), PwdLastChanged = "
        "GETDATE(), "
        "PwdChangeNow = 0 WHERE UserName = :UserName; SELECT @@ROWCOUNT AS Successful",
        change);
    ASSERT_TRUE(changed->Next());
    EXPECT_EQ(changed->Value(0).toInt(), 1);
    EXPECT_EQ(Value(Login(*session, "CLERK", "ORANGE7TREE"), "RETURN_VALUE").toInt(), 1);
    EXPECT_EQ(Value(Login(*session, "CLERK", TTestSite::UserPassword), "RETURN_VALUE").toInt(), 0);

    TParams check;
    check.Add("UserName", "CLERK");
    check.Add("Password", "ORANGE7TREE");
    const auto valid =
        session->Execute("SELECT dbo.fnqv_CheckPassword (:UserName, :Password) AS Valid", check);
    ASSERT_TRUE(valid->Next());
    EXPECT_EQ(valid->Value(0).toInt(), 1);
    EXPECT_FALSE(One(*site, "EmpMast", "SELECT EncryptedPassword FROM Users WHERE UserName = 'CLERK'")
                     .contains("ORANGE"));
}

TEST(SiteRoutinesTest, LoginsWithoutPasswordCheckAreRecorded) {
    const auto site = TTestSite::Shared().Copy();
    const auto session = site->Open(QStringLiteral("EmpMast"));
    const QString history = QStringLiteral(
        "{:RETURN_VALUE = CALL qvsp_WriteLoginHistory (:UserName, :Success, :PrimaryLogin, :ModuleName, "
        ":ModuleVersion, "
        ":LoginSessionKey)}");
    const auto record = [&](const char* user) {
        return Call(*session, history,
                    {{"UserName", user},
                     {"Success", true},
                     {"PrimaryLogin", true},
                     {"ModuleName", "zudaruvu"},
                     {"ModuleVersion", "1.0.0"}},
                    {"LoginSessionKey"});
    };
    const TParams windows = record("WINUSER");
    EXPECT_EQ(Value(windows, "RETURN_VALUE").toInt(), 0);
    EXPECT_EQ(Value(windows, "LoginSessionKey").toString().size(), 22);
    const TParams unknown = record("NOBODY");
    EXPECT_EQ(Value(unknown, "RETURN_VALUE").toInt(), 1);
    EXPECT_EQ(Value(unknown, "LoginSessionKey").toString(), QString());
    EXPECT_EQ(One(*site, "EmpMast", "SELECT COUNT(*) FROM LoginHistory"), QStringLiteral("2"));
}

TEST(SiteRoutinesTest, NextNumbersFollowEachOtherPerTypeAgencyAndServer) {
    const auto site = TTestSite::Shared().Copy();
    const auto session = site->Open(QStringLiteral("Cfg"));
    const QString server = TQuorvaneIni(site->IniFile()).ServerKey();
    const auto next = [&](const char* type, const char* agency, const QString& serverKey) {
        return Call(*session, NextNumberCall,
                    {{"NumberType", type}, {"Agency", agency}, {"ServerKey", serverKey}}, {"NextNumber"});
    };
    const QString year = QDate::currentDate().toString(QStringLiteral("yy"));
    const TParams first = next("MNI", "ZCSO", server);
    ASSERT_EQ(Value(first, "RETURN_VALUE").toInt(), 0) << Value(first, "NextNumber").toString().toStdString();
    const QString number = Value(first, "NextNumber").toString();
    EXPECT_TRUE(number.startsWith(QStringLiteral("ZCSO") + year + QStringLiteral("MNI")));
    EXPECT_EQ(One(*site, "MNI", "SELECT COUNT(*) FROM MNI WHERE ECSOID = '" + number + "'"),
              QStringLiteral("0"));
    const int sequence = number.right(6).toInt();
    EXPECT_EQ(Value(next("MNI", "ZCSO", server), "NextNumber").toString().right(6).toInt(), sequence + 1);
    EXPECT_EQ(Value(next("MNI", "ZCSO", QString()), "NextNumber").toString().right(6).toInt(), sequence + 2);

    const struct {
        const char* Type;
        const char* Agency;
        QString Server;
        int Code;
        const char* Description;
    } failures[] = {{"MNI", "XYZ", server, 2, "Agency 'XYZ' does not exist."},
                    {"MNI", "ZCSO", "NOSUCHSERVERKEY0000000", 3,
                     "Server key 'NOSUCHSERVERKEY0000000' is not registered in CfgServer."},
                    {"ZZZ", "ZCSO", server, 1, "There is no number series 'ZZZ' for agency 'ZCSO'."},
                    // The city's series serves this server only.
                    {"MNI", "ZPD", QString(), 1, "There is no number series 'MNI' for agency 'ZPD'."}};
    for (const auto& f : failures) {
        SCOPED_TRACE(f.Description);
        const TParams result = next(f.Type, f.Agency, f.Server);
        EXPECT_EQ(Value(result, "RETURN_VALUE").toInt(), f.Code);
        EXPECT_EQ(Value(result, "NextNumber").toString(), QLatin1String(f.Description));
    }
    EXPECT_EQ(Value(next("MNI", "ZPD", server), "NextNumber").toString(),
              QStringLiteral("ZPD") + year + "MNI000001");
}

TEST(SiteRoutinesTest, OneAddressAndOnePhonePerTypeIsCurrent) {
    const auto site = TTestSite::Shared().Copy();
    const auto session = site->Open(QStringLiteral("MNI"));
    const auto address = site->Rows(
        "MNI", "SELECT TOP 1 ECSOID, UniqueKey FROM MNI_ADD WHERE CurrentAdd = 0 ORDER BY UniqueKey");
    ASSERT_EQ(address.size(), 1u);
    const QString setAddress =
        QStringLiteral("{:RETURN_VALUE = CALL spqv_SetAddressCurrent (:MNINumber, :UniqueKey)}");
    EXPECT_EQ(
        Value(Call(*session, setAddress, {{"MNINumber", address[0][0]}, {"UniqueKey", address[0][1]}}, {}),
              "RETURN_VALUE")
            .toInt(),
        0);
    EXPECT_EQ(site->Rows("MNI", "SELECT UniqueKey FROM MNI_ADD WHERE CurrentAdd = 1 AND ECSOID = '" +
                                    address[0][0] + "'"),
              (std::vector<QStringList>{{address[0][1]}}));
    // A key of another person's address changes nothing.
    EXPECT_EQ(Value(Call(*session, setAddress,
                         {{"MNINumber", address[0][0]}, {"UniqueKey", "0000000000000000000000"}}, {}),
                    "RETURN_VALUE")
                  .toInt(),
              1);
    EXPECT_EQ(One(*site, "MNI",
                  "SELECT COUNT(*) FROM MNI_ADD WHERE CurrentAdd = 1 AND ECSOID = '" + address[0][0] + "'"),
              QStringLiteral("1"));

    const auto phone =
        site->Rows("MNI", "SELECT TOP 1 MNINo, UniqueKey, PhoneType FROM MNI_PHONE WHERE PrimaryNumber = 0");
    ASSERT_EQ(phone.size(), 1u);
    Call(*session,
         QStringLiteral("{:RETURN_VALUE = CALL spqv_SetPhoneCurrent (:MNINumber, :UniqueKey, :PhoneType)}"),
         {{"MNINumber", phone[0][0]}, {"UniqueKey", phone[0][1]}, {"PhoneType", phone[0][2].toInt()}}, {});
    EXPECT_EQ(
        site->Rows("MNI", QStringLiteral(
                              "SELECT UniqueKey FROM MNI_PHONE WHERE PrimaryNumber = 1 AND MNINo = '%1' AND "
                              "PhoneType = %2")
                              .arg(phone[0][0], phone[0][2])),
        (std::vector<QStringList>{{phone[0][1]}}));
}

TEST(SiteRoutinesTest, SharedSettingsTakeKeysMadeByTheDatabase) {
    const auto site = TTestSite::Shared().Copy();
    const auto session = site->Open(QStringLiteral("Cfg"));
    TParams params;
    params.Add("VariableGroup", "DriverLicenseScan");
    params.Add("VariableId", "ComPort (WS1)");
    params.Add("VariableValue", "3");
    session->Execute(
        "INSERT INTO SharedIni (VariableGroup, VariableId, VariableValue,UniqueKey)\r\nVALUES \r\n "
        "(:VariableGroup, :VariableId, :VariableValue, qvadmin.dbo.fnqv_GetUniqueID(NEWID()))",
        params);
    EXPECT_EQ(
        One(*site, "Cfg", "SELECT LEN(UniqueKey) FROM SHAREDINI WHERE VariableGroup = 'DriverLicenseScan'"),
        QStringLiteral("22"));
    EXPECT_EQ(
        One(*site, "Cfg", "SELECT qvadmin.dbo.fnqv_GetUniqueID('00000000-0000-0000-0000-000000000000')"),
        QString(22, u'0'));
    EXPECT_THROW(site->Rows("Cfg", "SELECT qvadmin.dbo.fnqv_GetUniqueID('no guid')"), EDatabaseError);
}

TEST(SiteRoutinesTest, DatesAgesAndJuveniles) {
    const TTestSite& site = TTestSite::Shared();
    const auto day = [](int y, int m, int d) { return QString::number(DayNumberOf(QDate(y, m, d))); };
    const struct {
        const char* Expression;
        QString Value;
    } cases[] = {
        {"CFG.dbo.JustTheDate('2024-06-30T13:45:00.000')", day(2024, 6, 30)},
        {"CFG.dbo.JustTheDate('6/30/2024')", day(2024, 6, 30)},
        {"CFG.dbo.JustTheDate(NULL)", "NULL"},
        {"cfg.dbo.fnqv_AgeOnDate('2000-07-01T00:00:00.000', '2024-06-30T23:00:00.000')", "23"},
        {"cfg.dbo.fnqv_AgeOnDate('2000-07-01T00:00:00.000', '2024-07-01T00:00:00.000')", "24"},
        {"cfg.dbo.fnqv_AgeOnDate(NULL, GETDATE())", "NULL"},
        {"Cfg.dbo.fnqv_IsJuvenile2('2007-01-01T00:00:00.000', '2024-12-31T00:00:00.000', GetDate(), "
         "'General')",
         "1"},
        {"Cfg.dbo.fnqv_IsJuvenile2('2006-01-01T00:00:00.000', '2024-12-31T00:00:00.000', GetDate(), 'S')",
         "0"},
        {"Cfg.dbo.fnqv_IsJuvenile2('2007-01-01T00:00:00.000', NULL, '2024-12-31T00:00:00.000', 'V')", "1"},
        {"Cfg.dbo.fnqv_IsJuvenile2(NULL, GetDate(), GetDate(), 'General')", "0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Expression);
        EXPECT_EQ(One(site, "MNI", QStringLiteral("SELECT ") + QLatin1String(c.Expression)), c.Value);
    }
    // The person search's age and juvenile columns, over every person.
    const auto rows = site.Rows(
        "MNI",
        "SELECT MNI.DOB, ISNULL(CAST(cfg.dbo.fnqv_AgeOnDate(MNI.DOB, GETDATE()) AS varchar(5)), "
        "MNI.APPROX_AGE) AS "
        "APPROX_AGE, Cfg.dbo.fnqv_IsJuvenile2(MNI.DOB, GetDate(), GetDate(), 'General') AS Juv FROM MNI");
    ASSERT_FALSE(rows.empty());
    for (const QStringList& row : rows) {
        if (row[0] == u"NULL")
            continue;
        EXPECT_EQ(row[2] == u"1", row[1].toInt() < 18) << row.join(u' ').toStdString();
    }
}

}  // namespace
