#include "tests/support/LockingChild.h"

#include "data/QvErrors.h"
#include "tests/support/ChildProcesses.h"

#include <sys/wait.h>
#include <unistd.h>
#include <csignal>
#include <stdexcept>

TLockingChild::TLockingChild(const TConnect& connect, const QString& table, const QString& key,
                             int startPipe) {
    int report[2];
    int release[2];
    if (::pipe(report) != 0 || ::pipe(release) != 0)
        throw std::runtime_error("pipe");
    const pid_t test = ::getpid();
    FPid = ::fork();
    if (FPid == 0) {
        EndWithParent(test);
        ::close(report[0]);
        ::close(release[1]);
        char go;
        if (startPipe >= 0 && ::read(startPipe, &go, 1) != 1)
            ::_exit(3);
        char result = 'L';
        try {
            auto connection = connect();
            result = connection->LockRecord(table, key) ? 'W' : 'N';
            if (::write(report[1], &result, 1) != 1)
                ::_exit(3);
            char done;
            while (::read(release[0], &done, 1) > 0) {
            }
            connection.reset();  // ends the session as a program's exit does
            ::_exit(0);
        } catch (const EQvDBLockError&) {
            result = 'L';
        } catch (...) {
            result = 'E';
        }
        if (::write(report[1], &result, 1) != 1)
            ::_exit(3);
        ::_exit(0);
    }
    ::close(report[1]);
    ::close(release[0]);
    FReport = report[0];
    FRelease = release[1];
}

TLockingChild::~TLockingChild() {
    if (FPid > 0)
        Release();
}

char TLockingChild::Result() {
    char result = '?';
    return ::read(FReport, &result, 1) == 1 ? result : '?';
}

void TLockingChild::Release() {
    ::close(FRelease);
    ::waitpid(FPid, nullptr, 0);
    ::close(FReport);
    FPid = -1;
}

void TLockingChild::Kill() {
    ::kill(FPid, SIGKILL);
    ::waitpid(FPid, nullptr, 0);
    ::close(FRelease);
    ::close(FReport);
    FPid = -1;
}
