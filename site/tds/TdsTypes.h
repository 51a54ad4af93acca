#pragma once
// The data types of TDS values: what a client sends as a parameter (read), and the
// types in which the endpoint sends the embedded backend's columns and outputs (written).

#include "data/SqlTypes.h"
#include "site/tds/TdsWire.h"

namespace TdsType {
enum : quint8 {
    Null = 0x1F,
    Image = 0x22,
    Text = 0x23,
    Guid = 0x24,
    IntN = 0x26,
    DateN = 0x28,
    TimeN = 0x29,
    DateTime2N = 0x2A,
    DateTimeOffsetN = 0x2B,
    Int1 = 0x30,
    Bit = 0x32,
    Int2 = 0x34,
    Int4 = 0x38,
    DateTime4 = 0x3A,
    Float4 = 0x3B,
    Money = 0x3C,
    DateTime = 0x3D,
    Float8 = 0x3E,
    NText = 0x63,
    BitN = 0x68,
    DecimalN = 0x6A,
    NumericN = 0x6C,
    FloatN = 0x6D,
    MoneyN = 0x6E,
    DateTimeN = 0x6F,
    Money4 = 0x7A,
    Int8 = 0x7F,
    BigVarBinary = 0xA5,
    BigVarChar = 0xA7,
    BigBinary = 0xAD,
    BigChar = 0xAF,
    NVarChar = 0xE7,
    NChar = 0xEF,
};
}  // namespace TdsType

class TTdsType {
public:
    // A length that marks a (max) type, whose values travel in chunks.
    static constexpr quint32 MaxLength = 0xFFFF;

    // The type in which a column of the embedded backend goes out; sample, its first non-null
    // value, decides for a column whose type SQLite cannot tell (an expression).
    static TTdsType ForColumn(const TColumnInfo& column, const QVariant& sample);

    // TYPE_INFO as a client sends it with an RPC parameter.
    static TTdsType Read(TTdsReader& reader);
    // TYPE_INFO as the endpoint sends it in column metadata and return values.
    void Write(TTdsWriter& writer) const;
    QVariant ReadValue(TTdsReader& reader) const;
    void WriteValue(TTdsWriter& writer, const QVariant& value) const;

    // The program's kind of a value of this type.
    TFieldType FieldType() const;
    quint8 Id() const { return FId; }
    // In bytes; MaxLength for a (max) type.
    quint32 Length() const { return FLength; }
    // A copy that can hold text or bytes of this many characters.
    TTdsType Widened(qsizetype characters) const;

private:
    TTdsType(quint8 id, quint32 length) : FId(id), FLength(length) {}

    bool IsCharacter() const;
    bool IsLongLength() const;
    bool IsPartiallyLengthPrefixed() const;
    QByteArray Encoded(const QVariant& value) const;
    QVariant Decoded(const QByteArray& bytes) const;

    quint8 FId;
    quint32 FLength;
    quint8 FPrecision = 0;
    quint8 FScale = 0;
};

// SQL Server's default collation, SQL_Latin1_General_CP1_CI_AS: code page 1252, case-insensitive.
QByteArray DefaultCollation();
