#pragma once
// The search for the site configuration file, and the facts of the machine it
// depends on. The Windows program looked at drive letters; here a "drive" is a
// mounted volume and its root is the mount point:
// - the program's drive is the volume whose mount point holds the program folder;
// - the drive scan walks the mounted volumes in mount order, skipping removable,
//   optical and pseudo file systems (as the Windows scan took fixed and network drives only);
// - "\" is "/", and file names are matched without regard to case, as on Windows.

#include <QString>

#include <functional>
#include <vector>

struct TMountedVolume {
    QString Root;        // mount point
    QString FileSystem;  // as /proc/self/mounts names it: ext4, nfs, iso9660, tmpfs, ...
    bool Removable = false;
};

// Whether the drive scan may look on this volume: a local disk or a network share.
bool IsSearchableVolume(const TMountedVolume& volume);
// Whether the volume is a network share (NFS, SMB or SSH file system).
bool IsNetworkVolume(const TMountedVolume& volume);
// The volume with the longest mount point that holds the absolute path; null when none does.
const TMountedVolume* VolumeHolding(const std::vector<TMountedVolume>& volumes, const QString& path);

// Where the search looks; tests hand in their own folders.
struct TSiteEnvironment {
    QString ProgramFolder;  // the running program's folder, ending with "/"
    std::function<std::vector<TMountedVolume>()> MountedVolumes;

    // The running program and the volumes mounted on this machine.
    static TSiteEnvironment System();
};

// The folder of the running executable, ending with "/".
QString RunningProgramFolder();
// The volumes of /proc/self/mounts in mount order.
std::vector<TMountedVolume> SystemMountedVolumes();
// The lines of a mount table (fstab syntax, "\040"-style escapes); removable(device) tells removable media.
std::vector<TMountedVolume> ParseMountTable(const QByteArray& table,
                                            const std::function<bool(const QString& device)>& removable);

QString WithTrailingSlash(const QString& folder);

// The existing entry that path names when each component is matched without regard
// to case (an exact match first), as an absolute path; empty when there is none.
// A relative path is taken from the current working folder.
QString FindPathIgnoringCase(const QString& path);
// The same, but only an existing file (or a link to one) counts.
QString FindFileIgnoringCase(const QString& path);

// The names one variant of the search uses.
struct TSiteFileNames {
    QString MobileFile;      // beside the program on a mobile station
    QString AppFolder;       // the folder the program is installed below
    QString ConfigFile;      // relative to the folder beside AppFolder, or to a volume root
    QString MobileNotFound;  // the mobile file vanished while it was taken
    QString NotFound;        // no rule found a file
};

// Runs the search rules from startFolder (ending with "/") and answers the file found,
// as an absolute path; fails with EIniFileError when none is found.
// 1. startFolder holds the mobile file;
// 2. the text of startFolder before AppFolder (any case) + ConfigFile; without AppFolder
//    in the path, ConfigFile relative to the current working folder;
// 3. ConfigFile on the root of the volume that holds startFolder;
// 4. ConfigFile on the root of every searchable volume, in mount order.
QString SearchSiteFile(const QString& startFolder, const TSiteFileNames& names,
                       const TSiteEnvironment& environment);
