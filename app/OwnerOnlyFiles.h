#pragma once
// Files and folders that only the account running the program can read: crash reports hold
// what was on the screen and in the records.

#include <QByteArray>
#include <QString>

// Creates the folder and any missing parent with owner-only rights (0700); folders that
// exist are left as they are. False when a folder cannot be created.
bool MakeOwnerOnlyFolder(const QString& folder);

// Writes data to a new owner-only file (0600) named baseName + suffix in the folder, or
// baseName + "_2" + suffix, and so on, when the name is taken; never overwrites a file.
// Answers the file's full name; fails with EQvError naming the file and the reason.
QString WriteNewOwnerOnlyFile(const QString& folder, const QString& baseName, const QString& suffix,
                              const QByteArray& data);
