// The site configuration: the search for the site file, its settings and errors,
// the connection-string overlay and the library path.

#include "data/QuorvaneCfg.h"
#include "data/QvErrors.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Tests the site configuration reader against a throwaway folder tree. The fixture writes ini
// files under a temporary root, fakes the program folder and the mounted volumes through a
// TSiteEnvironment, and moves the working folder into an empty folder so the search cannot see the
// real one. Each test builds TQuorvaneIni, FindSiteConfigFolder or SiteLibraryPath with that
// environment and compares the paths found or the error messages, which ErrorText catches by
// class. Later tests cover the override flags that gate the setters, integer parsing, the
// connection-string overlay and the mount-table parser. MinimalIni is the shortest text here that
// passes the connection-string check.
const QString MinimalIni =
    QStringLiteral("[DataProvider]\nConnStr=Provider=SQLite;Data Source=db;Initial Catalog=Cfg\n");

// Makes a folder the current working folder for the life of the guard.
class TCurrentFolder {
public:
    // The current path is saved before the switch, so the destructor can return to it even when
    // the scope is left by an exception.
    explicit TCurrentFolder(const QString& folder) : FSaved(QDir::currentPath()) { QDir::setCurrent(folder); }
    ~TCurrentFolder() { QDir::setCurrent(FSaved); }
    // Copying is barred because a copy would restore the saved folder a second time, possibly
    // after a later guard had changed it.
    TCurrentFolder(const TCurrentFolder&) = delete;
    TCurrentFolder& operator=(const TCurrentFolder&) = delete;

private:
    // The working folder that was current when the guard was built.
    QString FSaved;
};

// A temporary tree of folders that stands in for program folders, sites and volume roots.
class SiteConfigTest : public ::testing::Test {
protected:
    // Resolves a path under the temporary root without touching the disk.
    QString Path(const QString& relative) const { return FRoot.filePath(relative); }

    // Creates any missing parent folders, then replaces the file's contents with the text as
    // UTF-8. A failed open is recorded as a test failure, but the path is still returned. The
    // default text lets a written site file pass the connection check.
    QString Write(const QString& relative, const QString& text = MinimalIni) const {
        const QString path = Path(relative);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text.toUtf8());
        return path;
    }

    // Creates the folder tree and returns its path with a trailing slash, e.g. Folder("a/vol")
    // gives root + "/a/vol/", the form the expected folder paths use.
    QString Folder(const QString& relative) const {
        QDir().mkpath(Path(relative));
        return Path(relative) + u'/';
    }

    // The program in programFolder, with these volumes mounted; the working folder is an empty one.
    TSiteEnvironment Environment(const QString& programFolder,
                                 std::vector<TMountedVolume> volumes = {}) const {
        // Each volume's relative Root becomes a real folder under the root so the search can look
        // into it. The list is taken by value, so a case table's roots stay relative for the next
        // use.
        for (TMountedVolume& volume : volumes)
            volume.Root = Folder(volume.Root);
        // The lambda captures the rewritten list by value, so the environment keeps answering with
        // the same volumes after this call returns.
        return {Folder(programFolder), [volumes] { return volumes; }};
    }

    // Declared before FWorkFolder because that member's initializer calls Folder, which needs the
    // root. Members are destroyed in reverse order, so the working folder is restored before the
    // tree is removed.
    QTemporaryDir FRoot;
    // Each test starts in an empty working folder under the root, so no site file near the real
    // current folder can be found.
    TCurrentFolder FWorkFolder{Folder(QStringLiteral("work"))};
};

// Runs action and returns the message of a thrown TError. Exceptions of other classes pass
// through. A normal return yields "(no error)", so a test that expected an error fails with a
// readable value.
template <typename TError>
QString ErrorText(const std::function<void()>& action) {
    try {
        action();
    } catch (const TError& error) {
        return error.Message();
    }
    return QStringLiteral("(no error)");
}

// Each case uses its own letter prefix. Files left by earlier cases stay on disk but lie outside
// later cases' program folders, volumes and working folders.
TEST_F(SiteConfigTest, SearchRulesPickTheFirstFileInTheirOrder) {
    struct TCase {
        const char* Name;
        QStringList Files;
        QString ProgramFolder;
        std::vector<TMountedVolume> Volumes;
        QString WorkFolder;
        QString Expected;  // relative path of the file found, or the error text
    };
    // In the first case the program is in a/Apps/Quorvane.App/VAZ, so the search looks in the
    // sibling a/Apps/Quorvane.Cfg and finds it before it scans a/vol. In the scan case, f/empty is
    // searchable but holds no file, f/usb is removable, and f/cd, f/dvd and f/run carry iso9660,
    // udf and tmpfs, so the nfs4 share is the first hit. In case e, the program's own volume e/own
    // wins although e/first is listed first.
    const std::vector<TCase> cases = {
        {"sibling of the application folder",
         {"a/Apps/Quorvane.Cfg/Quorvane.ini", "a/vol/Quorvane.Cfg/Quorvane.ini"},
         "a/Apps/Quorvane.App/VAZ",
         {{"a/vol", "ext4", false}},
         "",
         "a/Apps/Quorvane.Cfg/Quorvane.ini"},
        {"application folder and file names in another case",
         {"b/apps/QUORVANE.CFG/quorvane.INI"},
         "b/apps/quorvane.app/vaz",
         {},
         "",
         "b/apps/QUORVANE.CFG/quorvane.INI"},
        {"working folder when the path has no application folder",
         {"c/site/Quorvane.Cfg/Quorvane.ini", "c/vol/Quorvane.Cfg/Quorvane.ini"},
         "c/bin",
         {{"c/vol", "ext4", false}},
         "c/site",
         "c/site/Quorvane.Cfg/Quorvane.ini"},
        {"mobile file beside the program wins",
         {"d/Apps/Quorvane.App/VAZ/pellomar.INI", "d/Apps/Quorvane.Cfg/Quorvane.ini"},
         "d/Apps/Quorvane.App/VAZ",
         {},
         "",
         "d/Apps/Quorvane.App/VAZ/pellomar.INI"},
        {"the program's own volume before the scan",
         {"e/first/Quorvane.Cfg/Quorvane.ini", "e/own/Quorvane.Cfg/Quorvane.ini"},
         "e/own/bin",
         {{"e/first", "ext4", false}, {"e/own", "xfs", false}},
         "",
         "e/own/Quorvane.Cfg/Quorvane.ini"},
        {"scan skips removable, optical and pseudo volumes",
         {"f/usb/Quorvane.Cfg/Quorvane.ini", "f/cd/Quorvane.Cfg/Quorvane.ini",
          "f/dvd/Quorvane.Cfg/Quorvane.ini", "f/run/Quorvane.Cfg/Quorvane.ini",
          "f/share/Quorvane.Cfg/Quorvane.ini"},
         "f/bin",
         {{"f/empty", "ext4", false},
          {"f/usb", "vfat", true},
          {"f/cd", "iso9660", false},
          {"f/dvd", "udf", false},
          {"f/run", "tmpfs", false},
          {"f/share", "nfs4", false}},
         "",
         "f/share/Quorvane.Cfg/Quorvane.ini"},
        {"nothing found",
         {"g/usb/Quorvane.Cfg/Quorvane.ini"},
         "g/bin",
         {{"g/usb", "ext4", true}},
         "",
         "Quorvane.ini not found."},
    };
    // The cases share one fixture, so its root holds the files of all earlier cases.
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        for (const QString& file : c.Files)
            Write(file);
        const TSiteEnvironment environment = Environment(c.ProgramFolder, c.Volumes);
        // A case without WorkFolder runs in the fixture's empty work folder. This inner guard puts
        // the fixture's folder back at the end of each iteration.
        const TCurrentFolder work(Folder(c.WorkFolder.isEmpty() ? QStringLiteral("work") : c.WorkFolder));
        QString found;
        try {
            // The constructor runs the search, and a failed search surfaces as EIniFileError,
            // whose message becomes the value compared.
            found = TQuorvaneIni(environment).QuorvaneIni();
        } catch (const EIniFileError& error) {
            found = error.Message();
        }
        // An expected value containing a slash is a relative path and is resolved under the root.
        // One without a slash is an error message compared as it stands.
        EXPECT_EQ(found, c.Expected.contains(u'/') ? Path(c.Expected) : c.Expected);
    }
}

// A Pellomar.ini beside the program marks the reader mobile, and the flag stays set after the file
// is switched by override. Here the name is spelled Pellomar.ini, where the case table used
// pellomar.INI.
TEST_F(SiteConfigTest, MobileFlagFollowsTheProgramFolder) {
    const QString mobile = Write(QStringLiteral("pc/bin/Pellomar.ini"));
    const QString other = Write(QStringLiteral("site/Quorvane.Cfg/Quorvane.ini"));

    TQuorvaneIni ini(Environment(QStringLiteral("pc/bin")));
    EXPECT_EQ(ini.QuorvaneIni(), mobile);
    EXPECT_TRUE(ini.IsMobile());
    // SetQuorvaneIni is allowed only while OverrideIniFileName is on (see ChoosingTheFileByCode),
    // so the override comes first.
    ini.SetOverrideIniFileName(true);
    ini.SetQuorvaneIni(other);
    EXPECT_EQ(ini.QuorvaneIni(), other);
    EXPECT_TRUE(ini.IsMobile());

    // The same file given by name but run from station/bin is not beside the program, so the
    // reader is not mobile.
    EXPECT_FALSE(TQuorvaneIni(mobile, Environment(QStringLiteral("station/bin"))).IsMobile());

    // Giving up the override searches again.
    TQuorvaneIni chosen(other, Environment(QStringLiteral("pc/bin")));
    // Turning the override off drops the chosen file and searches again from pc/bin, which finds
    // the mobile file.
    chosen.SetOverrideIniFileName(false);
    EXPECT_EQ(chosen.QuorvaneIni(), mobile);
}

// A folder named Pellomar.ini beside the program is taken as a mobile entry that fails. The search
// does not fall back to the valid sibling site file.
TEST_F(SiteConfigTest, MobileEntryThatIsNoFileFails) {
    Folder(QStringLiteral("pc/bin/Pellomar.ini"));
    Write(QStringLiteral("pc/Quorvane.Cfg/Quorvane.ini"));
    EXPECT_EQ(ErrorText<EIniFileError>([&] { TQuorvaneIni ini(Environment(QStringLiteral("pc/bin"))); }),
              "Pellomar.ini not found");
}

// FindSiteConfigFolder answers the folder as it is spelled on disk, with a trailing slash. Its
// failure message names the file in upper case, unlike the "Quorvane.ini not found." that
// TQuorvaneIni reports.
TEST_F(SiteConfigTest, UpperCaseSearchAnswersTheRealFolder) {
    Write(QStringLiteral("Apps/Quorvane.Cfg/Quorvane.ini"));
    const TSiteEnvironment environment = Environment(QStringLiteral("Apps/Quorvane.App/VAZ"));
    EXPECT_EQ(FindSiteConfigFolder(Path(QStringLiteral("Apps/Quorvane.App/VAZ")), environment),
              Path(QStringLiteral("Apps/Quorvane.Cfg/")));
    // The path has no application folder, the working folder is empty and no volumes are mounted,
    // so nothing is found.
    EXPECT_EQ(ErrorText<EIniFileError>(
                  [&] { FindSiteConfigFolder(Path(QStringLiteral("elsewhere/")), environment); }),
              "QUORVANE.INI not found.");
}

// The file uses CRLF line ends and a leading ; comment line. Section and key names match
// regardless of case (LOGPATH), and values lose their surrounding spaces, as " /srv/help " shows.
TEST_F(SiteConfigTest, ReadsTheSettingsAndAnyOtherKey) {
    const QString file =
        Write(QStringLiteral("site/Quorvane.Cfg/Quorvane.ini"),
              QStringLiteral("; site file\r\n"
                             "[paths]\r\n"
                             "HelpPath = /srv/help \r\n"
                             "LOGPATH=/srv/log\r\n"
                             "LibPath=Bin\r\n"
                             "[Paging]\r\n"
                             "Enabled=$1\r\n"
                             "[Server]\r\n"
                             "ServerKey=AbC123\r\n"
                             "[DataProvider]\r\n"
                             "ConnStr=Provider=SQLOLEDB.1;Data Source=srv;Initial Catalog=Cfg\r\n"
                             "[UserAccess]\r\n"
                             "PermissionCaching=0\r\n"
                             "[USER_DATA]\r\n"
                             "Agency=NPD\r\n"));
    TQuorvaneIni ini(file, Environment(QStringLiteral("bin")));
    EXPECT_EQ(ini.HelpFilePath(), "/srv/help");
    EXPECT_EQ(ini.LogFilePath(), "/srv/log");
    EXPECT_EQ(ini.LibPathUnexpanded(), "Bin");
    // Enabled=$1 counts as true.
    EXPECT_TRUE(ini.PagingEnabled());
    EXPECT_EQ(ini.ServerKey(), "AbC123");
    EXPECT_EQ(ini.BaseConnectionString(), "Provider=SQLOLEDB.1;Data Source=srv;Initial Catalog=Cfg");
    EXPECT_FALSE(ini.IsMobile());
    // An existing key gives its stored value (0 yields false despite the true default). A missing
    // key gives the default.
    EXPECT_FALSE(ini.ReadBool(QStringLiteral("UserAccess"), QStringLiteral("PermissionCaching"), true));
    EXPECT_TRUE(ini.ReadBool(QStringLiteral("UserAccess"), QStringLiteral("AllowAllAgencyAccess"), true));
    // The section and key are asked for in lower case yet match [USER_DATA] and Agency.
    EXPECT_EQ(ini.ReadString(QStringLiteral("user_data"), QStringLiteral("agency"), {}), "NPD");

    // The overlay's items follow the base items it does not replace, joined by a semicolon.
    ini.SetConnectionStringOverlay(QStringLiteral("User ID=u;Password=p"));
    EXPECT_EQ(ini.ConnectionString(),
              "Provider=SQLOLEDB.1;Data Source=srv;Initial Catalog=Cfg;User ID=u;Password=p");
}

// ReadInteger accepts an optional minus with decimal digits, or a $, 0x or 0X prefix with
// hexadecimal digits: "$1F" gives 31. Trailing junk, a prefix without digits, an empty value, a
// fraction, a signed hex value, an inner space or a value too large for int yields the default -1.
TEST_F(SiteConfigTest, IntegersAreDecimalOrHexadecimal) {
    const struct {
        const char* Text;
        int Expected;
    } cases[] = {{"42", 42},   {"-7", -7},    {"$1F", 31},  {"0x10", 16},       {"0X1f", 31},
                 {"junk", -1}, {"12abc", -1}, {"$", -1},    {"0x", -1},         {"", -1},
                 {"1.5", -1},  {"$-1", -1},   {"0x 1", -1}, {"99999999999", -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        // FromText parses text in memory. Section S and key K are read back as s and k.
        const TIniFile ini = TIniFile::FromText(QStringLiteral("[S]\nK=") + QString::fromUtf8(c.Text));
        EXPECT_EQ(ini.ReadInteger(QStringLiteral("s"), QStringLiteral("k"), -1), c.Expected);
    }
}

// The search from site/Quorvane.App finds the sibling site file, which is then rejected for
// lacking DataProvider.ConnStr. The message carries the file's full path.
TEST_F(SiteConfigTest, MissingConnectionStringNamesTheFile) {
    const QString file =
        Write(QStringLiteral("site/Quorvane.Cfg/Quorvane.ini"), QStringLiteral("[Paths]\nLogPath=x\n"));
    EXPECT_EQ(
        ErrorText<EIniFileError>([&] { TQuorvaneIni ini(Environment(QStringLiteral("site/Quorvane.App"))); }),
        "Database connection information not found in " + file + " (DataProvider.ConnStr)");
}

// SetQuorvaneIni loads and checks the new file before switching. Each failure below leaves the
// previous file and its connection string in place.
TEST_F(SiteConfigTest, ChoosingTheFileByCode) {
    const QString first = Write(QStringLiteral("one.ini"), QStringLiteral("[DataProvider]\nConnStr=A=1\n"));
    const QString second = Write(QStringLiteral("two.ini"), QStringLiteral("[DataProvider]\nConnStr=B=2\n"));
    const QString incomplete =
        Write(QStringLiteral("incomplete.ini"), QStringLiteral("[Paths]\nLogPath=x\n"));
    // The apostrophe shows that the not-found message quotes the path and doubles a single quote
    // inside it.
    const QString missing = Path(QStringLiteral("it's gone.ini"));

    TQuorvaneIni ini(first, Environment(QStringLiteral("bin")));
    ini.SetQuorvaneIni(second);
    EXPECT_EQ(ini.QuorvaneIni(), second);
    EXPECT_EQ(ini.ConnectionString(), "B=2");

    // A failing change leaves the reader on the file it had.
    EXPECT_EQ(ErrorText<EIniFileError>([&] { ini.SetQuorvaneIni(missing); }),
              "File not found: '" + Path(QStringLiteral("it''s gone.ini")) + "'");
    EXPECT_EQ(ErrorText<EIniFileError>([&] { ini.SetQuorvaneIni(incomplete); }),
              "Database connection information not found in " + incomplete + " (DataProvider.ConnStr)");
    // Turning the override off searches from bin, and no site file lies on any searched path, so
    // the call throws and the flag stays on.
    EXPECT_EQ(ErrorText<EIniFileError>([&] { ini.SetOverrideIniFileName(false); }),
              "Quorvane.ini not found.");
    EXPECT_TRUE(ini.OverrideIniFileName());
    EXPECT_EQ(ini.QuorvaneIni(), second);
    EXPECT_EQ(ini.ConnectionString(), "B=2");

    // With the program in Quorvane.App, the sibling Quorvane.Cfg/Quorvane.ini written here is the
    // file the search finds.
    TQuorvaneIni searched(Write(QStringLiteral("Quorvane.Cfg/Quorvane.ini")),
                          Environment(QStringLiteral("Quorvane.App")));
    searched.SetOverrideIniFileName(false);
    // This refusal is a plain EQvError, not an EIniFileError, so it is caught by that class.
    EXPECT_EQ(ErrorText<EQvError>([&] { searched.SetQuorvaneIni(first); }),
              "Cannot set QuorvaneIni when OverrideIniFileName is False");
}

// Each settings setter throws until OverrideSettings is on, and the message names the property.
TEST_F(SiteConfigTest, SettingsAreSetByCodeOnlyWithOverrideSettings) {
    TQuorvaneIni ini(
        Write(QStringLiteral("site.ini"), QStringLiteral("[Paths]\nHelpPath=/help\n") + MinimalIni),
        Environment(QStringLiteral("bin")));
    const std::vector<std::pair<QString, std::function<void()>>> setters = {
        {"ConnectionString", [&] { ini.SetConnectionString(QStringLiteral("X=1")); }},
        {"HelpFilePath", [&] { ini.SetHelpFilePath(QStringLiteral("/elsewhere")); }},
        {"IsMobile", [&] { ini.SetIsMobile(true); }},
        {"LogFilePath", [&] { ini.SetLogFilePath(QStringLiteral("/log")); }},
        {"PagingEnabled", [&] { ini.SetPagingEnabled(true); }},
        {"ServerKey", [&] { ini.SetServerKey(QStringLiteral("K")); }},
        {"LibPathUnexpanded", [&] { ini.SetLibPathUnexpanded(QStringLiteral("/lib")); }},
    };
    // e.g. the ServerKey setter gives "Cannot set ServerKey when OverrideSettings is False".
    for (const auto& [name, set] : setters)
        EXPECT_EQ(ErrorText<EQvError>(set), "Cannot set " + name + " when OverrideSettings is False");

    ini.SetOverrideSettings(true);
    // With the override on, all setters run in list order. Only some of the results are checked
    // below.
    for (const auto& setter : setters)
        setter.second();
    EXPECT_EQ(ini.ConnectionString(), "X=1");
    EXPECT_EQ(ini.HelpFilePath(), "/elsewhere");
    EXPECT_TRUE(ini.IsMobile());

    // Giving up the override reads the file again.
    ini.SetOverrideSettings(false);
    EXPECT_EQ(ini.BaseConnectionString(), "Provider=SQLite;Data Source=db;Initial Catalog=Cfg");
    EXPECT_EQ(ini.HelpFilePath(), "/help");
}

// Both failures happen while reading, not on a missing file. The message is "Cannot read", the
// path and the system's reason.
TEST_F(SiteConfigTest, UnreadableFileGivesAClearError) {
    // /proc/self/mem is a file that refuses to be read at its start, whoever reads it.
    EXPECT_EQ(ErrorText<EIniFileError>(
                  [&] { TQuorvaneIni ini(QStringLiteral("/proc/self/mem"), Environment("bin")); }),
              "Cannot read /proc/self/mem: Input/output error");
    // A folder given to TIniFile::Load also fails. Folder returns a trailing slash, so the message
    // holds "folder.ini/", and only its start is compared.
    EXPECT_TRUE(ErrorText<EIniFileError>([&] {
                    TIniFile::Load(Folder(QStringLiteral("folder.ini")));
                }).startsWith("Cannot read " + Path(QStringLiteral("folder.ini/: "))));
}

// An empty LibPath gives the site file's folder. A relative one is appended to that folder with
// ".." left as written, and an absolute one is used unchanged.
TEST_F(SiteConfigTest, LibPathIsAbsoluteOrRelativeToTheSiteFile) {
    const QString file = Write(QStringLiteral("E/Quorvane.Cfg/Quorvane.ini"),
                               QStringLiteral("[Paths]\nLibPath=Bin\n") + MinimalIni);
    const QString folder = Path(QStringLiteral("E/Quorvane.Cfg/"));
    // SiteLibraryPath searches from E/Quorvane.App and answers the library folder with a trailing
    // slash, unlike LibPath below, which gives folder + "Bin".
    EXPECT_EQ(SiteLibraryPath(Environment(QStringLiteral("E/Quorvane.App"))), folder + "Bin/");

    TQuorvaneIni ini(file, Environment(QStringLiteral("bin")));
    // SetLibPathUnexpanded is gated like the other settings setters.
    ini.SetOverrideSettings(true);
    const std::pair<QString, QString> cases[] = {{"", folder},
                                                 {"Bin", folder + "Bin"},
                                                 {"../Lib/x64", folder + "../Lib/x64"},
                                                 {"/opt/lib", "/opt/lib"}};
    for (const auto& [unexpanded, expected] : cases) {
        ini.SetLibPathUnexpanded(unexpanded);
        EXPECT_EQ(ini.LibPath(), expected) << unexpanded.toStdString();
    }
}

// Items are key=value pairs split at semicolons, with the key ending at the first =. An overlay
// item replaces the base item with the same key, whatever its case, in its place and with the
// overlay's spelling. An empty value removes the first matching item ("A=" removes A=1 and keeps
// a=2) and adds nothing. New keys go at the end, and a trailing semicolon leaves no empty item.
TEST(ConnectionStringOverlay, LaysItemsOverTheBase) {
    const struct {
        const char* Base;
        const char* Overlay;
        const char* Expected;
    } cases[] = {
        {"Data Source=s;user id=y;Initial Catalog=c", "User ID=x",
         "Data Source=s;User ID=x;Initial Catalog=c"},
        {"Data Source=s;Initial Catalog=c", "Integrated Security=", "Data Source=s;Initial Catalog=c"},
        {"Data Source=s;Integrated Security=SSPI;Initial Catalog=c",
         "Integrated Security=;User ID=u;Password=p", "Data Source=s;Initial Catalog=c;User ID=u;Password=p"},
        {"A=1;B=2", "", "A=1;B=2"},
        {"A=1;B=2;", "C=3", "A=1;B=2;C=3"},
        {"A=1;a=2", "A=", "a=2"},
        {"Password=a=b", "password=c=d;", "password=c=d"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ApplyConnectionStringOverlay(QString::fromUtf8(c.Base), QString::fromUtf8(c.Overlay)),
                  c.Expected)
            << c.Base << " + " << c.Overlay;
    }
}

// Each line gives device, mount point, file-system type and options. The \040 escape in a mount
// point becomes a space. The callback decides removability from the device name.
TEST(MountTable, ReadsVolumesInMountOrder) {
    const QByteArray table =
        "/dev/sda1 / ext4 rw,relatime 0 0\n"
        "proc /proc proc rw 0 0\n"
        "/dev/sdb1 /media/usb\\040stick vfat rw 0 0\n"
        "server:/export /mnt/share nfs4 rw 0 0\n";
    const auto volumes = ParseMountTable(table, [](const QString& device) { return device == u"/dev/sdb1"; });
    ASSERT_EQ(volumes.size(), 4u);
    EXPECT_EQ(volumes[0].Root, "/");
    EXPECT_EQ(volumes[2].Root, "/media/usb stick");
    EXPECT_TRUE(volumes[2].Removable);
    EXPECT_EQ(volumes[3].FileSystem, "nfs4");
    // The root ext4 volume and the nfs4 share are searchable. The proc pseudo volume and the
    // removable stick are not.
    const bool searchable[] = {true, false, false, true};
    for (size_t i = 0; i < volumes.size(); ++i)
        EXPECT_EQ(IsSearchableVolume(volumes[i]), searchable[i]) << i;
}

}  // namespace
