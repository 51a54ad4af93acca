#include "data/QvConfigInfo.h"

#include "data/SqlSession.h"
#include "data/SqlTokenizer.h"

namespace {

// Reads of the configuration never wait for locks.
const QString SelectProgramValue =
    QStringLiteral("SELECT %1, UseInitial FROM ConnectLib (readuncommitted) WHERE ProgramID = %2");
const QString SelectProgramIds =
    QStringLiteral("SELECT ProgramID FROM ConnectLib (readuncommitted) ORDER BY ProgramID");

}  // namespace

std::unique_ptr<TSqlSession> TQvConfigInfo::OpenConfigSession() const {
    return OpenSqlSession(ConnectionString(), SessionOptions());
}

QString TQvConfigInfo::LookupProgramValue(const QString& programId, const QString& fieldName,
                                          const QString& defaultValue) const {
    const auto answer = [&defaultValue](const std::optional<TProgramValue>& value) {
        return !value ? QString() : value->UseInitial ? defaultValue : value->Value;
    };
    if (!KeepLookups)
        return answer(ReadProgramValue(programId, fieldName));
    const QString key = programId.toUpper() + u'\n' + fieldName;
    auto found = FLookups.constFind(key);
    if (found == FLookups.constEnd())
        found = FLookups.insert(key, ReadProgramValue(programId, fieldName));
    return answer(*found);
}

std::optional<TQvConfigInfo::TProgramValue> TQvConfigInfo::ReadProgramValue(const QString& programId,
                                                                            const QString& fieldName) const {
    // fieldName is one of the column names ConnString, HelpFile and LogFile, never outside input.
    const std::unique_ptr<TSqlSession> session = OpenConfigSession();
    const std::unique_ptr<ISqlResult> rows =
        session->Execute(SelectProgramValue.arg(fieldName, QuotedStr(programId)));
    if (!rows->Next())
        return std::nullopt;
    return TProgramValue{rows->Value(0).toString(), rows->Value(1).toBool()};
}

QStringList TQvConfigInfo::GetProgramList() const {
    const std::unique_ptr<TSqlSession> session = OpenConfigSession();
    const std::unique_ptr<ISqlResult> rows = session->Execute(SelectProgramIds);
    QStringList programs;
    while (rows->Next())
        programs.append(rows->Value(0).toString());
    return programs;
}
