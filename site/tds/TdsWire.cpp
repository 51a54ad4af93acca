#include "site/tds/TdsWire.h"

#include <QtEndian>

#include <array>

namespace {

// Code page 1252 differs from Latin-1 only in 0x80-0x9F; 0 marks an unassigned byte.
constexpr std::array<char16_t, 32> HighControls = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

char ByteOf(char16_t character) {
    if (character < 0x80 || (character >= 0xA0 && character <= 0xFF))
        return static_cast<char>(character);
    for (size_t i = 0; i < HighControls.size(); ++i) {
        if (HighControls[i] == character && character != 0)
            return static_cast<char>(0x80 + i);
    }
    return '?';
}

}  // namespace

void TTdsReader::Need(qsizetype count) const {
    if (count < 0 || FPosition + count > FData.size())
        throw ETdsProtocolError(QStringLiteral("The client's message ends too early."));
}

quint8 TTdsReader::Byte() {
    Need(1);
    return static_cast<quint8>(FData[FPosition++]);
}

quint8 TTdsReader::PeekByte() const {
    Need(1);
    return static_cast<quint8>(FData[FPosition]);
}

QByteArray TTdsReader::Bytes(qsizetype count) {
    Need(count);
    const QByteArray bytes = FData.sliced(FPosition, count).toByteArray();
    FPosition += count;
    return bytes;
}

QString TTdsReader::Ucs2(qsizetype count) {
    const QByteArray bytes = Bytes(count * 2);
    QString text(count, Qt::Uninitialized);
    for (qsizetype i = 0; i < count; ++i)
        text[i] = QChar(qFromLittleEndian<quint16>(bytes.constData() + 2 * i));
    return text;
}

void TTdsReader::Seek(qsizetype position) {
    if (position < 0 || position > FData.size())
        throw ETdsProtocolError(QStringLiteral("The client's message points outside itself."));
    FPosition = position;
}

void TTdsWriter::Ucs2(const QString& text) {
    for (const QChar character : text)
        UShort(character.unicode());
}

void TTdsWriter::BVarChar(const QString& text) {
    const QString cut = text.left(0xFF);
    Byte(static_cast<quint8>(cut.size()));
    Ucs2(cut);
}

void TTdsWriter::USVarChar(const QString& text) {
    const QString cut = text.left(0xFFFF);
    UShort(static_cast<quint16>(cut.size()));
    Ucs2(cut);
}

void TTdsWriter::BVarByte(QByteArrayView bytes) {
    Byte(static_cast<quint8>(bytes.size()));
    Bytes(bytes);
}

QByteArray ToCodePage1252(const QString& text) {
    QByteArray bytes(text.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i)
        bytes[i] = ByteOf(text[i].unicode());
    return bytes;
}

QString FromCodePage1252(QByteArrayView bytes) {
    QString text(bytes.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto byte = static_cast<quint8>(bytes[i]);
        const char16_t high = byte >= 0x80 && byte < 0xA0 ? HighControls[byte - 0x80] : 0;
        text[i] = QChar(high ? high : byte);
    }
    return text;
}
