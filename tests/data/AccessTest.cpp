// The access module on a generated site: access levels and their cache, the login with
// its dialogs, Windows authentication, logout, employee and agency facts, passwords.

#include "ScriptedLoginUI.h"

#include "data/QuorvaneEurekaProcs7.h"
#include "data/StatementTrace.h"
#include "data/SystemFacts.h"
#include "data/dmAccess.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/SiteFixture.h"

#include <QDir>

#include <gtest/gtest.h>

namespace {

const QString Caption = QStringLiteral("ZUD ARUVU UTILITY");
const QString DialogTitle = QStringLiteral("Marbrook Login: ZUD ARUVU UTILITY [change allowed]");

template <typename TAction>
quint64 StatementsOf(TAction&& action) {
    const quint64 before = StatementsSent();
    action();
    return StatementsSent() - before;
}

class AccessTest : public ::testing::Test {
protected:
    void SetUp() override {
        Site = TTestSite::Shared().Copy();
        // The generated site lets its creator in by the account; most tests want the dialog.
        Site->SetSiteSetting(QStringLiteral("UserAccess"), QStringLiteral("UseWindowsAuthentication"),
                             QStringLiteral("0"));
    }

    std::unique_ptr<TdtmAccess> NewAccess(ILoginUI& ui) {
        return std::make_unique<TdtmAccess>(ui, Site->Environment());
    }
    std::unique_ptr<TdtmAccess> NewAccess() { return NewAccess(Ui); }

    QString Value(const QString& database, const QString& sql) const {
        const auto rows = Site->Rows(database, sql);
        return rows.empty() ? QString() : rows.front().front();
    }
    QString OpenSessions(const QString& userName) const {
        return Value(
            QStringLiteral("EmpMast"),
            QStringLiteral("SELECT COUNT(*) FROM LoginSessions WHERE UserName = '%1' AND LogoutTime IS NULL")
                .arg(userName));
    }

    std::unique_ptr<TTestSite> Site;
    TScriptedLoginUI Ui;
};

TEST_F(AccessTest, AccessLevelsAreTrimmedUpperCasedCodesWithXXForNone) {
    Site->Run(
        QStringLiteral("UserAccess"),
        QStringLiteral("UPDATE AccessV4 SET [Level] = 'fa ' WHERE PerNo = '00002' AND Section = 'MERGE'"));
    const auto access = NewAccess();
    const struct {
        const char *Login, *Suite, *Module, *Section, *Level;
    } cases[] = {
        {"ADMIN", "VAZ", "ZUDARUVU", "MERGE", "FA"},      {" admin ", " vaz", "zudaruvu ", "merge", "FA"},
        {"CLERK", "VAZ", "ZUDARUVU", "MERGE", "FA"},       // stored as "fa "
        {"CLERK", "VAZ_MNI", "SpecialTrk", "View", "XX"},  // no row
        {"NOBODY", "VAZ", "ZUDARUVU", "MERGE", "XX"},      // no user
    };
    for (const auto& c : cases)
        EXPECT_EQ(access->GetAccessLevel(QLatin1String(c.Login), QLatin1String(c.Suite),
                                         QLatin1String(c.Module), QLatin1String(c.Section)),
                  QLatin1String(c.Level))
            << c.Login << ' ' << c.Section;
    EXPECT_EQ(access->GetLoginPERNO(QStringLiteral(" admin ")), QStringLiteral("00001"));
    EXPECT_EQ(StatementsOf([&] {
                  EXPECT_EQ(access->GetAccessLevel({}, QStringLiteral("VAZ"), QStringLiteral("ZUDARUVU"),
                                                   QStringLiteral("MERGE")),
                            QStringLiteral("XX"));
              }),
              0u);
}

TEST_F(AccessTest, CachedAnswersReachTheDatabaseOnceForTheWholeRun) {
    const auto access = NewAccess();
    const auto ask = [&](const char* login, const char* section) {
        return StatementsOf([&] {
            access->GetAccessLevel(QLatin1String(login), QStringLiteral("VAZ"), QStringLiteral("ZUDARUVU"),
                                   QLatin1String(section));
        });
    };
    EXPECT_GT(ask("ADMIN", "MERGE"), 0u);
    EXPECT_EQ(ask("ADMIN", "MERGE"), 0u);
    EXPECT_EQ(ask("admin", "merge"), 0u);
    EXPECT_GT(ask("ADMIN", "NOSUCHSECTION"), 0u);
    EXPECT_EQ(ask("ADMIN", "NOSUCHSECTION"), 0u) << "an XX is kept too";
    EXPECT_GT(ask("NOBODY", "MERGE"), 0u);
    EXPECT_GT(ask("NOBODY", "MERGE"), 0u) << "a login without a personnel number is asked again";

    Site->Run(QStringLiteral("UserAccess"),
              QStringLiteral("UPDATE AccessV4 SET [Level] = 'RO' WHERE PerNo = '00001'"));
    EXPECT_EQ(access->GetAccessLevel(QStringLiteral("ADMIN"), QStringLiteral("VAZ"),
                                     QStringLiteral("ZUDARUVU"), QStringLiteral("MERGE")),
              QStringLiteral("FA"));
}

TEST_F(AccessTest, WithoutCachingEveryQuestionReachesTheDatabase) {
    Site->SetSiteSetting(QStringLiteral("UserAccess"), QStringLiteral("PermissionCaching"),
                         QStringLiteral("0"));
    const auto access = NewAccess();
    const auto level = [&] {
        return access->GetAccessLevel(QStringLiteral("ADMIN"), QStringLiteral("VAZ"),
                                      QStringLiteral("ZUDARUVU"), QStringLiteral("MERGE"));
    };
    EXPECT_EQ(level(), QStringLiteral("FA"));
    EXPECT_GT(StatementsOf(level), 0u);
    Site->Run(QStringLiteral("UserAccess"),
              QStringLiteral("UPDATE AccessV4 SET [Level] = 'RO' WHERE PerNo = '00001'"));
    EXPECT_EQ(level(), QStringLiteral("RO"));
}

TEST_F(AccessTest, AWrongPasswordIsShownForFiveSecondsAndTheDialogAsksAgain) {
    Ui.LoginEntries = {{QStringLiteral("ADMIN"), QStringLiteral("NOTMYPASSWORD1"), false},
                       {QStringLiteral("ADMIN"), TTestSite::AdminPassword, false}};
    const auto access = NewAccess();
    int handlerRuns = 0;
    access->AddAfterLoginEvent([&](TdtmAccess& sender) {
        ++handlerRuns;
        EXPECT_EQ(&sender, access.get());
        EXPECT_EQ(sender.UserName(), QStringLiteral("ADMIN"));
    });

    EXPECT_EQ(access->Login(Caption, true), QStringLiteral("ADMIN"));
    EXPECT_EQ(Ui.LoginCaptions, QStringList({DialogTitle, DialogTitle}));
    EXPECT_EQ(Ui.TimedMessages,
              QStringList{QStringLiteral("Invalid Login Attempt: Invalid user name or password. (5 s)")});
    EXPECT_TRUE(Ui.Errors.isEmpty()) << Ui.Errors.join(u'\n').toStdString();
    EXPECT_EQ(handlerRuns, 1);
    EXPECT_EQ(access->UserName(), QStringLiteral("ADMIN"));
    EXPECT_EQ(access->AgencyAbbrev(), QStringLiteral("ZCSO"));
    EXPECT_TRUE(access->CanViewJuvenileInfo());
    EXPECT_EQ(access->LoginSessionKey().size(), 22);
    EXPECT_EQ(OpenSessions(QStringLiteral("ADMIN")), QStringLiteral("1"));

    const TErrorReportContext& context = ErrorReportContext();
    EXPECT_EQ(context.CurrentUserName, QStringLiteral("ADMIN"));
    EXPECT_EQ(context.CustomInfo.FieldNames(), QStringList({"QVPerNo", "QVUserName", "QVFullName",
                                                            "QVAgencyName", "QVAgencyAbbrev", "QVState"}));
    EXPECT_EQ(
        context.CustomInfo.FieldValues(),
        QStringList({"00001", "ADMIN", "TAYLOR MORGAN", "ZUDARUVU COUNTY SHERIFF'S OFFICE", "ZCSO", "FL"}));

    access->Logout();
    EXPECT_EQ(OpenSessions(QStringLiteral("ADMIN")), QStringLiteral("0"));
    EXPECT_TRUE(access->UserName().isEmpty());
    EXPECT_TRUE(access->LoginSessionKey().isEmpty());
    EXPECT_FALSE(access->CanViewJuvenileInfo());
}

TEST_F(AccessTest, AnExpiredOrRequestedPasswordChangeMustBeConfirmed) {
    const QString expired = QStringLiteral("Your password has expired and must be changed.");
    const struct {
        bool Expired, Requested;
        std::deque<bool> Answers;
        bool LoggedIn;
    } cases[] = {
        {true, false, {false}, false}, {true, true, {true}, true}, {false, true, {false}, false},
        {false, true, {true}, true},   {false, false, {}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "expired " << c.Expired << ", requested " << c.Requested
                                        << ", answer " << (c.Answers.empty() ? -1 : int(c.Answers.front())));
        Site->Run(QStringLiteral("EmpMast"),
                  QStringLiteral("UPDATE Users SET PwdChangeNow = %1 WHERE UserName = 'CLERK'")
                      .arg(int(c.Expired)));
        TScriptedLoginUI ui;
        ui.LoginEntries = {{QStringLiteral("CLERK"), TTestSite::UserPassword, c.Requested}};
        ui.ChangeAnswers = c.Answers;
        auto access = NewAccess(ui);

        EXPECT_EQ(access->Login(Caption, true), c.LoggedIn ? QStringLiteral("CLERK") : QString());
        if (c.Expired || c.Requested) {
            ASSERT_EQ(ui.ChangeRequests.size(), 1u);
            EXPECT_EQ(ui.ChangeRequests[0].UserName, QStringLiteral("CLERK"));
            EXPECT_FALSE(ui.ChangeRequests[0].RequireOldPassword);
            EXPECT_EQ(ui.ChangeRequests[0].Message, c.Expired ? expired : QString());
        } else {
            EXPECT_TRUE(ui.ChangeRequests.empty());
        }
        EXPECT_EQ(access->LoginSessionKey().isEmpty(), !c.LoggedIn);
        EXPECT_EQ(access->UserName().isEmpty(), !c.LoggedIn);
        // A login that does not happen leaves no session open on the server.
        EXPECT_EQ(OpenSessions(QStringLiteral("CLERK")),
                  c.LoggedIn ? QStringLiteral("1") : QStringLiteral("0"));
        access.reset();
        EXPECT_EQ(OpenSessions(QStringLiteral("CLERK")), QStringLiteral("0"))
            << "destroying the module logs out";
        EXPECT_TRUE(ui.Errors.isEmpty()) << ui.Errors.join(u'\n').toStdString();
    }
}

TEST_F(AccessTest, TheOperatingSystemAccountLogsInWithoutTheDialogWhenItsUserAllowsIt) {
    Site->SetSiteSetting(QStringLiteral("UserAccess"), QStringLiteral("UseWindowsAuthentication"),
                         QStringLiteral("1"));
    const auto access = NewAccess();
    EXPECT_EQ(access->GetWindowsUserName(), OsUserName().left(30));
    int handlerRuns = 0;
    access->AddAfterLoginEvent([&](TdtmAccess&) { ++handlerRuns; });

    EXPECT_EQ(access->Login(Caption, true), QStringLiteral("WINUSER"));
    EXPECT_TRUE(Ui.LoginCaptions.isEmpty());
    EXPECT_EQ(handlerRuns, 2) << "once when the user is set, once after the login";
    EXPECT_TRUE(access->CanViewJuvenileInfo());
    EXPECT_TRUE(access->LoginSessionKey().isEmpty());
    EXPECT_EQ(Value(QStringLiteral("EmpMast"),
                    QStringLiteral(
                        "SELECT COUNT(*) FROM LoginHistory WHERE UserName = 'WINUSER' AND Success = 1 AND "
                        "Reason = 'no password check'")),
              QStringLiteral("1"));

    // Without a session key no procedure is called, and the user is still forgotten.
    EXPECT_EQ(StatementsOf([&] { access->Logout(); }), 0u);
    EXPECT_TRUE(access->UserName().isEmpty());
    EXPECT_FALSE(access->CanViewJuvenileInfo());

    // A check that is not the program's own login always asks.
    EXPECT_EQ(access->Login(Caption, false), QString());
    EXPECT_EQ(Ui.LoginCaptions.size(), 1);

    Site->Run(QStringLiteral("EmpMast"),
              QStringLiteral("UPDATE Users SET UseWindowsAuthentication = 0 WHERE UserName = 'WINUSER'"));
    EXPECT_EQ(access->Login(Caption, true), QString());
    EXPECT_EQ(Ui.LoginCaptions.size(), 2);
    EXPECT_TRUE(Ui.Errors.isEmpty()) << Ui.Errors.join(u'\n').toStdString();
}

TEST_F(AccessTest, AnErrorInsideTheLoginIsShownWithoutThePasswordAndGivesNoUser) {
    Site->Run(QStringLiteral("EmpMast"), QStringLiteral("DROP TABLE LoginHistory"));
    // A server may quote what it was given; here the password is a word of the error itself.
    const QString password = QStringLiteral("LoginHistory");
    Ui.LoginEntries = {{QStringLiteral("ADMIN"), password, false}};
    const auto access = NewAccess();

    EXPECT_EQ(access->Login(Caption, true), QString());
    ASSERT_EQ(Ui.Errors.size(), 1);
    EXPECT_FALSE(Ui.Errors[0].contains(password)) << Ui.Errors[0].toStdString();
    EXPECT_TRUE(Ui.Errors[0].contains(QStringLiteral("********"))) << Ui.Errors[0].toStdString();
    EXPECT_TRUE(access->UserName().isEmpty());
}

TEST_F(AccessTest, EmployeeAndAgencyFacts) {
    Site->Run(QStringLiteral("EmpMast"),
              QStringLiteral("UPDATE EmpMast SET MNAME = 'Q', PrimaryAgency = 'ZPD' WHERE PERNO = '00002'"));
    const auto access = NewAccess();

    EXPECT_EQ(access->GetUserLongName(QStringLiteral("ADMIN"), true), QStringLiteral("MORGAN, TAYLOR"));
    EXPECT_EQ(access->GetUserLongName(QStringLiteral("ADMIN"), false), QStringLiteral("TAYLOR MORGAN"));
    EXPECT_EQ(access->GetUserLongName(QStringLiteral("CLERK"), true), QStringLiteral("BENNETT, JAMIE Q"));
    EXPECT_EQ(access->GetUserLongName(QStringLiteral("CLERK"), false), QStringLiteral("JAMIE Q BENNETT"));
    EXPECT_EQ(access->GetUserLongName(QStringLiteral("O'BRIEN"), false), QString());
    EXPECT_TRUE(access->CheckUserExists(QStringLiteral("clerk")));
    EXPECT_FALSE(access->CheckUserExists(QStringLiteral("O'BRIEN")));
    EXPECT_EQ(access->GetEmployeeNameByPerNo(QStringLiteral("00001")), QStringLiteral("MORGAN, TAYLOR"));

    EXPECT_EQ(access->GetUserPrimaryAgency(QStringLiteral("CLERK")), QStringLiteral("ZPD"));
    EXPECT_EQ(access->GetUserPrimaryAgency(QStringLiteral("NOBODY")), QString());
    EXPECT_EQ(access->GetUserPrimaryAgency(QStringLiteral(" ")), QString());
    EXPECT_EQ(access->GetPrimaryAgency(), QStringLiteral("ZCSO"));
    EXPECT_EQ(access->GetAgencyNameFromAbrev(QStringLiteral("ZPD")),
              QStringLiteral("ZUDARUVU POLICE DEPARTMENT"));
    EXPECT_EQ(access->GetAgencyNameFromAbrev(QStringLiteral("NONE")), QString());
    EXPECT_EQ(access->GetPrimaryAgencyState(QStringLiteral("ZPD")), QStringLiteral("FL"));
    EXPECT_EQ(access->GetPrimaryAgencyState(QStringLiteral(" ")), QString());
    EXPECT_EQ(QDir::cleanPath(access->GetLibPath()), QDir(Site->Folder()).filePath(QStringLiteral("lib")));
}

TEST_F(AccessTest, PasswordsAreCheckedJudgedAndChanged) {
    Site->Run(QStringLiteral("EmpMast"),
              QStringLiteral("UPDATE Users SET PwdChangeNow = 1 WHERE UserName = 'CLERK'"));
    const auto access = NewAccess();
    const QString clerk = QStringLiteral("CLERK");
    const QString newPassword = QStringLiteral("ORANGE7TREE");
    EXPECT_TRUE(access->CheckUserPassWord(clerk, TTestSite::UserPassword));
    EXPECT_FALSE(access->CheckUserPassWord(clerk, newPassword));

    QString reason;
    EXPECT_FALSE(access->CheckPasswordStrength(clerk, QStringLiteral("ABC"), reason));
    EXPECT_FALSE(reason.isEmpty());
    EXPECT_FALSE(access->UpdateUserPassword(clerk, QStringLiteral("ABC"), reason));
    EXPECT_FALSE(reason.isEmpty());
    EXPECT_TRUE(access->CheckUserPassWord(clerk, TTestSite::UserPassword));

    EXPECT_TRUE(access->UpdateUserPassword(clerk, newPassword, reason));
    EXPECT_TRUE(reason.isEmpty());
    EXPECT_TRUE(access->CheckUserPassWord(clerk, newPassword));
    EXPECT_FALSE(access->CheckUserPassWord(clerk, TTestSite::UserPassword));
    EXPECT_EQ(Value(QStringLiteral("EmpMast"),
                    QStringLiteral("SELECT PwdChangeNow FROM Users WHERE UserName = 'CLERK'")),
              QStringLiteral("false"));

    EXPECT_FALSE(access->UpdateUserPassword(QStringLiteral("NOBODY"), newPassword, reason));
    EXPECT_EQ(reason, QStringLiteral("Unable to update password."));
}

}  // namespace
