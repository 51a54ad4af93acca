#pragma once
// The about box: the program's names and version, the site configuration file in use and
// the kind of database access; its second page lists the modules loaded into the process
// with their versions, sorted by a column that a click on its heading chooses.

#include "app/QvApplicationInfo.h"
#include "data/SiteConfigSearch.h"
#include "data/ui/MbkThemeForm.h"

#include <QDialog>

class QLabel;
class QPushButton;
class QStackedWidget;
class QTreeWidget;

class TfrmAbout : public TMbkThemeForm<QDialog> {
    Q_OBJECT

public:
    enum TColumn { NameColumn, VersionColumn, PathColumn };

    TfrmAbout(const TQvApplicationInfo& applicationInfo, TSiteEnvironment environment,
              QWidget* parent = nullptr);

    // The file whose version data the box shows: the module that holds the box (the program).
    const QString& Filename() const { return FFilename; }
    void SetFilename(const QString& fileName);

    // "File Versions": lists the loaded modules and shows their page; stays on the About page
    // when the modules cannot be listed.
    void ShowFileVersions();
    void ShowAbout();
    bool FileVersionsShown() const;
    // A click on a column's heading: the sort column again turns the order round, another
    // column becomes the sort column, ascending.
    void ClickColumn(int column);
    int SortColumn() const { return FSortColumn; }
    bool SortDescending() const { return FSortDescending; }

    // Esc on the File Versions page goes back to the About page.
    void reject() override;
    // The texts' heights follow the new font.
    void UpdateFormFont() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* CreateAboutPage();
    QWidget* CreateVersionsPage();
    void FillLabels();
    void ShowParentApplication();
    void SortList();

    const TQvApplicationInfo& FApplicationInfo;
    TSiteEnvironment FEnvironment;
    QString FFilename;
    int FSortColumn = NameColumn;
    bool FSortDescending = false;
    QStackedWidget* FpcAbout;
    QWidget* FtsAbout;
    QWidget* FtsFileVersions;
    QLabel* FlblPROGRAM_GROUP;
    QLabel* FlblMODULE_NAME;
    QLabel* FlblVERSION_NO;
    QWidget* FpnlParentAppInfo;
    QLabel* FlblParentAppInfo;
    QLabel* FlblQuorvaneIni;
    QLabel* FlblDBAccessTypes;
    QPushButton* FbtnOK;
    QPushButton* FbtnVersionsOK;
    QTreeWidget* FlvFileVersions;
};

// The full path of the file that holds the running code of the about box.
QString AboutBoxModulePath();

// Shows the about box modally over the active window.
void ShowAboutBox(const TQvApplicationInfo& applicationInfo, TSiteEnvironment environment);
