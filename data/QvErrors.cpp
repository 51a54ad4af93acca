#include "data/QvErrors.h"

EQvError::EQvError(QString message) : FCallStack(TCallStack::Capture()) {
    SetMessage(std::move(message));
}

void EQvError::SetMessage(QString message) {
    FMessage = std::move(message);
    FUtf8 = FMessage.toUtf8();
}

QString ErrorMessage(const std::exception& error) {
    if (const auto* qvError = dynamic_cast<const EQvError*>(&error))
        return qvError->Message();
    return QString::fromLocal8Bit(error.what());
}

EQvDBLockError::EQvDBLockError(QString message, QString databaseName, QString tableName, QString uniqueKey,
                               QString computerName, QString userName, QString programName,
                               QDateTime timeLocked)
    : EDatabaseError(std::move(message)),
      DatabaseName(std::move(databaseName)),
      TableName(std::move(tableName)),
      UniqueKey(std::move(uniqueKey)),
      ComputerName(std::move(computerName)),
      UserName(std::move(userName)),
      ProgramName(std::move(programName)),
      TimeLocked(std::move(timeLocked)) {}
