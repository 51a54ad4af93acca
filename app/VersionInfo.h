#pragma once
// The version reader: the version data of a file of the program (its file description,
// version, product name, ...), which the build compiles into the file's ELF section
// "zud_version" (see zud_version_data in cmake/ZudProject.cmake). The reader can be pointed
// at any file; one without such data reads "Value Not Available" in every field.

#include <QString>

#include <utility>
#include <vector>

inline const QString ValueNotAvailable = QStringLiteral("Value Not Available");

class TQvVersionInfo {
public:
    // The ten fields of a version resource, by index.
    enum TField {
        CompanyName,
        FileDescription,
        FileVersion,
        InternalName,
        LegalCopyright,
        LegalTrademarks,
        OriginalFilename,
        ProductName,
        ProductVersion,
        Comments,
        FieldCount
    };

    TQvVersionInfo() = default;
    explicit TQvVersionInfo(const QString& fileName) { SetFileName(fileName); }

    // Reads the file's version data; false when the file cannot be read or has none.
    bool SetFileName(const QString& fileName);
    const QString& FileName() const { return FFileName; }
    bool HasVersionData() const { return !FValues.empty(); }

    // The field's value; "Value Not Available" when the file has none.
    QString Field(TField field) const;
    // A value by its name (a field's or another one); defaultValue when the file has none.
    QString Value(const QString& name, const QString& defaultValue = ValueNotAvailable) const;

private:
    QString FFileName;
    std::vector<std::pair<QString, QString>> FValues;
};

// The name of a field as the version data spells it ("FileVersion").
QString VersionFieldName(TQvVersionInfo::TField field);
