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
    // fieldName is one of the column names ConnString, HelpFile and LogFile, never outside input.
    const std::unique_ptr<TSqlSession> session = OpenConfigSession();
    const std::unique_ptr<ISqlResult> rows =
        session->Execute(SelectProgramValue.arg(fieldName, QuotedStr(programId)));
    if (!rows->Next())
        return {};
    return rows->Value(1).toBool() ? defaultValue : rows->Value(0).toString();
}

QStringList TQvConfigInfo::GetProgramList() const {
    const std::unique_ptr<TSqlSession> session = OpenConfigSession();
    const std::unique_ptr<ISqlResult> rows = session->Execute(SelectProgramIds);
    QStringList programs;
    while (rows->Next())
        programs.append(rows->Value(0).toString());
    return programs;
}
