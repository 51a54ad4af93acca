#pragma once
// The help bridge: opens the program's help file with the handler that the desktop has for
// its kind of file. A compiled help file (.chm) on a network share is first copied into a
// private temporary folder, once per run, so that the viewer reads a local file; the copies
// are deleted when the bridge goes at the end of the run.

#include "data/SiteConfigSearch.h"

#include <QMap>
#include <QString>
#include <QTemporaryDir>

#include <functional>
#include <memory>

class IMessageUI;
class TQuorvaneIni;

struct TQvTempHelpInfo {
    QString TempFileName;
};

class TQvHtmlHelp {
public:
    // Opens a file with the desktop's handler for it; false when none took it.
    using TOpener = std::function<bool(const QString& fileName)>;

    // environment tells the volumes mounted, so that a file on a network share is recognised.
    TQvHtmlHelp(IMessageUI& ui, TSiteEnvironment environment, TOpener opener = &OpenWithDesktop);
    ~TQvHtmlHelp();
    TQvHtmlHelp(const TQvHtmlHelp&) = delete;
    TQvHtmlHelp& operator=(const TQvHtmlHelp&) = delete;

    // The application's help file.
    const QString& HelpFile() const { return FHelpFile; }
    void SetHelpFile(const QString& helpFile) { FHelpFile = helpFile; }

    // The Help command: opens the application's help file. A WinHelp file (.hlp) has no
    // local-copy rule and is opened where it is.
    void ShowHelp();
    // Opens a compiled help file, from its local copy when it lies on a network share.
    void OpenHTMLHelpFile(const QString& helpFileName);

    // The local copies made so far, by the full name of their help file.
    const QMap<QString, TQvTempHelpInfo>& LocalCopies() const { return FLocalCopies; }

    static bool OpenWithDesktop(const QString& fileName);

private:
    bool OnNetworkShare(const QString& fileName) const;
    // Copies the file into the private folder under the first of its name, then the name
    // numbered 0, 1, ... that is free; empty when the copy failed (nothing is left of it).
    QString CopyToLocalFolder(const QString& fileName);
    void Open(const QString& fileName);

    IMessageUI& FUi;
    TSiteEnvironment FEnvironment;
    TOpener FOpener;
    QString FHelpFile;
    QMap<QString, TQvTempHelpInfo> FLocalCopies;
    std::unique_ptr<QTemporaryDir> FLocalFolder;
};

// The site's help file: "Tindaris_ZUDAruvu.chm" in the help folder of the site file.
QString SiteHelpFile(const TQuorvaneIni& site);
