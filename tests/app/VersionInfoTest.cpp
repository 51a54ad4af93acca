// The version reader on the program's file and on files without version data, and the list
// of the modules loaded into this process.

#include "app/ModuleList.h"
#include "app/VersionInfo.h"
#include "tests/support/QtPrinters.h"

#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

const QString Program = QStringLiteral(ZUDARUVU_EXE);

TEST(VersionInfoTest, ReadsTheVersionDataCompiledIntoTheProgram) {
    TQvVersionInfo version;
    ASSERT_TRUE(version.SetFileName(Program));
    EXPECT_EQ(version.Field(TQvVersionInfo::FileDescription), QStringLiteral("ZUD Aruvu Utility"));
    EXPECT_EQ(version.Field(TQvVersionInfo::FileVersion), QStringLiteral("9.4.0.214"));
    EXPECT_EQ(version.Field(TQvVersionInfo::ProductName), QStringLiteral("Rareder Adidorariv Irovav"));
    EXPECT_EQ(version.Field(TQvVersionInfo::CompanyName), ValueNotAvailable) << "a field the data lacks";
    EXPECT_EQ(version.Value(QStringLiteral("DataAccessMethod"), QStringLiteral("SQL Server")),
              QStringLiteral("SQL Server"));
}

TEST(VersionInfoTest, AFileWithoutVersionDataReadsValueNotAvailable) {
    QTemporaryDir folder;
    QFile program(Program);
    ASSERT_TRUE(program.open(QIODevice::ReadOnly));
    const QByteArray elf = program.readAll();
    // A section table that points past the end, and a header cut short, must not be trusted.
    QByteArray badTable = elf;
    const quint64 beyond = quint64(elf.size()) * 4;
    badTable.replace(0x28, 8, QByteArray(reinterpret_cast<const char*>(&beyond), 8));  // e_shoff of ELF64
    const struct {
        const char* Name;
        QByteArray Contents;
    } files[] = {{"text.txt", "FileVersion=1.0\n"},
                 {"empty", {}},
                 {"header-only", elf.left(64)},
                 {"bad-section-table", badTable}};
    for (const auto& file : files) {
        const QString path = folder.filePath(QLatin1String(file.Name));
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(file.Contents);
        out.close();
        TQvVersionInfo version;
        EXPECT_FALSE(version.SetFileName(path)) << file.Name;
        for (const TQvVersionInfo::TField field :
             {TQvVersionInfo::FileDescription, TQvVersionInfo::FileVersion, TQvVersionInfo::ProductName})
            EXPECT_EQ(version.Field(field), ValueNotAvailable) << file.Name;
    }
    // A file that is not there, and a real library without version data.
    EXPECT_FALSE(TQvVersionInfo(folder.filePath(QStringLiteral("missing"))).HasVersionData());
    for (const TLoadedModule& module : LoadedModules()) {
        if (module.Name.startsWith(QStringLiteral("libQt6Core.so"))) {
            EXPECT_EQ(TQvVersionInfo(module.Path).Field(TQvVersionInfo::FileVersion), ValueNotAvailable);
        }
    }
}

TEST(ModuleListTest, TakesEachExecutableMappingOnceInOrder) {
    const QByteArray maps =
        "55d0-55d1 r--p 00000000 08:01 10 /opt/zud/zudaruvu\n"
        "55d1-55d2 r-xp 00001000 08:01 10 /opt/zud/zudaruvu\n"
        "7f00-7f01 r--s 00000000 08:01 11 /usr/share/fonts/font.ttf\n"
        "7f01-7f02 r-xp 00000000 08:01 12 /usr/lib/libQt6Core.so.6.4.2\n"
        "7f02-7f03 r-xp 00000000 08:01 13 /srv/site lib/libMNILib.so\n"
        "7f03-7f04 r-xp 00000000 00:00 0 \n"
        "7f04-7f05 r-xp 00000000 00:00 0 [vdso]\n"
        "7f05-7f06 r-xp 00002000 08:01 12 /usr/lib/libQt6Core.so.6.4.2\n";
    const std::vector<TLoadedModule> modules = ParseProcessMaps(maps);
    std::vector<QString> names;
    for (const TLoadedModule& module : modules)
        names.push_back(module.Name);
    EXPECT_EQ(names, (std::vector<QString>{"zudaruvu", "libQt6Core.so.6.4.2", "libMNILib.so"}));
    EXPECT_EQ(modules[2].Path, QStringLiteral("/srv/site lib/libMNILib.so"));
}

TEST(ModuleListTest, ListsThisProcessWithVersions) {
    const std::vector<TLoadedModule> modules = LoadedModules();
    ASSERT_FALSE(modules.empty());
    EXPECT_EQ(modules.front().Path, QCoreApplication::applicationFilePath());
    const auto qtCore = std::find_if(modules.begin(), modules.end(), [](const TLoadedModule& module) {
        return module.Name.startsWith(QStringLiteral("libQt6Core.so"));
    });
    ASSERT_NE(qtCore, modules.end());
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("^6\\.\\d+\\.\\d+$")).match(ModuleVersion(qtCore->Path)).hasMatch())
        << ModuleVersion(qtCore->Path).toStdString();
    EXPECT_EQ(ModuleVersion(Program), QStringLiteral("9.4.0.214")) << "the version data comes first";
}

}  // namespace
