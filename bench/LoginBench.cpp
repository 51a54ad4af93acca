// What a login costs on the embedded site's login routine (qvsp_Login), for a known user with
// the right password, with a wrong one, and for a user name that does not exist. An attacker
// who sees the last two differ learns which user names exist: their ratio should be 1.

#include "tests/support/SiteFixture.h"

#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {

using TClock = std::chrono::steady_clock;

constexpr int Rounds = 15;

const QString LoginCall = QStringLiteral(
    "{:RETURN_VALUE = CALL qvsp_Login (:UserName, :Password, :PasswordExpired, :ErrorMessage, :PrimaryLogin, "
    ":ModuleName, :ModuleVersion, :LoginSessionKey)}");

struct TKind {
    const char* Name;
    QString UserName;
    QString Password;
    std::vector<double> Milliseconds;
};

double Login(TSqlSession& session, const TKind& kind) {
    TParams params;
    params.Add(QStringLiteral("RETURN_VALUE"), {}, TFieldType::Integer, TParamDirection::Result);
    params.Add(QStringLiteral("UserName"), kind.UserName);
    params.Add(QStringLiteral("Password"), kind.Password);
    params.Add(QStringLiteral("PrimaryLogin"), false);
    params.Add(QStringLiteral("ModuleName"), QStringLiteral("bench_login"));
    params.Add(QStringLiteral("ModuleVersion"), QStringLiteral("1"));
    for (const char* output : {"PasswordExpired", "ErrorMessage", "LoginSessionKey"})
        params.Add(QLatin1String(output), {}, TFieldType::Unknown, TParamDirection::InputOutput);
    const auto start = TClock::now();
    session.Execute(LoginCall, params);
    return std::chrono::duration<double, std::milli>(TClock::now() - start).count();
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    TSiteBuildOptions options = TTestSite::SmallSiteOptions();
    options.Seed.Persons = 50;
    const TTestSite site(options);
    const auto session = site.Open(QStringLiteral("EmpMast"));

    std::vector<TKind> kinds = {{"right password", QStringLiteral("ADMIN"), TTestSite::AdminPassword, {}},
                                {"wrong password", QStringLiteral("ADMIN"), QStringLiteral("WRONG1234"), {}},
                                {"unknown user", QStringLiteral("NOBODY"), QStringLiteral("WRONG1234"), {}}};
    // Interleaved, so that a slower moment of the machine falls on every kind alike.
    for (int round = 0; round < Rounds; ++round) {
        for (TKind& kind : kinds)
            kind.Milliseconds.push_back(Login(*session, kind));
    }
    std::printf("qvsp_Login on the embedded site, median of %d calls each:\n", Rounds);
    for (const TKind& kind : kinds)
        std::printf("  %-15s %8.1f ms\n", kind.Name, Median(kind.Milliseconds));
    std::printf("unknown user / wrong password: %.2f\n",
                Median(kinds[2].Milliseconds) / Median(kinds[1].Milliseconds));
    return 0;
}
