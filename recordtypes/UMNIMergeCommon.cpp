#include "recordtypes/UMNIMergeCommon.h"

#include "data/QvMSAccess.h"
#include "data/QvUniqueID.h"
#include "data/SqlDateTime.h"
#include "data/SqlTokenizer.h"
#include "merge/RecordLocks.h"
#include "recordtypes/MasterKeys.h"

#include <array>

namespace {

const QString DeleteCurrentIdsOfHeldTypes = QStringLiteral(
    "DELETE FROM MNI_CURRENT_ID WHERE MNINO = :OldMniNo AND TypeFKey IN (SELECT DISTINCT "
    "TypeFKey FROM MNI_CURRENT_ID WHERE MNINO = :NewMniNo)");
const QString MoveCurrentIds =
    QStringLiteral("UPDATE MNI_CURRENT_ID SET MNINO = :NewMniNo WHERE MNINO = :OldMniNo");

const QString SelectUniqueKey = QStringLiteral("SELECT UniqueKey FROM MNI WHERE MNINo = :MNINo");

const QString InsertWitness = QStringLiteral(
    "INSERT INTO MNI_ID(UniqueKey, MNINo, TypeFKey, ID, CreatedDateTime, Comment) VALUES(%1, "
    "%2, %3, %4, %5, %6)");
const QString WitnessComment = QStringLiteral("Merged: %1 -> %2");

const QString SelectPerson = QStringLiteral(
    "SELECT MNINO, FNAME, MNAME, LNAME, TITLE, SSN, DOB, IDNO, IDSTATE, IDTYPE FROM MNI "
    "WHERE MNINO = %1");
const QString SelectAliases = QStringLiteral(
    "SELECT ECSOID, FNAME, MNAME, LNAME, TITLE, SSN, DOB, IDNO, IDSTATE, IDTYPE FROM MNI_AKA "
    "WHERE ECSOID = %1");
const QString InsertAlias = QStringLiteral(
    "INSERT INTO MNI_AKA(ECSOID, FNAME, MNAME, LNAME, TITLE, SSN, DOB, IDNO, IDSTATE, "
    "IDTYPE, UNIQUEKEY) VALUES(%1)");
// The identity's columns in the person and alias queries: all but the first.
constexpr int IdentityColumn = 1;
constexpr int MiddleName = 1;  // in TPersonIdentity

// Current first; then a period that began and ended before it began (2), one that spans now
// (1), the rest (0); verified first; newest first; then by key.
const QString SelectBestAddress = QStringLiteral(
    "SELECT UniqueKey FROM MNI_ADD WHERE ECSOID = :MNINo ORDER BY CurrentAdd DESC,          "
    "CASE WHEN [From] < GetDate() AND [To] > GetDate() THEN 1               WHEN [From] < "
    "GetDate() AND [To] < [From] THEN 2               ELSE 0 END DESC,         VerifyAdd "
    "DESC, [DATE] DESC, UniqueKey");
const QString SelectPhoneTypes =
    QStringLiteral("SELECT DISTINCT PhoneType FROM MNI_PHONE WHERE MNINo = :MNINo");
// As addresses, with the primary number first and no verification.
const QString SelectBestPhone = QStringLiteral(
    "SELECT UniqueKey FROM MNI_PHONE WHERE MNINo = :MNINo AND PhoneType = :PhoneType ORDER "
    "BY PrimaryNumber DESC,          CASE WHEN [From] < GetDate() AND [To] > GetDate() THEN "
    "1               WHEN [From] < GetDate() AND [To] < [From] THEN 2               ELSE 0   "
    "       END DESC, [DATE] DESC, UniqueKey");
const QString CountCurrentAddresses =
    QStringLiteral("SELECT COUNT(*) FROM MNI_ADD WHERE ECSOID = :MNINo AND CurrentAdd = 1");
const QString SelectPhoneTypesOfTwoPrimaries = QStringLiteral(
    "SELECT PhoneType FROM MNI_PHONE WHERE MNINo = :MNINo AND PrimaryNumber = 1 GROUP BY PhoneType "
    "HAVING COUNT(*) > 1");
const QString SetAddressCurrent = QStringLiteral("spqv_SetAddressCurrent");
const QString SetPhoneCurrent = QStringLiteral("spqv_SetPhoneCurrent");

// The identity of a person or alias row as texts: FNAME, MNAME, LNAME, TITLE, SSN, DOB, IDNO,
// IDSTATE, IDTYPE.
using TPersonIdentity = std::array<QString, 9>;

// A value as an SQL literal: a quoted text, a date as an ISO 8601 literal, NULL when missing.
QString Literal(const TField& field) {
    if (field.IsNull())
        return QStringLiteral("NULL");
    if (field.DataType() == TFieldType::DateTime)
        return SqlDateTimeLiteral(field.AsDateTime());
    return QuotedStr(field.AsString());
}

// The identity of the current row of a person or alias query; none when it has no row.
std::optional<TPersonIdentity> IdentityOf(TQvMSQuery& row) {
    if (row.Eof())
        return std::nullopt;
    TPersonIdentity identity;
    for (int i = 0; i < static_cast<int>(identity.size()); ++i) {
        const TField& field = row.Fields(IdentityColumn + i);
        identity[i] = field.DataType() == TFieldType::DateTime && !field.IsNull()
                          ? field.AsDateTime().toString(Qt::ISODateWithMs)
                          : field.AsString();
    }
    return identity;
}

// A middle initial stands for any middle name that begins with it.
bool InitialOf(const QString& initial, const QString& name) {
    return initial.size() == 1 && name.size() > 1 && name.front() == initial.front();
}

// Whether a duplicate's identity a differs from b (none: no such row). A column differs when
// a's text is not empty and b's is another; a middle initial does not differ from a full
// middle name that begins with it (the other way round it does).
bool IdentityDiffers(const TPersonIdentity& a, const std::optional<TPersonIdentity>& b) {
    if (!b)
        return true;
    for (int i = 0; i < static_cast<int>(a.size()); ++i) {
        const QString& mine = a[i];
        const QString& theirs = (*b)[i];
        if (mine.isEmpty() || mine == theirs)
            continue;
        if (i == MiddleName && InitialOf(mine, theirs))
            continue;
        return true;
    }
    return false;
}

}  // namespace

void TMniSupportingRows::MergeCurrentIds(const QString& dup, const QString& main) {
    const TRecordLocks locks(FLockConnection, QStringLiteral("MNI_CURRENT_ID"),
                             QStringLiteral("MNINo = ") + QuotedStr(dup));
    FConnection.ExecSQL(DeleteCurrentIdsOfHeldTypes, {dup, main});
    FConnection.ExecSQL(MoveCurrentIds, {main, dup});
}

void TMniSupportingRows::MergeVehicleAndVesselLinks(const QString& dup, const QString& main) {
    TMasterKeys(FConnection, SelectUniqueKey, dup, main).MergeVehicleAndVesselLinks(QStringLiteral("Person"));
}

void TMniSupportingRows::CreateWitness(const QString& dup, const QString& main) {
    FConnection.ExecSQL(InsertWitness.arg(
        QuotedStr(NewUniqueKey()), QuotedStr(main), QuotedStr(WitnessIdType), QuotedStr(dup),
        SqlDateTimeLiteral(QDateTime::currentDateTime()), QuotedStr(WitnessComment.arg(dup, main))));
}

void TMniSupportingRows::AddAlias(const QString& dup, const QString& main) {
    const auto dupRow = OpenQuery(FConnection, SelectPerson.arg(QuotedStr(dup)));
    const std::optional<TPersonIdentity> identity = IdentityOf(*dupRow);
    // A duplicate that is gone leaves no identity to keep.
    if (!identity ||
        !IdentityDiffers(*identity, IdentityOf(*OpenQuery(FConnection, SelectPerson.arg(QuotedStr(main))))))
        return;
    for (const auto aliases = OpenQuery(FConnection, SelectAliases.arg(QuotedStr(dup))); !aliases->Eof();
         aliases->Next()) {
        if (!IdentityDiffers(*identity, IdentityOf(*aliases)))
            return;
    }
    QStringList values{QuotedStr(main)};
    for (int i = 0; i < static_cast<int>(identity->size()); ++i)
        values.append(Literal(dupRow->Fields(IdentityColumn + i)));
    values.append(QuotedStr(NewUniqueKey()));
    FConnection.ExecSQL(InsertAlias.arg(values.join(QStringLiteral(", "))));
}

void TMniSupportingRows::UpdateCurrentAddress(const QString& main) {
    const auto best = OpenQuery(FConnection, SelectBestAddress, {main});
    if (!best->Eof())
        MakeCurrent(SetAddressCurrent, main, best->Fields(0).AsString());
}

void TMniSupportingRows::UpdateCurrentPhones(const QString& main) {
    for (const auto types = OpenQuery(FConnection, SelectPhoneTypes, {main}); !types->Eof(); types->Next())
        UpdateCurrentPhone(main, types->Fields(0).AsInteger());
}

void TMniSupportingRows::UpdateCurrentPhone(const QString& main, int type) {
    const auto best = OpenQuery(FConnection, SelectBestPhone, {main, type});
    if (!best->Eof())
        MakeCurrent(SetPhoneCurrent, main, best->Fields(0).AsString(), type);
}

// The best rows rank current (primary) ones first, so of two current ones one stays: the one that
// the group's end would choose among them.
void TMniSupportingRows::KeepOneCurrentAddressAndPhone(const QString& main) {
    if (QueryValue(FConnection, CountCurrentAddresses, {main}).toInt() > 1)
        UpdateCurrentAddress(main);
    for (const auto types = OpenQuery(FConnection, SelectPhoneTypesOfTwoPrimaries, {main}); !types->Eof();
         types->Next())
        UpdateCurrentPhone(main, types->Fields(0).AsInteger());
}

void TMniSupportingRows::MakeCurrent(const QString& procedure, const QString& main, const QString& key,
                                     const std::optional<int>& phoneType) {
    if (key.trimmed().isEmpty())
        return;
    TQvMSStoredProc call;
    call.SetConnection(&FConnection);
    call.SetStoredProcName(procedure);
    call.Params().Add(QStringLiteral("MNINumber"), main, TFieldType::String);
    call.Params().Add(QStringLiteral("UniqueKey"), key, TFieldType::String);
    if (phoneType)
        call.Params().Add(QStringLiteral("PhoneType"), *phoneType, TFieldType::Integer);
    call.ExecProc();
}
