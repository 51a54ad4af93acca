#include "licence/fuzz/LicenceFuzzCheck.h"

#include "data/QvErrors.h"
#include "licence/utDriversLicenseParsing.h"

#include <QStringList>

#include <algorithm>
#include <optional>

namespace {

QStringList TextFields(const TOperatorData& data) {
    return {data.sRawData, data.sDebugData,
            data.sNumber,  data.sNumberOverFlow,
            data.sClass,   data.sExpirationDate,
            data.sFName,   data.sMName,
            data.sLName,   data.sSuffix,
            data.sDob,     data.sSex,
            data.sHgt,     data.sWgt,
            data.sEyeClr,  data.sHairClr,
            data.sAddress, data.sCity,
            data.sState,   data.sZip};
}

QStringList Snapshot(const TOperatorData& data) {
    return TextFields(data) << data.DOB().toString(Qt::ISODate) << QString::number(data.AAMVA_2D_Version);
}

bool IsEmpty(const TOperatorData& data) {
    const QStringList fields = TextFields(data);
    return std::all_of(fields.begin(), fields.end(), [](const QString& field) { return field.isEmpty(); }) &&
           data.DOB().isNull() && data.AAMVA_2D_Version == 0 && !data.bAllDataRead && !data.AAMVA_Format() &&
           !data.AAMVA_2D_Format();
}

// The fields of a parse, or nothing when the parser refused the data. Only the state
// rules of the magnetic stripe may refuse it, and only with a conversion error that
// says why; any other exception passes through.
std::optional<QStringList> Parse(TOperatorData& data, QString& failure) {
    try {
        data.ParseData();
        return Snapshot(data);
    } catch (const EConvertError& error) {
        if (!data.AAMVA_Format()) {
            failure = QStringLiteral("a barcode was refused: ") + error.Message();
        } else if (error.Message().isEmpty()) {
            failure = QStringLiteral("a conversion error without a message");
        }
        return std::nullopt;
    }
}

QString CheckFormat(const QString& text, const QString& tagFile, bool magnetic) {
    TOperatorData data(tagFile);
    if (magnetic) {
        data.SetAAMVA_Format(true);
    } else {
        data.SetAAMVA_2D_Format(true);
    }
    const bool complete = data.IsAllDataRead(text);
    data.sRawData = text;
    data.bAllDataRead = true;  // parse even what is not complete

    QString failure;
    const std::optional<QStringList> first = Parse(data, failure);
    if (!failure.isEmpty()) {
        return failure;
    }
    // The scan dialog parses a complete scan again on every later timer event.
    if (first && Parse(data, failure) != first) {
        return QStringLiteral("a second parse of the same data gave other fields");
    }
    if (!magnetic && complete && (data.AAMVA_2D_Version < 1 || data.AAMVA_2D_Version > 3)) {
        return QStringLiteral("a barcode of version %1 was taken as complete").arg(data.AAMVA_2D_Version);
    }
    data.Reset();
    if (!IsEmpty(data)) {
        return QStringLiteral("Reset left parsed data behind");
    }
    return {};
}

}  // namespace

QString CheckLicenceInput(QByteArrayView bytes, const QString& tagFile) {
    // Readers deliver single bytes; Latin-1 maps each to one character.
    const QString text = QString::fromLatin1(bytes);
    for (const bool magnetic : {true, false}) {
        if (QString failure = CheckFormat(text, tagFile, magnetic); !failure.isEmpty()) {
            return (magnetic ? QStringLiteral("magnetic: ") : QStringLiteral("barcode: ")) + failure;
        }
    }
    return {};
}
