#pragma once
// The program's one exception hierarchy: every failure carries a message that a
// user can read; database errors also carry the server's native error number.

#include "data/CallStack.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <exception>

class EQvError : public std::exception {
public:
    explicit EQvError(QString message);

    const QString& Message() const noexcept { return FMessage; }
    void SetMessage(QString message);
    const char* what() const noexcept override { return FUtf8.constData(); }
    // Where the error was raised.
    const TCallStack& CallStack() const noexcept { return FCallStack; }

private:
    QString FMessage;
    QByteArray FUtf8;
    TCallStack FCallStack;
};

// The message of any error: an EQvError's own, else the text the error gives.
QString ErrorMessage(const std::exception& error);

// SQL Server's native error for a CREATE TABLE of a name that exists: a record lock that is held.
constexpr int ObjectExistsNativeError = 2714;

// A failure reported by a database backend (or by the translator in front of one).
class EDatabaseError : public EQvError {
public:
    explicit EDatabaseError(QString message, int nativeError = 0)
        : EQvError(std::move(message)), FNativeError(nativeError) {}
    int NativeError() const noexcept { return FNativeError; }

private:
    int FNativeError;
};

// The site configuration file is missing or incomplete.
class EIniFileError : public EQvError {
public:
    using EQvError::EQvError;
};

// A text that should hold a number, a date or a Boolean does not.
class EConvertError : public EQvError {
public:
    using EQvError::EQvError;
};

// Input rejected by an edit mask; an expected error, shown as a plain message.
class EDBEditError : public EQvError {
public:
    using EQvError::EQvError;
};

// A record lock that another holder has.
class EQvDBLockError : public EDatabaseError {
public:
    EQvDBLockError(QString message, QString databaseName, QString tableName, QString uniqueKey,
                   QString computerName, QString userName, QString programName, QDateTime timeLocked);

    QString DatabaseName, TableName, UniqueKey, ComputerName, UserName, ProgramName;
    QDateTime TimeLocked;
};
