#pragma once
// The modules loaded into this process (the program and its shared libraries) as the
// kernel lists them in /proc/self/maps, and the version of each.

#include <QByteArray>
#include <QString>

#include <vector>

struct TLoadedModule {
    QString Name;  // the file name, at most 256 characters
    QString Path;  // the full path
};

// Every file mapped with execute rights, once, in the order of its first mapping (the
// program first); empty when the list cannot be read.
std::vector<TLoadedModule> LoadedModules();
// The same from the text of a maps file.
std::vector<TLoadedModule> ParseProcessMaps(const QByteArray& maps);

// The module's FileVersion from its version data, else the version that a shared library's
// file name carries after ".so." ("6.4.2" of libQt6Core.so.6.4.2), else empty.
QString ModuleVersion(const QString& path);
