#include "recordtypes/UBiometricsTools.h"

#include "data/QvMSAccess.h"
#include "data/SqlTokenizer.h"
#include "data/Transaction.h"
#include "merge/MergeErrors.h"

#include <QLocale>

namespace {

const QString SelectBiometrics = QStringLiteral("SELECT * FROM MNIBiometrics WHERE MNINO = %1");
const QString SelectByKind = QStringLiteral(
    "SELECT UniqueKey, BiometricType, BiometricSubtype, CreationDate FROM MNIBiometrics \r\n"
    "WHERE MNINO IN (%1, %2) \r\n"
    "ORDER BY BiometricType, BiometricSubtype, CreationDate DESC");
const QString DeleteBiometrics = QStringLiteral("DELETE FROM MNIBiometrics WHERE UniqueKey in (%1)");
const QString CannotMergeText =
    QStringLiteral("Biometric data cannot be merged: %1 common, %2 matches, match = %3%, threshold = %4%");

bool SameKind(const TBiometricRecord& a, const TBiometricRecord& b) {
    return a.BiometricType == b.BiometricType && a.BiometricSubType == b.BiometricSubType;
}

}  // namespace

TBiometrics LoadBiometrics(TQvSQLDatabase& connection, const QString& personNo) {
    const auto rows = OpenQuery(connection, SelectBiometrics.arg(QuotedStr(personNo)));
    TBiometrics records;
    for (; !rows->Eof(); rows->Next())
        records.push_back({rows->FieldByName(QStringLiteral("BiometricType")).AsString(),
                           rows->FieldByName(QStringLiteral("BiometricSubType")).AsInteger(),
                           rows->FieldByName(QStringLiteral("MinutiaeString")).AsString()});
    return records;
}

bool TBiometricCheck::RecordsMatch(const TBiometricRecord& dup, const TBiometricRecord& main) const {
    if (dup.MinutiaeString == main.MinutiaeString)
        return true;
    return dup.BiometricType == FingerprintBiometricType &&
           FCompareFingerprints(dup.MinutiaeString, main.MinutiaeString) >= FThresholds.PerBiometric;
}

void TBiometricCheck::Check(const TBiometrics& dup, const TBiometrics& main) const {
    if (dup.empty() || main.empty())
        return;
    int common = 0;
    int matches = 0;
    for (const TBiometricRecord& d : dup) {
        for (const TBiometricRecord& m : main) {
            if (!SameKind(d, m))
                continue;
            ++common;
            matches += RecordsMatch(d, m) ? 1 : 0;
        }
    }
    const double percentage = common == 0 ? 0.0 : matches * 100.0 / common;
    if (FThresholds.PerPerson > percentage)
        throw EMNIMergeError(CannotMergeText.arg(common)
                                 .arg(matches)
                                 .arg(QLocale().toString(percentage, 'f', 2))
                                 .arg(FThresholds.PerPerson));
}

void RemoveOlderDuplicateBiometrics(TQvSQLDatabase& connection, const QString& dup, const QString& main) {
    TTransaction transaction(connection);
    QStringList older;
    {
        const auto rows = OpenQuery(connection, SelectByKind.arg(QuotedStr(dup), QuotedStr(main)));
        TBiometricRecord previous;
        for (bool first = true; !rows->Eof(); rows->Next(), first = false) {
            const TBiometricRecord current{rows->FieldByName(QStringLiteral("BiometricType")).AsString(),
                                           rows->FieldByName(QStringLiteral("BiometricSubtype")).AsInteger(),
                                           {}};
            // Rows of a kind come newest first: each after the first of its kind is older.
            if (!first && SameKind(current, previous))
                older.append(QuotedStr(rows->FieldByName(QStringLiteral("UniqueKey")).AsString()));
            previous = current;
        }
    }
    if (!older.isEmpty())
        connection.ExecSQL(DeleteBiometrics.arg(older.join(QStringLiteral(", "))));
    transaction.Commit();
}
