// The help bridge: a missing file, a local file opened where it is, and a help file on a
// network share copied once into a private folder under the first free of its numbered names.

#include "ScriptedShellUI.h"

#include "app/QvHtmlHelp.h"
#include "data/QuorvaneCfg.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/SiteFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

class HtmlHelpTest : public ::testing::Test {
protected:
    // The folder "share" is a network volume, "disk" a local one.
    TSiteEnvironment Environment() const {
        const QString root = FFolder.path();
        return {root + QStringLiteral("/"), [root] {
                    return std::vector<TMountedVolume>{
                        {QStringLiteral("/"), QStringLiteral("ext4")},
                        {root + QStringLiteral("/share"), QStringLiteral("nfs4")}};
                }};
    }

    QString HelpFile(const QString& relativePath, const QByteArray& contents) const {
        const QString path = QDir(FFolder.path()).filePath(relativePath);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(contents);
        return path;
    }

    QTemporaryDir FFolder;
    TScriptedShellUI FUi;
    QStringList FOpened;
    TQvHtmlHelp FHelp{FUi, Environment(), [this](const QString& file) {
                          FOpened.append(file);
                          return true;
                      }};
};

QByteArray Contents(const QString& path) {
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

TEST_F(HtmlHelpTest, AMissingFileIsNamedInAnError) {
    FHelp.SetHelpFile(QDir(FFolder.path()).filePath(QStringLiteral("help/../help/Tindaris_ZUDAruvu.chm")));
    FHelp.ShowHelp();
    EXPECT_EQ(FUi.Login.Messages,
              QStringList(QStringLiteral("Error: Help file '%1/help/Tindaris_ZUDAruvu.chm' not found.")
                              .arg(FFolder.path())));
    EXPECT_TRUE(FOpened.isEmpty());
}

TEST_F(HtmlHelpTest, ALocalFileOpensWhereItIs) {
    FHelp.SetHelpFile(HelpFile(QStringLiteral("disk/Tindaris_ZUDAruvu.chm"), "local"));
    FHelp.ShowHelp();
    EXPECT_EQ(FOpened, QStringList(FHelp.HelpFile()));
    EXPECT_TRUE(FHelp.LocalCopies().isEmpty());
}

TEST_F(HtmlHelpTest, AFileOnANetworkShareIsCopiedOnceUnderTheFirstFreeName) {
    // Three help files of one name in three folders of the share, one with a lower-case extension.
    const QString first = HelpFile(QStringLiteral("share/a/Tindaris_ZUDAruvu.CHM"), QByteArray(10000, 'a'));
    const QString second = HelpFile(QStringLiteral("share/b/Tindaris_ZUDAruvu.CHM"), "second");
    const QString third = HelpFile(QStringLiteral("share/c/Tindaris_ZUDAruvu.chm"), "third");
    ::chmod(QFile::encodeName(first).constData(), 0640);
    for (const QString& file : {first, first, second, third})
        FHelp.OpenHTMLHelpFile(file);

    ASSERT_EQ(FOpened.size(), 4);
    EXPECT_EQ(FOpened[0], FOpened[1]) << "the second time reuses the copy";
    const QStringList names = {QFileInfo(FOpened[0]).fileName(), QFileInfo(FOpened[2]).fileName(),
                               QFileInfo(FOpened[3]).fileName()};
    EXPECT_EQ(names,
              QStringList({"Tindaris_ZUDAruvu.CHM", "Tindaris_ZUDAruvu0.CHM", "Tindaris_ZUDAruvu1.CHM"}));
    EXPECT_EQ(Contents(FOpened[0]), Contents(first));
    EXPECT_EQ(Contents(FOpened[3]), "third");
    EXPECT_EQ(QFileInfo(FOpened[0]).lastModified(), QFileInfo(first).lastModified());
    EXPECT_EQ(QFileInfo(FOpened[0]).permissions(), QFileInfo(first).permissions());
    EXPECT_FALSE(FOpened[0].startsWith(FFolder.path()));
    const QFileInfo localFolder(QFileInfo(FOpened[0]).absolutePath());
    EXPECT_EQ(localFolder.permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteOther), 0)
        << "a private folder";

    // A copy that went meanwhile is made again.
    QFile::remove(FOpened[2]);
    FHelp.OpenHTMLHelpFile(second);
    EXPECT_TRUE(QFileInfo::exists(FOpened.last()));
    EXPECT_EQ(FHelp.LocalCopies().size(), 3);
}

TEST_F(HtmlHelpTest, WinHelpFilesAndOtherFilesOnTheShareAreNotCopied) {
    FHelp.SetHelpFile(HelpFile(QStringLiteral("share/Old.HLP"), "winhelp"));
    FHelp.ShowHelp();
    FHelp.OpenHTMLHelpFile(HelpFile(QStringLiteral("share/manual.pdf"), "pdf"));
    EXPECT_EQ(FOpened, QStringList({FHelp.HelpFile(),
                                    QDir(FFolder.path()).filePath(QStringLiteral("share/manual.pdf"))}));
    EXPECT_TRUE(FHelp.LocalCopies().isEmpty());
}

TEST_F(HtmlHelpTest, TheCopiesGoWithTheBridge) {
    QString copy;
    {
        TQvHtmlHelp help(FUi, Environment(), [&copy](const QString& file) {
            copy = file;
            return true;
        });
        help.OpenHTMLHelpFile(HelpFile(QStringLiteral("share/Tindaris_ZUDAruvu.chm"), "help"));
        ASSERT_TRUE(QFileInfo::exists(copy));
    }
    EXPECT_FALSE(QFileInfo::exists(copy));
}

TEST(SiteHelpFileTest, IsInTheSitesHelpFolder) {
    const TQuorvaneIni site(TTestSite::Shared().Environment());
    EXPECT_EQ(QFileInfo(SiteHelpFile(site)).absoluteFilePath(),
              QDir(TTestSite::Shared().Folder()).filePath(QStringLiteral("help/Tindaris_ZUDAruvu.chm")));
}

}  // namespace
