#pragma once
// The persons record type: the master name index, table MNI of database MNI, keyed by
// ECSOID (a person's number stands in ECSOID and MNINO alike). Besides the engine's steps it
// checks and cleans up the biometric records, moves the current identifiers and the links
// to vehicles and vessels, witnesses the merged number, keeps the old identity as an alias,
// logs to MNI_LOG, and chooses the current address and phones of the surviving person.

#include "recordtypes/RecordTypeMerge.h"
#include "recordtypes/SharedSettingReader.h"
#include "recordtypes/UBiometricsTools.h"

class TMniMerge final : public TRecordTypeMerge {
public:
    // Reads the biometric thresholds with readSetting (the shared-settings module's
    // GetStringValue). A threshold that is not a whole number fails with EConvertError.
    explicit TMniMerge(const TSharedSettingReader& readSetting,
                       TSiteEnvironment environment = TSiteEnvironment::System());

    // The duplicates query as the merge sends it, and its ordering.
    static const QString& DuplicatesSelect();
    static const QString& DuplicatesOrder();

    // Placeholders of the main row (weight 0, height 0'00", date of birth 1 January 1900 or
    // 30 December 1899) take the duplicate's real value.
    bool UseDuplicateValue(const QString& fieldName, const TFieldValue& mainValue,
                           const TFieldValue& dupValue, bool useDefault) override;
    QString GetAutoMergeCondition() override { return {}; }
    QString GetStartCondition() override;
    // Also keeps the duplicate's names and date of birth for its MNI_LOG row.
    void CacheLogData(const QString& dup, const QString& main) override;
    QString DuplicateNotFoundText(const QString& dup) override;
    // Removes the older of each kind of both persons' biometric records.
    void BeforeFindReplace(const QString& dup, const QString& main) override;
    void MergeRecords(const QStringList& group) override;
    void LoadCompareFields() override;
    void LoadIncludeFields() override;
    void LoadIgnoreFields() override;
    // Opens the current search row's person in the person library.
    void ViewRecordExecute() override;

private:
    // Fails with EMNIMergeError when the two persons' biometric records do not match well enough.
    void CheckBiometrics(const QString& dup, const QString& main);
    void WriteMniLog(const QString& dup, const QString& main);

    TBiometricThresholds FThresholds;
};
