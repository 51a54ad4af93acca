#include "data/IniFile.h"

#include "data/QvErrors.h"

#include <QFile>
#include <QStringDecoder>

#include <algorithm>
#include <limits>

namespace {

// Site files are written by Windows editors: honour a byte-order mark, take UTF-8
// when the bytes are valid UTF-8 and the single-byte code page otherwise.
QString DecodeIniText(const QByteArray& bytes) {
    if (const auto bom = QStringConverter::encodingForData(bytes)) {
        QStringDecoder decoder(*bom, QStringConverter::Flag::ConvertInitialBom);
        return decoder(bytes);
    }
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QString text = utf8(bytes);
    return utf8.hasError() ? QString::fromLatin1(bytes) : text;
}

}  // namespace

TIniFile TIniFile::Load(const QString& fileName) {
    QFile file(fileName);
    QByteArray bytes;
    if (file.open(QIODevice::ReadOnly))
        bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw EIniFileError(QStringLiteral("Cannot read %1: %2").arg(fileName, file.errorString()));
    return FromText(DecodeIniText(bytes), fileName);
}

TIniFile TIniFile::FromText(const QString& text, QString fileName) {
    TIniFile ini;
    ini.FFileName = std::move(fileName);
    TSection* section = nullptr;
    for (const QStringView rawLine : QStringView(text).split(u'\n')) {
        const QStringView line = rawLine.trimmed();
        if (line.isEmpty() || line.startsWith(u';'))
            continue;
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            section =
                &ini.FSections.emplace_back(TSection{line.mid(1, line.size() - 2).trimmed().toString(), {}});
            continue;
        }
        const qsizetype eq = line.indexOf(u'=');
        if (section && eq > 0)
            section->Values.emplace_back(line.left(eq).trimmed().toString(),
                                         line.mid(eq + 1).trimmed().toString());
    }
    return ini;
}

const QString* TIniFile::FindValue(const QString& section, const QString& key) const {
    for (const TSection& candidate : FSections) {
        if (candidate.Name.compare(section, Qt::CaseInsensitive) != 0)
            continue;
        for (const auto& [name, value] : candidate.Values) {
            if (name.compare(key, Qt::CaseInsensitive) == 0)
                return &value;
        }
        return nullptr;
    }
    return nullptr;
}

QString TIniFile::ReadString(const QString& section, const QString& key, const QString& defaultValue) const {
    const QString* value = FindValue(section, key);
    return value ? *value : defaultValue;
}

int TIniFile::ReadInteger(const QString& section, const QString& key, int defaultValue) const {
    int result = defaultValue;
    const QString* value = FindValue(section, key);
    return value && ParseIniInteger(*value, result) ? result : defaultValue;
}

bool TIniFile::ReadBool(const QString& section, const QString& key, bool defaultValue) const {
    return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

bool ParseIniInteger(const QString& text, int& value) {
    QStringView digits(text);
    bool negative = false;
    if (digits.startsWith(u'-') || digits.startsWith(u'+')) {
        negative = digits.front() == u'-';
        digits = digits.mid(1);
    }
    int base = 10;
    if (digits.startsWith(u'$')) {
        base = 16;
        digits = digits.mid(1);
    } else if (digits.startsWith(u"0x", Qt::CaseInsensitive)) {
        base = 16;
        digits = digits.mid(2);
    }
    // toLongLong would accept its own prefixes and signs again: allow digits only.
    const auto isDigit = [base](QChar c) {
        const char16_t u = c.toLower().unicode();
        return (u >= u'0' && u <= u'9') || (base == 16 && u >= u'a' && u <= u'f');
    };
    if (!std::all_of(digits.begin(), digits.end(), isDigit))
        return false;
    bool ok = false;
    const qlonglong magnitude = digits.toLongLong(&ok, base);
    const qlonglong signedValue = negative ? -magnitude : magnitude;
    if (!ok || signedValue < std::numeric_limits<int>::min() || signedValue > std::numeric_limits<int>::max())
        return false;
    value = static_cast<int>(signedValue);
    return true;
}
