#pragma once
// The desktop program's application object: its title, the top handler that every error
// escaping an event handler reaches, and an end of the run that works before the message
// loop runs as well as inside it.

#include <QApplication>

#include <exception>
#include <functional>

class TZudApplication : public QApplication {
    Q_OBJECT

public:
    TZudApplication(int& argc, char** argv);

    // Where an error that escapes an event handler goes; without one it is written to stderr.
    void SetTopHandler(std::function<void(std::exception_ptr error)> handler) {
        FTopHandler = std::move(handler);
    }

    // Ends the run with the status: inside the message loop it leaves the loop; before it,
    // Terminated() tells the start-up to return the status instead of running the loop.
    void Terminate(int status);
    bool Terminated() const { return FTerminated; }
    int ExitStatus() const { return FExitStatus; }
    // Runs the message loop unless the run was ended before; the run's status.
    int Run();

    bool notify(QObject* receiver, QEvent* event) override;

private:
    std::function<void(std::exception_ptr error)> FTopHandler;
    bool FTerminated = false;
    bool FInMessageLoop = false;
    int FExitStatus = 0;
};
