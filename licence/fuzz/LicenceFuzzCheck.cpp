#include "licence/fuzz/LicenceFuzzCheck.h"

#include "data/QvErrors.h"
#include "licence/utDriversLicenseParsing.h"

#include <QStringList>

#include <optional>

namespace {

QStringList Outputs(const TOperatorData& data) {
    return {data.sNumber,
            data.sNumberOverFlow,
            data.sClass,
            data.sExpirationDate,
            data.sFName,
            data.sMName,
            data.sLName,
            data.sSuffix,
            data.sDob,
            data.sSex,
            data.sHgt,
            data.sWgt,
            data.sEyeClr,
            data.sHairClr,
            data.sAddress,
            data.sCity,
            data.sState,
            data.sZip,
            data.sDebugData,
            data.DOB().toString(Qt::ISODate),
            QString::number(data.AAMVA_2D_Version)};
}

// The outputs of a parse, or nothing when the parser refused the data with a message.
std::optional<QStringList> Parse(TOperatorData& data, QString& failure) {
    try {
        data.ParseData();
        return Outputs(data);
    } catch (const EQvError& error) {
        if (error.Message().isEmpty()) {
            failure = QStringLiteral("the parser failed without a message");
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
    data.bAllDataRead = true;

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
    if (Outputs(data) != Outputs(TOperatorData(tagFile)) || !data.sRawData.isEmpty() || data.bAllDataRead) {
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
