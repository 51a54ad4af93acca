#include "app/FatalErrors.h"

#include "app/CrashReporter.h"
#include "data/OwnerOnlyFiles.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

#include <execinfo.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <array>
#include <csignal>
#include <cstring>
#include <exception>

namespace {

constexpr std::array FatalSignals = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
constexpr int MaxFrames = 64;
constexpr size_t AlternateStackSize = 64 * 1024;

// Only what the handlers may touch: set before they are installed, read-only afterwards.
TCrashReporter* Reporter = nullptr;
std::terminate_handler PreviousTerminate = nullptr;
std::array<struct sigaction, FatalSignals.size()> PreviousActions{};
char SignalReportPath[4096] = {};
alignas(16) char AlternateStack[AlternateStackSize];

void WriteText(int descriptor, const char* text) {
    const ssize_t ignored = ::write(descriptor, text, std::strlen(text));
    (void)ignored;
}

void WriteNumber(int descriptor, int number) {
    char digits[16];
    int length = 0;
    do {
        digits[sizeof(digits) - 1 - length++] = static_cast<char>('0' + number % 10);
        number /= 10;
    } while (number > 0 && length < static_cast<int>(sizeof(digits)));
    const ssize_t ignored =
        ::write(descriptor, digits + sizeof(digits) - length, static_cast<size_t>(length));
    (void)ignored;
}

const char* SignalName(int signal) {
    switch (signal) {
        case SIGSEGV:
            return "SIGSEGV (invalid memory access)";
        case SIGBUS:
            return "SIGBUS (bus error)";
        case SIGILL:
            return "SIGILL (illegal instruction)";
        case SIGFPE:
            return "SIGFPE (arithmetic error)";
        case SIGABRT:
            return "SIGABRT (aborted)";
        default:
            return "";
    }
}

void OnFatalSignal(int signal) {
    // The action was reset to the default on entry: raising the signal again ends the
    // program as the signal would have (with a core dump where those are kept).
    const int report = ::open(SignalReportPath, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (report >= 0) {
        ::fchmod(report, S_IRUSR | S_IWUSR);  // whatever the umask
        WriteText(report, "Error report\n\nThe program ended on the signal ");
        WriteNumber(report, signal);
        WriteText(report, " ");
        WriteText(report, SignalName(signal));
        WriteText(report, ".\n\nCall stack (module, function and offset, address):\n");
        void* frames[MaxFrames];
        backtrace_symbols_fd(frames, backtrace(frames, MaxFrames), report);
        ::close(report);
    }
    WriteText(STDERR_FILENO, "The program ended on a fatal error; its report: ");
    WriteText(STDERR_FILENO, SignalReportPath);
    WriteText(STDERR_FILENO, "\n");
    ::raise(signal);
}

[[noreturn]] void OnTerminate() {
    // The report says all; the abort that follows is no second error.
    std::signal(SIGABRT, SIG_DFL);
    if (Reporter)
        Reporter->SaveFinalReport(std::current_exception());
    std::abort();
}

}  // namespace

TFatalErrorHandlers::TFatalErrorHandlers(TCrashReporter& reporter) {
    Reporter = &reporter;
    const QString folder = reporter.ReportFolder();
    try {
        MakeOwnerOnlyPath(folder);
    } catch (const std::exception&) {
        // The program starts all the same; a fatal error then leaves its report on stderr only.
    }
    const QString path = QDir(folder).filePath(
        QStringLiteral("%1_%2_fatal_%3.log")
            .arg(TCrashReporter::ProgramBaseName(),
                 QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss")))
            .arg(::getpid()));
    std::strncpy(SignalReportPath, QFile::encodeName(path).constData(), sizeof(SignalReportPath) - 1);

    // The first call of backtrace loads what it needs; a signal handler must not be the first.
    void* frame[1];
    backtrace(frame, 1);
    // A stack of its own, so that a stack overflow can still be reported.
    stack_t stack{};
    stack.ss_sp = AlternateStack;
    stack.ss_size = sizeof(AlternateStack);
    ::sigaltstack(&stack, nullptr);
    struct sigaction action {};
    action.sa_handler = &OnFatalSignal;
    action.sa_flags = SA_RESETHAND | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (size_t i = 0; i < FatalSignals.size(); ++i)
        ::sigaction(FatalSignals[i], &action, &PreviousActions[i]);
    PreviousTerminate = std::set_terminate(&OnTerminate);
}

TFatalErrorHandlers::~TFatalErrorHandlers() {
    std::set_terminate(PreviousTerminate);
    for (size_t i = 0; i < FatalSignals.size(); ++i)
        ::sigaction(FatalSignals[i], &PreviousActions[i], nullptr);
    Reporter = nullptr;
}
