#pragma once
// The small INI reader behind the licence tag file. Section and key names compare
// without regard to case, as they do for the Windows tools that maintain the file;
// the first occurrence of a key wins.

#include <QString>

#include <map>
#include <optional>
#include <utility>

class TTagIniFile {
public:
    // A file that does not exist reads as empty, so that every read answers its
    // default; a file that exists but cannot be opened gives no object at all.
    static std::optional<TTagIniFile> Open(const QString& fileName);

    QString ReadString(const QString& section, const QString& key, const QString& defaultValue) const;

private:
    std::map<std::pair<QString, QString>, QString> FValues;  // (section, key) case-folded
};
