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

// What the scan dialog sees of a text: whether it is complete, and the fields that a
// parse gives, even of a text that is not complete.
struct TScan {
    bool Complete = false;
    std::optional<QStringList> Fields;
};

TScan Scan(TOperatorData& data, const QString& text, bool magnetic, QString& failure) {
    if (magnetic) {
        data.SetAAMVA_Format(true);
    } else {
        data.SetAAMVA_2D_Format(true);
    }
    TScan scan;
    scan.Complete = data.IsAllDataRead(text);
    data.sRawData = text;
    data.bAllDataRead = true;
    scan.Fields = Parse(data, failure);
    return scan;
}

// A byte-order mark before the data changes nothing but the raw text.
QString CheckByteOrderMark(const QString& text, const QString& tagFile, bool magnetic, const TScan& plain) {
    const QString mark = QStringLiteral("\u00EF\u00BB\u00BF");  // as bytes read one by one
    if (text.startsWith(mark)) {
        return {};
    }
    TOperatorData data(tagFile);
    QString failure;
    const TScan marked = Scan(data, mark + text, magnetic, failure);
    if (!failure.isEmpty()) {
        return failure;
    }
    if (marked.Complete != plain.Complete) {
        return QStringLiteral("a byte-order mark changed whether the data is complete");
    }
    const auto withoutRawData = [](std::optional<QStringList> fields) {
        if (fields) {
            fields->removeFirst();
        }
        return fields;
    };
    if (withoutRawData(marked.Fields) != withoutRawData(plain.Fields)) {
        return QStringLiteral("a byte-order mark changed the fields");
    }
    return {};
}

QString CheckFormat(const QString& text, const QString& tagFile, bool magnetic) {
    TOperatorData data(tagFile);
    QString failure;
    const TScan scan = Scan(data, text, magnetic, failure);
    if (!failure.isEmpty()) {
        return failure;
    }
    // The scan dialog parses a complete scan again on every later timer event.
    if (scan.Fields && Parse(data, failure) != scan.Fields) {
        return QStringLiteral("a second parse of the same data gave other fields");
    }
    if (!magnetic && scan.Complete && (data.AAMVA_2D_Version < 1 || data.AAMVA_2D_Version > 3)) {
        return QStringLiteral("a barcode of version %1 was taken as complete").arg(data.AAMVA_2D_Version);
    }
    // The dialog asks again whenever more has arrived, such as a reader's closing line break.
    if (scan.Complete && !data.IsAllDataRead(text + QStringLiteral("\r\n"))) {
        return QStringLiteral("complete data became incomplete when more arrived");
    }
    if (QString mark = CheckByteOrderMark(text, tagFile, magnetic, scan); !mark.isEmpty()) {
        return mark;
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
