#pragma once
// Sends a saved crash report as the settings of ErrorReporting.ini say: attached to a mail
// (the desktop's mail program, the workstation's sendmail program, or an SMTP server) or
// uploaded (HTTP or HTTPS as a form with the files, FTP as the files themselves). Servers
// are reached through libcurl with time limits and certificate checks, and a password
// travels only over an encrypted connection.

#include "app/ErrorReportSettings.h"

#include <functional>

// The files of one report; Screenshot is empty when none goes with it.
struct TReportFiles {
    QString Report;
    QString Screenshot;
};

// Sends the files; fails with EQvError naming the reason. Blocks until done or timed out.
void SendErrorReport(const TErrorReportSettings& settings, const TReportFiles& files);

// Runs work on a worker thread while this thread goes on handling window messages, and
// passes on what work throws.
void RunWhileResponsive(const std::function<void()>& work);
