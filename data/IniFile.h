#pragma once
// A small INI reader: "[Section]" headers and "Key=Value" lines, read into memory
// once. Section and key names compare without regard to case; values are trimmed;
// lines starting with ";" are comments.

#include <QString>

#include <utility>
#include <vector>

class TIniFile {
public:
    // Reads the whole file; fails with EIniFileError naming the file and the reason.
    static TIniFile Load(const QString& fileName);
    static TIniFile FromText(const QString& text, QString fileName = {});

    const QString& FileName() const { return FFileName; }

    // The first value of the key in the first section of that name, or the default.
    QString ReadString(const QString& section, const QString& key, const QString& defaultValue) const;
    // Decimal, or hexadecimal with a leading "$" or "0x"; anything else gives the default.
    int ReadInteger(const QString& section, const QString& key, int defaultValue) const;
    // Read as an integer: 0 is false, any other integer true.
    bool ReadBool(const QString& section, const QString& key, bool defaultValue) const;

private:
    struct TSection {
        QString Name;
        std::vector<std::pair<QString, QString>> Values;
    };

    const QString* FindValue(const QString& section, const QString& key) const;

    QString FFileName;
    std::vector<TSection> FSections;
};

// Integer text of the INI files: optional sign, then decimal digits or "$"/"0x" and hex digits.
bool ParseIniInteger(const QString& text, int& value);
