#pragma once
// Values, columns and parameters shared by the backends and the datasets.

#include <QString>
#include <QVariant>

#include <vector>

// The kind of a column or parameter. String is single-byte text (char, varchar),
// WideString national text (nchar, nvarchar); the merge tells them apart.
enum class TFieldType { Unknown, String, WideString, Integer, LargeInt, Float, Boolean, DateTime, Blob };

// A Boolean written as text: "True" or "False" in any case, or an integer (0 is false);
// anything else fails with EConvertError.
bool TextToBoolean(const QString& text);

// A null of the Qt type that values of the kind have (a null QDateTime for DateTime, ...).
QVariant NullOf(TFieldType type);

// The kind that a declared SQL type (VARCHAR(30), DATETIME, BIT, ...) stands for, and its size.
TFieldType FieldTypeFromDeclaredType(const QString& declaredType, int* size = nullptr);

struct TColumnInfo {
    QString Name;
    TFieldType DataType = TFieldType::Unknown;
    int Size = 0;
};

enum class TParamDirection { Input, Output, InputOutput, Result };

struct TParam {
    QString Name;
    QVariant Value;
    TFieldType DataType = TFieldType::Unknown;
    TParamDirection Direction = TParamDirection::Input;
    int Size = 0;

    bool IsNull() const { return Value.isNull(); }
    bool IsOutput() const { return Direction != TParamDirection::Input; }
};

// Parameters by name, in their order; names compare without regard to case.
class TParams {
public:
    TParam& Add(const QString& name, const QVariant& value = {}, TFieldType type = TFieldType::Unknown,
                TParamDirection direction = TParamDirection::Input, int size = 0);
    TParam* FindParam(const QString& name);
    const TParam* FindParam(const QString& name) const;
    TParam& ParamByName(const QString& name);  // fails with EDatabaseError when missing
    const TParam& ParamByName(const QString& name) const;

    // Makes the list hold exactly these names, keeping the values of names that stay.
    void SyncNames(const QStringList& names);
    int Count() const { return static_cast<int>(FItems.size()); }
    TParam& operator[](int index) { return FItems.at(index); }
    const TParam& operator[](int index) const { return FItems.at(index); }
    void Clear() { FItems.clear(); }

    auto begin() { return FItems.begin(); }
    auto end() { return FItems.end(); }
    auto begin() const { return FItems.begin(); }
    auto end() const { return FItems.end(); }

private:
    std::vector<TParam> FItems;
};
