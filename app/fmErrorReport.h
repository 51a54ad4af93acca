#pragma once
// The dialog of an unexpected error: what happened and where its report was saved, the
// report itself behind Details, a box for the steps that led to the error, and the choices
// to send the report and to attach the screenshot (when a way to send is set up). It stays
// on top and closes by itself after 30 seconds unless the user starts to work with it.

#include "app/ShellUI.h"
#include "data/ui/MbkThemeForm.h"

#include <QDialog>
#include <QTimer>

class QCheckBox;
class QPlainTextEdit;
class QPushButton;

class TfrmErrorReport : public TMbkThemeForm<QDialog> {
    Q_OBJECT

public:
    static constexpr int AutoCloseSeconds = 30;

    TfrmErrorReport(const TErrorReport& report, const TReportOptions& options, QWidget* parent = nullptr);

    TReportAnswer Answer() const;
    // The steps box keeps its lines in the new font.
    void UpdateFormFont() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ToggleDetails();
    void Tick();
    void ShowSecondsLeft();
    void StopCountdown();

    bool FTerminate = false;
    int FSecondsLeft = AutoCloseSeconds;
    QTimer FCountdown;
    QCheckBox* FckSendReport;
    QCheckBox* FckAttachScreenshot;
    QPlainTextEdit* FedtSteps;
    QPlainTextEdit* FmemDetails;
    QPushButton* FbtnDetails;
    QPushButton* FbtnOK;
};
