#include "recordtypes/MNIMerge.h"

#include "data/QvMSAccess.h"
#include "data/QvUniqueID.h"
#include "data/SqlDateTime.h"
#include "data/SqlTokenizer.h"
#include "recordtypes/CMTFPIntf.h"
#include "recordtypes/MasterRecordLib.h"
#include "recordtypes/UMNIMergeCommon.h"

namespace {

const QString CommentXML = QStringLiteral(
    "SELECT LName, FName, MName FROM  MNI..MNI AS MergeComment WHERE  ECSOID = %s FOR XML AUTO");
const QString SearchStatement = QStringLiteral(
    "SELECT MNI.ECSOID, MNI.LNAME, MNI.FNAME, MNI.MNAME, MNI.TITLE, MNI.DOB, MNI.APPROX_AGE, "
    "MNI.RACE, MNI.SEX, MNI.HEIGHT, MNI.WEIGHT, MNI.HAIR, MNI.EYES, MNI.SSN, MNI.B_COUNTY, "
    "MNI.FBI, MNI.IDNO, MNI.IDSTATE, MNI.IDTYPE, MNI.OCA, MNI.I_VIOLENT, MNI.I_DECEASED, "
    "MNI.I_SUICIDE, MNI.I_UNIVPRE, MNI.I_LEO, MNI.I_STATEATT, MNI.WARACT, MNI.FI_REQUEST, "
    "MNI.JAILBOOK, MNI.TWARNING, MNI.B_CITY, MNI.B_STATE, MNI.B_NATION, MNI.CITIZEN_OF, "
    "MNI.UNIQUEKEY FROM MNI");
const QString StartCondition = QStringLiteral(
    " AND ISNULL(M1.LNAME, '') >= %1 AND ISNULL(M1.FNAME, '') >= %2 AND ISNULL(M1.MNAME, '') >= %3");

const QString SelectLogData =
    QStringLiteral("SELECT LNAME, FNAME, MNAME, TITLE, RACE, SEX, DOB FROM MNI WHERE ECSOID = :ECSOID");
const QString NotFoundText = QStringLiteral("%1 not found in MNI");
const QString InsertMniLog = QStringLiteral(
    "INSERT INTO MNI_LOG(MNINO, OLD_MNINO, USERNAME, DATE, TIME, LNAME,   FNAME, MNAME, "
    "TITLE, DOB, RACE, SEX, LOG_ACTION, UNIQUEKEY) SELECT :MniNo, :OldMniNo, :UserName,   "
    "DATEADD(dd, DATEDIFF(dd, 0, GETDATE()), 0),   GETDATE() - DATEADD(dd, DATEDIFF(dd, 0, "
    "GETDATE()), 0),   :LName, :FName, :MName, :Title, :DOB, :Race, :Sex, :LogAction, :UniqueKey");
const QString MergedRecordAction = QStringLiteral("Merged Record");

const QString BiometricsGroup = QStringLiteral("Biometrics");
const QString NotAnIntegerText = QStringLiteral("'%1' is not a valid integer value");

// Dates that stand for an unknown date of birth.
bool IsPlaceholderDate(const QVariant& value) {
    const QDate date = value.toDateTime().date();
    return date == QDate(1900, 1, 1) || date == QDate(1899, 12, 30);
}

const QString UnknownHeight = QStringLiteral("0'00\"");

int Threshold(const TSharedSettingReader& readSetting, const QString& id, const QString& defaultValue) {
    const QString text = readSetting(BiometricsGroup, id, defaultValue);
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok)
        throw EConvertError(NotAnIntegerText.arg(text));
    return value;
}

}  // namespace

// Persons who agree on last, first and middle name, race, sex and date of birth; a blank
// middle name matches a blank one, every other of these must be filled.
const QString& TMniMerge::DuplicatesSelect() {
    static const QString text = QStringLiteral(
        "SELECT DISTINCT ISNULL(M1.ECSOID, '') AS ECSOID, ISNULL(M1.LNAME, '') AS LNAME, "
        "ISNULL(M1.FNAME, '') AS FNAME, ISNULL(M1.MNAME, '') AS MNAME, ISNULL(M1.RACE, '') "
        "AS RACE, ISNULL(M1.SEX, '') AS SEX, M1.DOB, M1.APPROX_AGE, M1.HAIR, M1.HEIGHT, "
        "M1.EYES, M1.[WEIGHT], M1.SSN, M1.B_COUNTY, M1.FBI, M1.IDNO, M1.IDSTATE, M1.OCA, M1.CREATED\r\n"
        "FROM MNI M1 (READUNCOMMITTED) INNER JOIN MNI M2 (READUNCOMMITTED)\r\n"
        "ON M2.UNIQUEKEY <> M1.UNIQUEKEY AND ISNULL(M1.LNAME, '') = ISNULL(M2.LNAME, '') AND "
        "ISNULL(M1.FNAME, '') = ISNULL(M2.FNAME, '') AND ISNULL(M1.MNAME, '') = "
        "ISNULL(M2.MNAME, '') AND ISNULL(M1.RACE, '') = ISNULL(M2.RACE, '') AND "
        "ISNULL(M1.SEX, '') = ISNULL(M2.SEX, '') AND ISNULL(M1.DOB, 0) = ISNULL(M2.DOB, 0) "
        "AND NOT (M1.DOB IS NULL)\r\n"
        "WHERE ISNULL(M1.LNAME, '') <> '' AND ISNULL(M1.FNAME, '') <> '' AND ISNULL(M1.SEX, "
        "'') <> '' AND ISNULL(M1.RACE, '') <> '' AND ISNULL(M1.DOB, 0) <> 0");
    return text;
}

// Within a group the oldest person comes first, and so survives an automatic merge.
const QString& TMniMerge::DuplicatesOrder() {
    static const QString text = QStringLiteral(
        "ORDER BY \r\n"
        "IsNull(M1.LNAME, ''), IsNull(M1.FNAME, ''), IsNull(M1.MNAME, ''), M1.DOB, "
        "IsNull(M1.SEX, ''), IsNull(M1.RACE, ''), M1.CREATED");
    return text;
}

TMniMerge::TMniMerge(const TSharedSettingReader& readSetting, TSiteEnvironment environment)
    : TRecordTypeMerge(std::move(environment), {.MergeType = QStringLiteral("MNI"),
                                                .ProgramName = QStringLiteral("MNI Merge"),
                                                .SavedSearchProgramName = QStringLiteral("MNIMerge"),
                                                .Database = QStringLiteral("MNI"),
                                                .MainTable = QStringLiteral("MNI"),
                                                .KeyField = QStringLiteral("ECSOID"),
                                                .CommentXML = CommentXML,
                                                .SearchStatement = SearchStatement,
                                                .DuplicatesSelect = DuplicatesSelect(),
                                                .DuplicatesOrder = DuplicatesOrder()}) {
    FThresholds.PerPerson =
        Threshold(readSetting, QStringLiteral("PerPersonThreshold"), QStringLiteral("80"));
    FThresholds.PerBiometric =
        Threshold(readSetting, QStringLiteral("PerBiometricThreshold"), QStringLiteral("95"));
    InitializeStatements();
}

bool TMniMerge::UseDuplicateValue(const QString& fieldName, const TFieldValue& mainValue,
                                  const TFieldValue& dupValue, bool useDefault) {
    const QVariant& main = mainValue.Value;
    const QVariant& dup = dupValue.Value;
    if (!dup.isNull() && !main.isNull()) {
        if (fieldName == u"WEIGHT" && main.toInt() <= 0 && dup.toInt() > 0)
            return true;
        if (fieldName == u"HEIGHT" && main.toString() == UnknownHeight && dup.toString() != UnknownHeight &&
            !dup.toString().isEmpty())
            return true;
        if (fieldName == u"DOB" && IsPlaceholderDate(main) && !IsPlaceholderDate(dup))
            return true;
    }
    return TRecordTypeMerge::UseDuplicateValue(fieldName, mainValue, dupValue, useDefault);
}

QString TMniMerge::GetStartCondition() {
    TQvMSQuery& search = MergeData().SearchDataSet();
    const auto name = [&search](const char* field) {
        return QuotedStr(search.FieldByName(QLatin1String(field)).AsString());
    };
    return StartCondition.arg(name("LNAME"), name("FNAME"), name("MNAME"));
}

void TMniMerge::CacheLogData(const QString& dup, const QString& main) {
    TRecordTypeMerge::CacheLogData(dup, main);
    const auto found = OpenQuery(MergeData().dbMerge(), SelectLogData, {dup});
    TQvMSQuery& person = *found;
    if (person.IsEmpty())
        throw EQvError(NotFoundText.arg(dup));
    const auto text = [&person](const char* field) {
        return person.FieldByName(QLatin1String(field)).AsString();
    };
    FMergeLogRec.OldLName = text("LNAME");
    FMergeLogRec.OldFName = text("FNAME");
    FMergeLogRec.OldMName = text("MNAME");
    FMergeLogRec.OldTitle = text("TITLE");
    FMergeLogRec.OldRace = text("RACE");
    FMergeLogRec.OldSex = text("SEX");
    // A missing date of birth is logged as the zero date.
    FMergeLogRec.OldDOB = person.FieldByName(QStringLiteral("DOB")).AsDateTime();
}

QString TMniMerge::DuplicateNotFoundText(const QString& dup) {
    return NotFoundText.arg(dup);
}

void TMniMerge::BeforeFindReplace(const QString& dup, const QString& main) {
    // On the merge connection, so that the clean-up commits with the duplicate's other steps or
    // not at all.
    RemoveOlderDuplicateBiometrics(MergeData().dbMerge(), dup, main);
}

void TMniMerge::MergeRecords(const QStringList& group) {
    const QString& main = group.first();
    const QStringList dups = group.mid(1);
    StartGroupProgress(group.size(), 10, 3);
    TMniSupportingRows rows(MergeData().dbMerge(), RecordLockConnection());
    for (const QString& dup : dups) {
        ProgressStep(CachingLogDataCaption);
        MergeDuplicate(dup, main, [&] {
            CacheLogData(dup, main);
            ProgressStep(QStringLiteral("Check if biometric data can be merged"));
            CheckBiometrics(dup, main);
            ProgressStep(QStringLiteral("Find/Replace MNINo"));
            FindReplace(dup, main);
            ProgressStep(QStringLiteral("Merge MNI Record"));
            MergeRecord(dup, main);
            ProgressStep(QStringLiteral("Merge MNI Current IDs"));
            rows.MergeCurrentIds(dup, main);
            ProgressStep(QStringLiteral("Merge Supporting Tables"));
            rows.MergeVehicleAndVesselLinks(dup, main);
            ProgressStep(QStringLiteral("Create MNINo Witness"));
            rows.CreateWitness(dup, main);
            ProgressStep(QStringLiteral("Add alias"));
            rows.AddAlias(dup, main);
            ProgressStep(WriteLogRecordCaption);
            WriteMergeLog();
            ProgressStep(QStringLiteral("Delete old MNI Record"));
            DeleteRecord(dup);
            WriteMniLog(dup, main);
            // No commit leaves the main person two current addresses, nor two primary phones of
            // a type: a run may end after any of them (killed, a power loss, a later duplicate
            // refused). The last duplicate's commit chooses them over the whole group.
            if (&dup == &dups.last()) {
                ProgressStep(QStringLiteral("Update Current Address"));
                rows.UpdateCurrentAddress(main);
                ProgressStep(QStringLiteral("Update Current Phone#"));
                rows.UpdateCurrentPhones(main);
            } else {
                rows.KeepOneCurrentAddressAndPhone(main);
            }
        });
        RemoveFromSelection(dup);
    }
    FMergeLogRec.OldReportNo.clear();
    FMergeLogRec.ReportNo.clear();
    RemoveFromSelection(main);
    ProgressStep(DoneCaption);
}

void TMniMerge::CheckBiometrics(const QString& dup, const QString& main) {
    TQvSQLDatabase& connection = MergeData().dbMerge();
    const TBiometrics mainRecords = LoadBiometrics(connection, main);
    const TBiometrics dupRecords = LoadBiometrics(connection, dup);
    const TBiometricCheck check(FThresholds, [this](const QString& dupMinutiae, const QString& mainMinutiae) {
        return FingerprintLib(LibraryFolder()).Compare(dupMinutiae, mainMinutiae);
    });
    check.Check(dupRecords, mainRecords);
}

void TMniMerge::WriteMniLog(const QString& dup, const QString& main) {
    const TMergeLogRec& log = FMergeLogRec;
    MergeData().dbMerge().ExecSQL(
        InsertMniLog, {main, dup, UserName, log.OldLName, log.OldFName, log.OldMName, log.OldTitle,
                       log.OldDOB, log.OldRace, log.OldSex, MergedRecordAction, NewUniqueKey()});
}

void TMniMerge::LoadCompareFields() {
    CompareFields({"ECSOID", "LNAME", "FNAME", "MNAME", "RACE", "SEX", "DOB"});
}

void TMniMerge::LoadIncludeFields() {
    IncludeFields({{"ECSOID", "MNI Number"},
                   {"LName", "Last Name"},
                   {"FName", "First Name"},
                   {"MName", "Middle Name"},
                   {"Race", "Race"},
                   {"Sex", "Sex"},
                   {"DOB", "DOB"},
                   {"APPROX_AGE", "Age"},
                   {"Height", "Height"},
                   {"Hair", "Hair"},
                   {"Eyes", "Eyes"},
                   {"Weight", "Weight"},
                   {"SSN", "SSN"},
                   {"B_COUNTY", "County Born"},
                   {"FBI", "FBI Number"},
                   {"IDNO", "Drivers License/Identification Number"},
                   {"IDSTATE", "Drivers License/Identification State"},
                   {"OCA", "OCA/Agency ID"}});
}

void TMniMerge::LoadIgnoreFields() {
    IgnoreFields({"ECSOID", "MNINO", "UNIQUEKEY", "CREATED", "CREATET"});
}

void TMniMerge::ViewRecordExecute() {
    if (const QString recordNo = CurrentRecordNo(); !recordNo.isEmpty())
        MNILib().ShowRecord(LibraryFolder(), recordNo, UserName, MergeData().ProgramName);
}
