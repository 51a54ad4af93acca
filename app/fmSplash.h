#pragma once
// The splash window: the program's names and version over its picture, and a progress bar
// with a caption that the start-up advances step by step while it creates the data modules
// and the main window.

#include "app/QvApplicationInfo.h"
#include "data/ui/MbkThemeForm.h"

#include <QWidget>

class QLabel;
class QProgressBar;

class TfrmSplash : public TMbkStartupForm<QWidget> {
    Q_OBJECT

public:
    // The labels are filled from the version data of the running program, unless the
    // application information names it.
    explicit TfrmSplash(const TQvApplicationInfo& applicationInfo);

    // Makes the progress bar and its caption visible.
    void ShowProgress();
    // Advances by one step of max: the caption reads "Initializing [caption]...", the bar
    // stands at the share of the steps taken so far; then pending window messages are handled.
    void PrimaryStepIt(int max, const QString& caption);
    void PrimaryStepIt(const QString& caption) { PrimaryStepIt(FMaxSteps, caption); }

    int MaxSteps() const { return FMaxSteps; }
    void SetMaxSteps(int maxSteps) { FMaxSteps = maxSteps; }
    QString ModuleName() const;
    void SetModuleName(const QString& moduleName);
    QString ProgramGroup() const;
    void SetProgramGroup(const QString& programGroup);
    // The file whose version data fills the labels.
    const QString& FileName() const { return FFileName; }
    void SetFileName(const QString& fileName);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    const TQvApplicationInfo& FApplicationInfo;
    int FStepCount = 0;
    int FMaxSteps = 10;
    QString FFileName;
    QLabel* FlblPROGRAM_GROUP;
    QLabel* FlblMODULE_NAME;
    QLabel* FlblVERSION_NO;
    QLabel* FlblPrimaryCaption;
    QProgressBar* FpbarPrimary;
};
