#pragma once
// The last resort, for errors that end the program where no handler can catch them: an
// exception that reaches std::terminate gets its full report; a fatal signal (a crash in
// the program or a library) gets a report of its call stack as addresses, written with
// only what a signal handler may use. The program then ends as it would have.

class TCrashReporter;

class TFatalErrorHandlers {
public:
    // Installs the handlers process-wide; reports go to the reporter's folder.
    explicit TFatalErrorHandlers(TCrashReporter& reporter);
    // Puts back the handlers that were there before.
    ~TFatalErrorHandlers();
    TFatalErrorHandlers(const TFatalErrorHandlers&) = delete;
    TFatalErrorHandlers& operator=(const TFatalErrorHandlers&) = delete;
};
