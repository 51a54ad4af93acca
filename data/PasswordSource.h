#pragma once
// The one way the headless tools take a password, in this order: from the file descriptor of
// --password-fd N, from the file of --password-file PATH (refused when group or others may
// read it), from the environment variable ZUDARUVU_PASSWORD, or typed on the controlling
// terminal with echo off. Never from the command line, which every account can see. The
// environment is the least safe of these: its value is taken and overwritten in the process's
// own environment block as soon as the options are taken (so that /proc/PID/environ no longer
// shows it), but until then any process of the same account can read it.

#include "data/QvErrors.h"

#include <QStringList>

#include <cstdio>
#include <optional>

// A password option without its value, or with one that cannot be used: bad usage.
class EPasswordOptionError : public EQvError {
public:
    using EQvError::EQvError;
};

class TPasswordSource {
public:
    // No password given beforehand: only the terminal.
    TPasswordSource() = default;

    // Takes "<option>-fd N" and "<option>-file PATH" out of arguments (the last one given counts)
    // and, when fromEnvironment is set, ZUDARUVU_PASSWORD out of the environment. Fails with
    // EPasswordOptionError when a value is missing, N is no descriptor number, or both are given.
    static TPasswordSource TakeFrom(QStringList& arguments,
                                    const QString& option = QStringLiteral("--password"),
                                    bool fromEnvironment = true);

    // The password given beforehand (descriptor, file or environment), the first time it is
    // asked for: nothing when none was given, or after that. Fails with EQvError when the
    // descriptor or the file cannot be read or holds no password, or others may read the file.
    std::optional<QString> TakeGiven();
    // TakeGiven(), else the terminal after prompt: nothing when there is no terminal or it ends.
    std::optional<QString> Read(const QString& prompt);

private:
    int FDescriptor = -1;
    QString FFile;
    std::optional<QString> FEnvironment;
    bool FTaken = false;
};

// A line of input without its line end, at most maxBytes long; nothing when the input ends
// before the first character.
std::optional<QString> ReadInputLine(FILE* input, qsizetype maxBytes = 4096);
// A secret typed on the controlling terminal with echo off, after prompt; nothing when there
// is no terminal or it ends.
std::optional<QString> ReadSecretFromTerminal(const QString& prompt);
