#include "app/fmErrorReport.h"

#include "data/ui/QvDBCommonUI.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace {

constexpr int SummaryWidth = 480;
constexpr int DetailsHeight = 300;
constexpr int StepsLines = 3;
constexpr int IconSize = 48;

QString Summary(const TErrorReport& report) {
    const QString saved =
        report.FileName.isEmpty()
            ? QStringLiteral("Its report could not be saved: %1").arg(report.SaveProblem.toHtmlEscaped())
            : QStringLiteral("Its report was saved as %1.").arg(report.FileName.toHtmlEscaped());
    return QStringLiteral("<p>An unexpected error occurred:</p><p><b>%1</b></p><p>%2</p>")
        .arg(report.Error.Message.toHtmlEscaped(), saved);
}

}  // namespace

TfrmErrorReport::TfrmErrorReport(const TErrorReport& report, const TReportOptions& options, QWidget* parent)
    : TMbkThemeForm<QDialog>(parent, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint |
                                         Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("frmErrorReport"));
    setWindowTitle(QApplication::applicationDisplayName());

    auto* icon = new QLabel(this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxCritical).pixmap(IconSize, IconSize));
    icon->setAlignment(Qt::AlignTop);
    auto* summary = new QLabel(Summary(report), this);
    summary->setObjectName(QStringLiteral("lblSummary"));
    summary->setWordWrap(true);
    summary->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* top = new QHBoxLayout;
    top->addWidget(icon);
    top->addWidget(summary, 1);

    auto* stepsCaption =
        new QLabel(QStringLiteral("&What were you doing when it happened? (optional)"), this);
    FedtSteps = new QPlainTextEdit(this);
    FedtSteps->setObjectName(QStringLiteral("edtSteps"));
    FedtSteps->setTabChangesFocus(true);
    stepsCaption->setBuddy(FedtSteps);

    FckSendReport = new QCheckBox(QStringLiteral("&Send the error report"), this);
    FckSendReport->setObjectName(QStringLiteral("ckSendReport"));
    FckAttachScreenshot = new QCheckBox(QStringLiteral("&Attach a screenshot"), this);
    FckAttachScreenshot->setObjectName(QStringLiteral("ckAttachScreenshot"));
    for (QCheckBox* choice : {FckSendReport, FckAttachScreenshot})
        choice->setChecked(options.CanSend);
    FckSendReport->setVisible(options.CanSend);
    FckAttachScreenshot->setVisible(options.CanSend && !report.ScreenshotFileName.isEmpty());
    connect(FckSendReport, &QCheckBox::toggled, FckAttachScreenshot, &QCheckBox::setEnabled);

    FmemDetails = new QPlainTextEdit(report.Text, this);
    FmemDetails->setObjectName(QStringLiteral("memDetails"));
    FmemDetails->setReadOnly(true);
    FmemDetails->setLineWrapMode(QPlainTextEdit::NoWrap);
    FmemDetails->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    FmemDetails->setMinimumHeight(DetailsHeight);
    FmemDetails->hide();

    FbtnDetails = new QPushButton(QStringLiteral("&Details >>"), this);
    FbtnDetails->setObjectName(QStringLiteral("btnDetails"));
    FbtnDetails->setAutoDefault(false);
    connect(FbtnDetails, &QPushButton::clicked, this, &TfrmErrorReport::ToggleDetails);
    auto* buttons = new QDialogButtonBox(this);
    if (options.OfferTerminate) {
        QPushButton* terminate =
            buttons->addButton(QStringLiteral("&Terminate"), QDialogButtonBox::DestructiveRole);
        terminate->setObjectName(QStringLiteral("btnTerminate"));
        connect(terminate, &QPushButton::clicked, this, [this] {
            FTerminate = true;
            accept();
        });
    }
    FbtnOK = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    FbtnOK->setObjectName(QStringLiteral("btnOK"));
    FbtnOK->setDefault(true);
    connect(FbtnOK, &QPushButton::clicked, this, &QDialog::accept);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(FbtnDetails);
    bottom->addWidget(buttons, 1);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(stepsCaption);
    layout->addWidget(FedtSteps);
    layout->addWidget(FckSendReport);
    layout->addWidget(FckAttachScreenshot);
    layout->addWidget(FmemDetails, 1);
    layout->addLayout(bottom);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    summary->setFixedWidth(SummaryWidth);

    // Any key or click means the user is at it: the dialog then waits for the answer.
    for (QWidget* control : findChildren<QWidget*>())
        control->installEventFilter(this);
    connect(&FCountdown, &QTimer::timeout, this, &TfrmErrorReport::Tick);
    FCountdown.start(1000);
    ShowSecondsLeft();
}

void TfrmErrorReport::UpdateFormFont() {
    TMbkThemeForm<QDialog>::UpdateFormFont();
    FedtSteps->setFixedHeight(FedtSteps->fontMetrics().lineSpacing() * StepsLines + 10);
}

TReportAnswer TfrmErrorReport::Answer() const {
    // Closing the window is no consent to send; a choice counts where it was offered (once
    // the dialog closed, none is visible).
    const bool send =
        result() == QDialog::Accepted && !FckSendReport->isHidden() && FckSendReport->isChecked();
    return {send, send && !FckAttachScreenshot->isHidden() && FckAttachScreenshot->isChecked(), FTerminate,
            FedtSteps->toPlainText()};
}

bool TfrmErrorReport::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::MouseButtonPress)
        StopCountdown();
    return TMbkThemeForm<QDialog>::eventFilter(watched, event);
}

void TfrmErrorReport::ToggleDetails() {
    const bool show = !FmemDetails->isVisible();
    FmemDetails->setVisible(show);
    FbtnDetails->setText(show ? QStringLiteral("&Details <<") : QStringLiteral("&Details >>"));
}

void TfrmErrorReport::Tick() {
    if (--FSecondsLeft > 0) {
        ShowSecondsLeft();
        return;
    }
    StopCountdown();
    accept();
}

void TfrmErrorReport::ShowSecondsLeft() {
    FbtnOK->setText(QStringLiteral("OK (%1)").arg(FSecondsLeft));
}

void TfrmErrorReport::StopCountdown() {
    if (!FCountdown.isActive())
        return;
    FCountdown.stop();
    FbtnOK->setText(QStringLiteral("OK"));
}
