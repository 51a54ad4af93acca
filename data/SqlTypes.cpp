#include "data/SqlTypes.h"

#include "data/QvErrors.h"

#include <QDateTime>
#include <QRegularExpression>

bool TextToBoolean(const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed.compare(u"true", Qt::CaseInsensitive) == 0)
        return true;
    if (trimmed.compare(u"false", Qt::CaseInsensitive) == 0)
        return false;
    bool ok = false;
    const qint64 number = trimmed.toLongLong(&ok);
    if (!ok)
        throw EConvertError(QStringLiteral("'%1' is not a valid boolean value").arg(trimmed));
    return number != 0;
}

QVariant NullOf(TFieldType type) {
    switch (type) {
        case TFieldType::Integer:
            return QVariant(QMetaType::fromType<int>());
        case TFieldType::LargeInt:
            return QVariant(QMetaType::fromType<qlonglong>());
        case TFieldType::Float:
            return QVariant(QMetaType::fromType<double>());
        case TFieldType::Boolean:
            return QVariant(QMetaType::fromType<bool>());
        case TFieldType::DateTime:
            return QVariant(QMetaType::fromType<QDateTime>());
        case TFieldType::Blob:
            return QVariant(QMetaType::fromType<QByteArray>());
        default:
            return QVariant(QMetaType::fromType<QString>());
    }
}

TFieldType FieldTypeFromDeclaredType(const QString& declaredType, int* size) {
    const QString type = declaredType.trimmed().toUpper();
    if (size) {
        static const QRegularExpression sizePattern(R"(\(\s*(\d+))");
        const QRegularExpressionMatch match = sizePattern.match(type);
        *size = match.hasMatch() ? match.captured(1).toInt() : 0;
    }
    if (type.isEmpty())
        return TFieldType::Unknown;
    if (type.startsWith(u"BIT"))
        return TFieldType::Boolean;
    if (type.startsWith(u"BIGINT"))
        return TFieldType::LargeInt;
    if (type.contains(u"INT"))
        return TFieldType::Integer;
    if (type.contains(u"DATE") || type.startsWith(u"TIMESTAMP"))
        return TFieldType::DateTime;
    if (type.startsWith(u"NCHAR") || type.startsWith(u"NVARCHAR") || type.startsWith(u"NTEXT"))
        return TFieldType::WideString;
    if (type.contains(u"CHAR") || type.contains(u"TEXT") || type.contains(u"CLOB") ||
        type.startsWith(u"UNIQUEIDENTIFIER"))
        return TFieldType::String;
    if (type.contains(u"BLOB") || type.contains(u"BINARY") || type.startsWith(u"IMAGE"))
        return TFieldType::Blob;
    if (type.contains(u"REAL") || type.contains(u"FLOA") || type.contains(u"DOUB") || type.contains(u"DEC") ||
        type.contains(u"NUMERIC") || type.contains(u"MONEY"))
        return TFieldType::Float;
    return TFieldType::Unknown;
}

TParam& TParams::Add(const QString& name, const QVariant& value, TFieldType type, TParamDirection direction,
                     int size) {
    FItems.push_back({name, value, type, direction, size});
    return FItems.back();
}

TParam* TParams::FindParam(const QString& name) {
    for (TParam& param : FItems) {
        if (param.Name.compare(name, Qt::CaseInsensitive) == 0)
            return &param;
    }
    return nullptr;
}

const TParam* TParams::FindParam(const QString& name) const {
    return const_cast<TParams*>(this)->FindParam(name);
}

TParam& TParams::ParamByName(const QString& name) {
    if (TParam* param = FindParam(name))
        return *param;
    throw EDatabaseError(QStringLiteral("Parameter '%1' not found").arg(name));
}

const TParam& TParams::ParamByName(const QString& name) const {
    return const_cast<TParams*>(this)->ParamByName(name);
}

void TParams::SyncNames(const QStringList& names) {
    std::vector<TParam> items;
    for (const QString& name : names) {
        const TParam* existing = FindParam(name);
        TParam param;
        param.Name = name;
        items.push_back(existing ? *existing : param);
    }
    FItems = std::move(items);
}
