#include "data/QvSQLDatabase.h"

#include "data/ConnectionString.h"
#include "data/CostMeter.h"
#include "data/QuorvaneCfg.h"
#include "data/QvErrors.h"
#include "data/QvMSAccess.h"
#include "data/SqlTokenizer.h"

namespace {

// The rows to lock are read without waiting for row locks of the server: a merge locks rows that
// its own open transaction (on another connection) may have changed already, and would wait on
// itself forever.
const QString NoWait = QStringLiteral(" WITH (NOLOCK)");

// The locks that LockRecord took, each held by an open dataset in edit mode until
// UnlockRecord. Keys compare without regard to case.
struct TLockEntry {
    QString Key;
    TQvSQLDatabase* Connection;
    std::unique_ptr<TQvMSQuery> DataSet;
};

std::vector<TLockEntry>& LockRegistry() {
    static std::vector<TLockEntry> registry;
    return registry;
}

std::vector<TLockEntry>::iterator FindLock(const QString& key) {
    auto& registry = LockRegistry();
    return std::find_if(registry.begin(), registry.end(), [&](const TLockEntry& entry) {
        return entry.Key.compare(key, Qt::CaseInsensitive) == 0;
    });
}

}  // namespace

TQvSQLDatabase::TQvSQLDatabase() = default;

TQvSQLDatabase::~TQvSQLDatabase() {
    Disconnect();
}

QString TQvSQLDatabase::QvVersion() const {
    return QvComponentsVersion.toString();
}

void TQvSQLDatabase::SetProgramName(const QString& name) {
    const bool hadName = !FProgramName.isEmpty();
    FProgramName = name;
    if (!name.isEmpty() && FConfigInfo)
        ResolveConnectString();
    else if (name.isEmpty() && hadName)
        FConnectString.clear();
}

void TQvSQLDatabase::SetQvConfigInfo(TQvCustomConfigInfo* configInfo) {
    FConfigInfo = configInfo;
    if (FProgramName.isEmpty())
        return;
    if (configInfo)
        ResolveConnectString();
    else
        FConnectString.clear();
}

void TQvSQLDatabase::SetConnectString(const QString& connectString) {
    FConnectString = connectString;
}

void TQvSQLDatabase::ResolveConnectString() {
    const TCostScope cost(TCost::Connecting);
    if (FConfigInfo)
        FConnectString = FConfigInfo->GetConnectString(FProgramName);
}

QString TQvSQLDatabase::HelpFilePath() const {
    return FConfigInfo ? FConfigInfo->GetHelpPath(FProgramName) : QString();
}

QString TQvSQLDatabase::LogFilePath() const {
    return FConfigInfo ? FConfigInfo->GetLogPath(FProgramName) : QString();
}

void TQvSQLDatabase::Connect() {
    if (FSession)
        return;
    const TCostScope cost(TCost::Connecting);
    ResolveConnectString();
    if (FConnectString.isEmpty()) {
        throw EDatabaseError(
            FProgramName.isEmpty()
                ? QStringLiteral("No connection string is set for this connection.")
                : QStringLiteral("The site configuration has no connection for program '%1' (ConnectLib).")
                      .arg(FProgramName));
    }
    TSessionOptions options = FConfigInfo ? FConfigInfo->SessionOptions() : TSessionOptions();
    options.LoginTimeoutSeconds = LoginTimeout;
    FSession = OpenSqlSession(FConnectString, options);
}

void TQvSQLDatabase::ConnectAs(const QString& programName) {
    const bool open = FSession && programName == FProgramName;
    const QString opened = FConnectString;
    SetProgramName(programName);
    if (open && FConnectString == opened)
        return;
    Disconnect();
    Connect();
}

void TQvSQLDatabase::Disconnect() {
    const TCostScope cost(TCost::Connecting);
    // Locks held through this connection go first: their datasets still need it to let go.
    auto& registry = LockRegistry();
    for (auto entry = registry.begin(); entry != registry.end();) {
        entry = entry->Connection == this ? registry.erase(entry) : entry + 1;
    }
    FSession.reset();
}

TSqlSession& TQvSQLDatabase::Session() {
    Connect();
    return *FSession;
}

QString TQvSQLDatabase::Database() const {
    return FSession ? FSession->CurrentDatabase()
                    : TConnectionString(FConnectString).Value(QStringLiteral("Initial Catalog"));
}

std::unique_ptr<TQvMSQuery> TQvSQLDatabase::CreateDataSet() {
    auto dataSet = std::make_unique<TQvMSQuery>();
    dataSet->SetConnection(this);
    return dataSet;
}

qint64 TQvSQLDatabase::ExecSQL(const QString& sql, const QVariantList& values) {
    TParams params;
    const QStringList names = SqlParameterNames(sql);
    for (int i = 0; i < names.size(); ++i)
        params.Add(names[i], i < values.size() ? values[i] : QVariant());
    return Session().Execute(sql, params)->RowsAffected();
}

void TQvSQLDatabase::StartTransaction() {
    const TCostScope cost(TCost::Statements);
    Session().StartTransaction();
}

void TQvSQLDatabase::Commit() {
    const TCostScope cost(TCost::Statements);
    Session().Commit();
}

void TQvSQLDatabase::Rollback() {
    const TCostScope cost(TCost::Statements);
    Session().Rollback();
}

bool TQvSQLDatabase::InTransaction() const {
    return FSession && FSession->InTransaction();
}

bool TQvSQLDatabase::LockRecord(const QString& table, const QString& key) {
    const TCostScope cost(TCost::Locking);
    auto dataSet = CreateDataSet();
    dataSet->RefreshBeforeEdit = false;  // the row is only locked, not edited
    dataSet->SetSQLText(QStringLiteral("SELECT UniqueKey FROM ") + table + NoWait +
                        QStringLiteral(" WHERE ") + QStringLiteral("UniqueKey") + QStringLiteral(" = ") +
                        QuotedStr(key));
    dataSet->Open();
    if (dataSet->IsEmpty())
        return false;
    dataSet->Edit();
    LockRegistry().push_back({key, this, std::move(dataSet)});
    return true;
}

bool TQvSQLDatabase::UnlockRecord(const QString&, const QString& key) {
    const TCostScope cost(TCost::Locking);
    const auto entry = FindLock(key);
    if (entry == LockRegistry().end())
        return false;
    entry->DataSet->Cancel();
    LockRegistry().erase(entry);
    return true;
}

void TQvSQLDatabase::LockRecords(const QString& table, const QString& condition, QStringList* keys) {
    const TCostScope cost(TCost::Locking);
    auto rows = CreateDataSet();
    rows->SetRecordLocksMake(false);
    rows->SetSQLText(QStringLiteral("SELECT UniqueKey FROM ") + table + NoWait + QStringLiteral(" WHERE ") +
                     condition);
    rows->Open();
    if (keys)
        keys->clear();
    QStringList taken;
    try {
        for (; !rows->Eof(); rows->Next()) {
            const QString key = rows->FieldByName(QStringLiteral("UniqueKey")).AsString();
            if (keys)
                keys->append(key);
            if (LockRecord(table, key))
                taken.append(key);
        }
    } catch (...) {
        if (keys)
            keys->clear();
        for (auto key = taken.crbegin(); key != taken.crend(); ++key)
            UnlockRecord(table, *key);
        throw;
    }
}

void TQvSQLDatabase::UnlockRecords(const QString& table, const QStringList& keys) {
    for (const QString& key : keys)
        UnlockRecord(table, key);
}
