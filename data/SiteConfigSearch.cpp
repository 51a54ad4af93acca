#include "data/SiteConfigSearch.h"

#include "data/QvErrors.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <algorithm>

namespace {

QString ReadSmallFile(const QString& fileName) {
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()).trimmed() : QString();
}

// A block device (or a partition of one) whose medium the kernel calls removable.
bool IsRemovableDevice(const QString& device) {
    if (!device.startsWith(u"/dev/"))
        return false;
    const QString name = QFileInfo(QFileInfo(device).canonicalFilePath()).fileName();
    if (name.isEmpty())
        return false;
    const QString sysEntry = QStringLiteral("/sys/class/block/") + name;
    QString removable = ReadSmallFile(sysEntry + QStringLiteral("/removable"));
    if (removable.isEmpty())  // a partition: the flag is on its disk
        removable = ReadSmallFile(QFileInfo(sysEntry).canonicalFilePath() + QStringLiteral("/../removable"));
    return removable == u"1";
}

// Mount tables write space, tab, newline and backslash as "\ooo" octal escapes.
QString UnescapeMountField(const QByteArray& field) {
    QByteArray text;
    const auto isOctal = [](char c) { return c >= '0' && c <= '7'; };
    for (qsizetype i = 0; i < field.size(); ++i) {
        const QByteArray digits = field.mid(i + 1, 3);
        if (field[i] == '\\' && digits.size() == 3 && std::all_of(digits.begin(), digits.end(), isOctal)) {
            text += static_cast<char>(digits.toInt(nullptr, 8));
            i += 3;
        } else {
            text += field[i];
        }
    }
    return QString::fromUtf8(text);
}

QString FindOnVolume(const TMountedVolume& volume, const QString& configFile) {
    return FindFileIgnoringCase(QDir(volume.Root).filePath(configFile));
}

}  // namespace

const TMountedVolume* VolumeHolding(const std::vector<TMountedVolume>& volumes, const QString& path) {
    const TMountedVolume* best = nullptr;
    for (const TMountedVolume& volume : volumes) {
        const QString root = QDir::cleanPath(volume.Root);
        const bool holds = root == u"/" || path == root || path.startsWith(root + u'/');
        if (holds && (!best || root.size() > QDir::cleanPath(best->Root).size()))
            best = &volume;
    }
    return best;
}

bool IsNetworkVolume(const TMountedVolume& volume) {
    static const QSet<QString> network = {QStringLiteral("nfs"), QStringLiteral("nfs4"),
                                          QStringLiteral("cifs"), QStringLiteral("smb3"),
                                          QStringLiteral("fuse.sshfs")};
    return network.contains(volume.FileSystem);
}

QString WithTrailingSlash(const QString& folder) {
    return folder.endsWith(u'/') ? folder : folder + u'/';
}

bool IsSearchableVolume(const TMountedVolume& volume) {
    static const QSet<QString> skipped = {
        // optical
        QStringLiteral("iso9660"), QStringLiteral("udf"),
        // pseudo and memory file systems
        QStringLiteral("proc"), QStringLiteral("sysfs"), QStringLiteral("tmpfs"), QStringLiteral("devtmpfs"),
        QStringLiteral("devpts"), QStringLiteral("ramfs"), QStringLiteral("cgroup"),
        QStringLiteral("cgroup2"), QStringLiteral("securityfs"), QStringLiteral("debugfs"),
        QStringLiteral("tracefs"), QStringLiteral("configfs"), QStringLiteral("fusectl"),
        QStringLiteral("mqueue"), QStringLiteral("hugetlbfs"), QStringLiteral("pstore"),
        QStringLiteral("bpf"), QStringLiteral("binfmt_misc"), QStringLiteral("autofs"),
        QStringLiteral("rpc_pipefs"), QStringLiteral("nsfs"), QStringLiteral("efivarfs"),
        QStringLiteral("selinuxfs"), QStringLiteral("nfsd")};
    return !volume.Removable && !skipped.contains(volume.FileSystem);
}

TSiteEnvironment TSiteEnvironment::System() {
    return {RunningProgramFolder(), &SystemMountedVolumes};
}

QString RunningProgramFolder() {
    const QString folder =
        QCoreApplication::instance()
            ? QCoreApplication::applicationDirPath()
            : QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget()).absolutePath();
    return WithTrailingSlash(folder);
}

std::vector<TMountedVolume> SystemMountedVolumes() {
    QFile mounts(QStringLiteral("/proc/self/mounts"));
    if (!mounts.open(QIODevice::ReadOnly))
        return {};
    return ParseMountTable(mounts.readAll(), &IsRemovableDevice);
}

std::vector<TMountedVolume> ParseMountTable(const QByteArray& table,
                                            const std::function<bool(const QString& device)>& removable) {
    std::vector<TMountedVolume> volumes;
    for (const QByteArray& line : table.split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() < 3 || fields[0].startsWith('#'))
            continue;
        const QString device = UnescapeMountField(fields[0]);
        volumes.push_back({UnescapeMountField(fields[1]), QString::fromUtf8(fields[2]), removable(device)});
    }
    return volumes;
}

QString FindPathIgnoringCase(const QString& path) {
    const QString absolute = QDir::cleanPath(QDir::current().absoluteFilePath(path));
    if (QFileInfo::exists(absolute))
        return absolute;
    QString found;  // empty stands for the root
    for (const QString& part : absolute.split(u'/', Qt::SkipEmptyParts)) {
        const QString exact = found + u'/' + part;
        if (QFileInfo::exists(exact)) {
            found = exact;
            continue;
        }
        const QStringList entries =
            QDir(found.isEmpty() ? QStringLiteral("/") : found)
                .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        const auto match = std::find_if(entries.begin(), entries.end(), [&part](const QString& entry) {
            return entry.compare(part, Qt::CaseInsensitive) == 0;
        });
        if (match == entries.end())
            return {};
        found += u'/' + *match;
    }
    return found.isEmpty() ? QStringLiteral("/") : found;
}

QString FindFileIgnoringCase(const QString& path) {
    const QString found = FindPathIgnoringCase(path);
    return !found.isEmpty() && QFileInfo(found).isFile() ? found : QString();
}

QString SearchSiteFile(const QString& startFolder, const TSiteFileNames& names,
                       const TSiteEnvironment& environment) {
    const QString folder = WithTrailingSlash(startFolder.trimmed());

    // The mobile file is looked up by name, then taken: an entry that is no file (or no longer one) fails.
    const QString mobile = FindPathIgnoringCase(folder + names.MobileFile);
    if (!mobile.isEmpty()) {
        if (!QFileInfo(mobile).isFile())
            throw EIniFileError(names.MobileNotFound);
        return mobile;
    }

    // Without the application folder in the path this is relative: "cd SITE && zudaruvu" finds SITE's file.
    const qsizetype app = folder.indexOf(names.AppFolder, 0, Qt::CaseInsensitive);
    if (QString sibling = FindFileIgnoringCase((app < 0 ? QString() : folder.left(app)) + names.ConfigFile);
        !sibling.isEmpty())
        return sibling;

    const std::vector<TMountedVolume> volumes =
        environment.MountedVolumes ? environment.MountedVolumes() : std::vector<TMountedVolume>{};
    const QString realFolder = FindPathIgnoringCase(folder);
    if (const TMountedVolume* own =
            VolumeHolding(volumes, realFolder.isEmpty() ? QDir::cleanPath(folder) : realFolder)) {
        if (QString onOwn = FindOnVolume(*own, names.ConfigFile); !onOwn.isEmpty())
            return onOwn;
    }
    for (const TMountedVolume& volume : volumes) {
        if (!IsSearchableVolume(volume))
            continue;
        if (QString onVolume = FindOnVolume(volume, names.ConfigFile); !onVolume.isEmpty())
            return onVolume;
    }
    throw EIniFileError(names.NotFound);
}
