#pragma once
// The biometric rules of the person merge (table MNIBiometrics of MNI):
// - the check, before anything of a duplicate changes: when both persons have biometric
//   records, enough of the pairs of records of the same kind must match, or the group's
//   merge stops with an expected error;
// - the clean-up, before the references are rewritten: of all records of both persons, only
//   the newest of each kind stays.

#include "data/QvSQLDatabase.h"

#include <QString>

#include <functional>
#include <vector>

// The biometric type of fingerprints: only these are compared by the fingerprint matcher.
inline const QString FingerprintBiometricType = QStringLiteral("1lInU7l1P6wAPaYVGpQ3pt");

struct TBiometricRecord {
    QString BiometricType;     // the unique key of a biometric type
    int BiometricSubType = 0;  // which finger, for fingerprints
    QString MinutiaeString;    // the encoded features
};
// The records of one person, in the order the database returns them.
using TBiometrics = std::vector<TBiometricRecord>;

struct TBiometricThresholds {
    int PerPerson = 80;     // the least share, in percent, of same-kind pairs that must match
    int PerBiometric = 95;  // the least score of a fingerprint comparison that is a match
};

// The fingerprint matcher's score (0 to 100) of a duplicate's minutiae against a main record's.
using TFingerprintComparer = std::function<int(const QString& dupMinutiae, const QString& mainMinutiae)>;

// The biometric records of a person, read on connection.
TBiometrics LoadBiometrics(TQvSQLDatabase& connection, const QString& personNo);

class TBiometricCheck {
public:
    TBiometricCheck(TBiometricThresholds thresholds, TFingerprintComparer compareFingerprints)
        : FThresholds(thresholds), FCompareFingerprints(std::move(compareFingerprints)) {}

    // Passes, or fails with EMNIMergeError when too few same-kind pairs match. The matcher
    // is asked only about fingerprint pairs whose minutiae differ.
    void Check(const TBiometrics& dup, const TBiometrics& main) const;
    // Whether two records of the same kind match.
    bool RecordsMatch(const TBiometricRecord& dup, const TBiometricRecord& main) const;

private:
    TBiometricThresholds FThresholds;
    TFingerprintComparer FCompareFingerprints;
};

// Keeps of both persons' biometric records only the newest of each kind, in one transaction
// on connection (rolled back on failure).
void RemoveOlderDuplicateBiometrics(TQvSQLDatabase& connection, const QString& dup, const QString& main);
