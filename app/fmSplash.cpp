#include "app/fmSplash.h"

#include "app/ProgramPicture.h"
#include "app/VersionInfo.h"
#include "data/ui/QvDBCommonUI.h"

#include <qdrawutil.h>
#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>

#include <algorithm>

namespace {

constexpr QSize ClientSize(531, 310);
constexpr QRect PictureArea(16, 16, 497, 237);
constexpr int LabelLeft = 8;
constexpr int LabelWidth = 515;
const QColor LabelColor(47, 96, 187);

QLabel* NameLabel(QWidget* parent, const char* name, int top, int height, int pointSize, bool bold) {
    auto* label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setGeometry(LabelLeft, top, LabelWidth, height);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    QFont font = label->font();
    font.setPointSize(pointSize);
    font.setBold(bold);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, LabelColor);
    label->setPalette(palette);
    label->hide();
    return label;
}

}  // namespace

TfrmSplash::TfrmSplash(const TQvApplicationInfo& applicationInfo)
    : TMbkStartupForm<QWidget>(nullptr, Qt::Window | Qt::FramelessWindowHint),
      FApplicationInfo(applicationInfo) {
    setObjectName(QStringLiteral("frmSplash"));
    setWindowTitle(QStringLiteral("Initializing..."));
    setFixedSize(ClientSize);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);
    setAutoFillBackground(true);

    auto* picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("imgPicture"));
    picture->setGeometry(PictureArea);
    picture->setPixmap(ProgramPicture(PictureArea.size(), true));

    // The labels may reach into the next one's place: they are transparent.
    FlblPROGRAM_GROUP = NameLabel(this, "lblPROGRAM_GROUP", 8, 36, 18, true);
    FlblMODULE_NAME = NameLabel(this, "lblMODULE_NAME", 40, 30, 14, true);
    FlblVERSION_NO = NameLabel(this, "lblVERSION_NO", 64, 24, 10, false);

    FlblPrimaryCaption = new QLabel(this);
    FlblPrimaryCaption->setObjectName(QStringLiteral("lblPrimaryCaption"));
    FlblPrimaryCaption->setGeometry(LabelLeft, 256, 513, 25);
    FlblPrimaryCaption->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    FlblPrimaryCaption->setTextFormat(Qt::PlainText);
    FlblPrimaryCaption->hide();

    FpbarPrimary = new QProgressBar(this);
    FpbarPrimary->setObjectName(QStringLiteral("pbarPrimary"));
    FpbarPrimary->setGeometry(16, 278, 500, 23);
    FpbarPrimary->setRange(0, 100);
    FpbarPrimary->setValue(0);
    FpbarPrimary->setTextVisible(false);
    FpbarPrimary->hide();

    SetFileName(QApplication::applicationFilePath());
}

void TfrmSplash::ShowProgress() {
    FpbarPrimary->show();
    FlblPrimaryCaption->show();
}

void TfrmSplash::PrimaryStepIt(int max, const QString& caption) {
    if (FStepCount == 0) {
        for (QLabel* label : {FlblPROGRAM_GROUP, FlblMODULE_NAME, FlblVERSION_NO})
            label->show();
        repaint();
    }
    ++FStepCount;
    FlblPrimaryCaption->setText(QStringLiteral("Initializing [") + caption.trimmed() +
                                QStringLiteral("]..."));
    FlblPrimaryCaption->repaint();
    FpbarPrimary->setValue(max > 0 ? std::min(100, FStepCount * 100 / max) : 100);
    QCoreApplication::processEvents();
}

QString TfrmSplash::ModuleName() const {
    return FlblMODULE_NAME->text();
}

void TfrmSplash::SetModuleName(const QString& moduleName) {
    FlblMODULE_NAME->setText(moduleName);
}

QString TfrmSplash::ProgramGroup() const {
    return FlblPROGRAM_GROUP->text();
}

void TfrmSplash::SetProgramGroup(const QString& programGroup) {
    FlblPROGRAM_GROUP->setText(programGroup);
}

void TfrmSplash::SetFileName(const QString& fileName) {
    FFileName = fileName;
    const TQvVersionInfo version(fileName);
    SetModuleName(FApplicationInfo.LongGroupName.isEmpty() ? version.Field(TQvVersionInfo::ProductName)
                                                           : FApplicationInfo.LongGroupName);
    SetProgramGroup(FApplicationInfo.LongName.isEmpty() ? version.Field(TQvVersionInfo::FileDescription)
                                                        : FApplicationInfo.LongName);
    FlblVERSION_NO->setText(QStringLiteral("Version ") + version.Field(TQvVersionInfo::FileVersion));
}

void TfrmSplash::paintEvent(QPaintEvent* event) {
    TMbkStartupForm<QWidget>::paintEvent(event);
    QPainter painter(this);
    qDrawShadePanel(&painter, rect(), palette(), true, 1);
}

void TfrmSplash::showEvent(QShowEvent* event) {
    TMbkStartupForm<QWidget>::showEvent(event);
    CenterOnScreen(this);
}
