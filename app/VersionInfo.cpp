#include "app/VersionInfo.h"

#include <QByteArray>
#include <QFile>
#include <QSysInfo>

#include <elf.h>

#include <array>
#include <cstring>

namespace {

const QByteArray SectionName = QByteArrayLiteral("zud_version");
const QByteArray Magic = QByteArrayLiteral("ZUDVERSION1");

// A view of the mapped file that never reads past its end.
class TFileBytes {
public:
    TFileBytes(const uchar* data, quint64 size) : FData(data), FSize(size) {}

    bool Contains(quint64 offset, quint64 length) const {
        return offset <= FSize && length <= FSize - offset;
    }
    template <typename T>
    bool Read(quint64 offset, T& value) const {
        if (!Contains(offset, sizeof(T)))
            return false;
        std::memcpy(&value, FData + offset, sizeof(T));
        return true;
    }
    QByteArray Bytes(quint64 offset, quint64 length) const {
        return Contains(offset, length)
                   ? QByteArray(reinterpret_cast<const char*>(FData + offset), static_cast<qsizetype>(length))
                   : QByteArray();
    }

private:
    const uchar* FData;
    quint64 FSize;
};

// The contents of the section with the given name, from the section headers of an ELF file
// of this machine's byte order; empty when there is none.
template <typename THeader, typename TSectionHeader>
QByteArray FindSection(const TFileBytes& file, const QByteArray& name) {
    THeader header;
    if (!file.Read(0, header) || header.e_shentsize != sizeof(TSectionHeader) || header.e_shoff == 0)
        return {};
    const auto sectionAt = [&](quint64 index, TSectionHeader& section) {
        return file.Read(header.e_shoff + index * sizeof(TSectionHeader), section);
    };
    TSectionHeader names;
    if (header.e_shstrndx == SHN_UNDEF || header.e_shstrndx >= SHN_LORESERVE ||
        !sectionAt(header.e_shstrndx, names))
        return {};
    const QByteArray nameTable = file.Bytes(names.sh_offset, names.sh_size);
    for (quint64 index = 0; index < header.e_shnum; ++index) {
        TSectionHeader section;
        if (!sectionAt(index, section) || section.sh_type == SHT_NOBITS ||
            section.sh_name >= quint64(nameTable.size()))
            continue;
        const char* entry = nameTable.constData() + section.sh_name;
        if (QByteArray(entry, qstrnlen(entry, nameTable.size() - section.sh_name)) == name)
            return file.Bytes(section.sh_offset, section.sh_size);
    }
    return {};
}

QByteArray VersionSection(const TFileBytes& file) {
    std::array<unsigned char, EI_NIDENT> ident{};
    if (!file.Read(0, ident) || std::memcmp(ident.data(), ELFMAG, SELFMAG) != 0)
        return {};
    const unsigned char ownByteOrder =
        QSysInfo::ByteOrder == QSysInfo::LittleEndian ? ELFDATA2LSB : ELFDATA2MSB;
    if (ident[EI_DATA] != ownByteOrder)
        return {};
    if (ident[EI_CLASS] == ELFCLASS64)
        return FindSection<Elf64_Ehdr, Elf64_Shdr>(file, SectionName);
    if (ident[EI_CLASS] == ELFCLASS32)
        return FindSection<Elf32_Ehdr, Elf32_Shdr>(file, SectionName);
    return {};
}

// The name and value pairs after the magic text, up to the empty name.
std::vector<std::pair<QString, QString>> ParseVersionData(const QByteArray& data) {
    std::vector<std::pair<QString, QString>> values;
    QList<QByteArray> parts = data.split('\0');
    if (parts.isEmpty() || parts.first() != Magic)
        return values;
    for (qsizetype i = 1; i + 1 < parts.size() && !parts[i].isEmpty(); i += 2)
        values.emplace_back(QString::fromUtf8(parts[i]), QString::fromUtf8(parts[i + 1]));
    return values;
}

}  // namespace

QString VersionFieldName(TQvVersionInfo::TField field) {
    static const std::array<QString, TQvVersionInfo::FieldCount> names = {
        QStringLiteral("CompanyName"),      QStringLiteral("FileDescription"),
        QStringLiteral("FileVersion"),      QStringLiteral("InternalName"),
        QStringLiteral("LegalCopyright"),   QStringLiteral("LegalTrademarks"),
        QStringLiteral("OriginalFilename"), QStringLiteral("ProductName"),
        QStringLiteral("ProductVersion"),   QStringLiteral("Comments")};
    return field >= 0 && field < TQvVersionInfo::FieldCount ? names[field] : QString();
}

bool TQvVersionInfo::SetFileName(const QString& fileName) {
    FFileName = fileName;
    FValues.clear();
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly) || file.size() == 0)
        return false;
    const uchar* mapped = file.map(0, file.size());
    if (!mapped)
        return false;
    FValues = ParseVersionData(VersionSection(TFileBytes(mapped, static_cast<quint64>(file.size()))));
    file.unmap(const_cast<uchar*>(mapped));
    return HasVersionData();
}

QString TQvVersionInfo::Field(TField field) const {
    return Value(VersionFieldName(field));
}

QString TQvVersionInfo::Value(const QString& name, const QString& defaultValue) const {
    for (const auto& [key, value] : FValues) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return defaultValue;
}
