#pragma once
// Every process a test starts ends with the test, also when the test is killed (its time limit,
// Ctrl+C): the kernel sends it SIGKILL when the thread that started it ends. One left behind
// would keep ctest's output pipe open, a port or a site's files busy.

#include <QProcess>
#include <QStringList>

#include <sys/prctl.h>
#include <sys/types.h>
#include <unistd.h>
#include <csignal>

// In a child right after fork(), with the test's process id taken before it; only calls that are
// safe between fork and exec. A test that ended in between ends the child at once.
inline void EndWithParent(pid_t parent) {
    if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != parent)
        ::_exit(127);
}

// For a process before its start().
inline void EndWithTest(QProcess& process) {
    const pid_t test = ::getpid();
    process.setChildProcessModifier([test] { EndWithParent(test); });
}

// A command that a wrapper starts as its own child (strace): strace, when killed, leaves the
// command running, so the command ends with the wrapper instead.
inline QStringList EndingWithItsParent(const QStringList& command) {
    return QStringList{QStringLiteral("setpriv"), QStringLiteral("--pdeathsig"), QStringLiteral("KILL")} +
           command;
}
