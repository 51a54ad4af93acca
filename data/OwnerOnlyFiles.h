#pragma once
// Files and folders that only their owner can read. A site holds personal records and the
// users' password hashes, and a trace, log or crash report may quote them: whatever the
// program creates there is made owner-only (folders 0700, files 0600) whatever the umask.
// SQLite gives a database's journals, write-ahead log and shared-memory file the mode of the
// database file itself, so a database created through OpenOwnerOnly (as TSqliteConnection
// creates one) keeps them owner-only too.

#include <QFile>
#include <QString>

// open(2) of path with flags (O_CLOEXEC is added); a file that O_CREAT makes gets mode 0600
// exactly, an existing file keeps its mode. The descriptor, or -1 with errno set.
int OpenOwnerOnly(const QString& path, int flags);
// QFile::open, a file it creates getting mode 0600 whatever the umask; fails with EQvError.
void OpenOwnerOnly(QFile& file, QIODevice::OpenMode mode);
// Creates the folder when it is missing (its parent must exist) and makes it 0700; fails
// with EQvError.
void MakeOwnerOnlyFolder(const QString& path);
// Creates the folder and every missing folder above it, each as MakeOwnerOnlyFolder does;
// folders that exist are left as they are. Fails with EQvError.
void MakeOwnerOnlyPath(const QString& path);
// Takes every right away from group and others, leaving the owner's; fails with EQvError.
void RestrictToOwner(const QString& path);
