// The password reader of the headless tools: its options, an owner-only file, a descriptor
// and the environment. (That the environment block no longer shows the password is seen
// from outside, in the tools' own test.)

#include "data/PasswordSource.h"

#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

QString WriteFile(const QString& fileName, const QByteArray& content, QFile::Permissions permissions) {
    QFile file(fileName);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
    file.close();
    EXPECT_TRUE(file.setPermissions(permissions));
    return fileName;
}

// The message of the error that action fails with; empty when it does not fail.
template <typename TAction>
QString Failure(TAction&& action) {
    try {
        action();
    } catch (const EQvError& error) {
        return error.Message();
    }
    return {};
}

TEST(PasswordSourceTest, TakesItsOptionsOutOfTheArgumentsAndRefusesBadOnes) {
    QStringList arguments = {"--user", "ADMIN", "--password-file", "pw", "groups", "--user-password-fd", "4"};
    TPasswordSource::TakeFrom(arguments, QStringLiteral("--password"), false);
    EXPECT_EQ(arguments, QStringList({"--user", "ADMIN", "groups", "--user-password-fd", "4"}));
    TPasswordSource::TakeFrom(arguments, QStringLiteral("--user-password"), false);
    EXPECT_EQ(arguments, QStringList({"--user", "ADMIN", "groups"}));

    const std::pair<QStringList, QString> bad[] = {
        {{"groups", "--password-fd"}, "--password-fd needs a value."},
        {{"--password-file"}, "--password-file needs a value."},
        {{"--password-fd", "three"}, "--password-fd needs the number of an open file descriptor."},
        {{"--password-fd", "-1"}, "--password-fd needs the number of an open file descriptor."},
        {{"--password-fd", "3", "--password-file", "pw"},
         "Give --password-fd or --password-file, not both."}};
    for (const auto& [given, message] : bad) {
        SCOPED_TRACE(given.join(u' ').toStdString());
        QStringList rest = given;
        EXPECT_EQ(Failure([&] { TPasswordSource::TakeFrom(rest, QStringLiteral("--password"), false); }),
                  message);
    }
}

TEST(PasswordSourceTest, ReadsTheFirstLineOfAFileOnlyItsOwnerMayRead) {
    const QTemporaryDir folder;
    const auto source = [&](const QString& file) {
        QStringList arguments = {"--password-file", file};
        return TPasswordSource::TakeFrom(arguments, QStringLiteral("--password"), false);
    };
    const QFile::Permissions owner = QFile::ReadOwner | QFile::WriteOwner;
    TPasswordSource own = source(WriteFile(folder.filePath("own"), "Secret 1\r\nsecond line\n", owner));
    EXPECT_EQ(own.TakeGiven(), QStringLiteral("Secret 1"));
    EXPECT_EQ(own.TakeGiven(), std::nullopt) << "a given password serves once";

    for (const QFile::Permission other : {QFile::ReadGroup, QFile::ReadOther}) {
        const QString shared = WriteFile(folder.filePath("shared"), "SECRET123\n", owner | other);
        const QString message = Failure([&] { source(shared).TakeGiven(); });
        EXPECT_TRUE(message.contains(QStringLiteral("can be read by other accounts")))
            << message.toStdString();
        EXPECT_FALSE(message.contains(QStringLiteral("SECRET123")));
    }
    EXPECT_EQ(Failure([&] { source(WriteFile(folder.filePath("empty"), "\n", owner)).TakeGiven(); }),
              QStringLiteral("No password in the password file %1.").arg(folder.filePath("empty")));
    EXPECT_TRUE(Failure([&] {
                    source(folder.filePath("missing")).TakeGiven();
                }).startsWith(QStringLiteral("Cannot read the password file ")));
}

TEST(PasswordSourceTest, ReadsOneLineFromADescriptorAndLeavesTheRestInIt) {
    int pipe[2];
    ASSERT_EQ(::pipe2(pipe, O_CLOEXEC), 0);
    const auto closeRead = qScopeGuard([&] { ::close(pipe[0]); });
    ASSERT_EQ(::write(pipe[1], "pass word\nrest", 14), 14);
    ::close(pipe[1]);

    QStringList arguments = {"--password-fd", QString::number(pipe[0])};
    EXPECT_EQ(TPasswordSource::TakeFrom(arguments, QStringLiteral("--password"), false).TakeGiven(),
              QStringLiteral("pass word"));
    char rest[8] = {};
    EXPECT_EQ(::read(pipe[0], rest, sizeof rest), 4);
    EXPECT_STREQ(rest, "rest");

    arguments = {"--password-fd", "999"};
    EXPECT_EQ(Failure([&] {
                  TPasswordSource::TakeFrom(arguments, QStringLiteral("--password"), false).TakeGiven();
              }),
              QStringLiteral("No file descriptor 999 is open to read the password from."));
}

TEST(PasswordSourceTest, TakesThePasswordOutOfTheEnvironmentAtOnce) {
    const auto unset = qScopeGuard([] { qunsetenv("ZUDARUVU_PASSWORD"); });
    qputenv("ZUDARUVU_PASSWORD", "from env 1");
    QStringList arguments = {"groups"};
    TPasswordSource user = TPasswordSource::TakeFrom(arguments, QStringLiteral("--user-password"), false);
    EXPECT_TRUE(qEnvironmentVariableIsSet("ZUDARUVU_PASSWORD")) << "only the source that reads it takes it";
    EXPECT_EQ(user.TakeGiven(), std::nullopt);

    TPasswordSource source = TPasswordSource::TakeFrom(arguments);
    EXPECT_FALSE(qEnvironmentVariableIsSet("ZUDARUVU_PASSWORD"));
    EXPECT_EQ(source.TakeGiven(), QStringLiteral("from env 1"));
    EXPECT_EQ(source.TakeGiven(), std::nullopt);

    // A file given as well wins, and the environment is cleared all the same.
    const QTemporaryDir folder;
    qputenv("ZUDARUVU_PASSWORD", "from env 2");
    arguments = {"--password-file",
                 WriteFile(folder.filePath("pw"), "from file\n", QFile::ReadOwner | QFile::WriteOwner)};
    source = TPasswordSource::TakeFrom(arguments);
    EXPECT_FALSE(qEnvironmentVariableIsSet("ZUDARUVU_PASSWORD"));
    EXPECT_EQ(source.TakeGiven(), QStringLiteral("from file"));
}

}  // namespace
