#pragma once
// The stand-ins of the records system's outside libraries (outside/) that a new site gets
// in its library folder, so that record viewers and the fingerprint matcher work on it.

#include <QStringList>

// The stand-ins' file names.
QStringList OutsideLibraryFiles();
// Where zudaruvu-site finds them, in this order: beside the running program (a flat
// installation), in ../lib/zudaruvu from it (an installation by "cmake --install"), and in
// the build tree that built them.
QStringList DefaultOutsideLibraryFolders();
// Copies each stand-in into libFolder from the first of folders that has it; answers the
// files found in none of them. Fails with EQvError when a copy fails.
QStringList InstallOutsideLibraries(const QStringList& folders, const QString& libFolder);
