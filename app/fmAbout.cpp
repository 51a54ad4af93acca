#include "app/fmAbout.h"

#include "app/ModuleList.h"
#include "app/ProgramPicture.h"
#include "app/VersionInfo.h"
#include "data/QuorvaneCfg.h"
#include "data/ui/QvDBCommonUI.h"

#include <QApplication>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTextEdit>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <dlfcn.h>

namespace {

constexpr QSize ClientSize(668, 360);
constexpr int PictureWidth = 390;
constexpr int InfoWidth = ClientSize.width() - PictureWidth - 24;
constexpr int NameWidth = 150;
constexpr int VersionWidth = 100;
constexpr int PathWidth = 385;

const char* const MemoLines = "memoLines";

const QString CopyrightText = QStringLiteral(
    "  ZUD Aruvu Utility\n"
    "Copyright \u00a9 its authors.\n"
    "All rights reserved.  ");
const QString WarningText = QStringLiteral(
    " This program is protected by copyright law and international treaties.\n"
    " Reproducing or distributing it, or any part of it, without authorisation is prohibited\n"
    " and may lead to civil and criminal penalties. ");

// A row of the module list; rows compare by the text of the sort column, whatever its case.
class TModuleItem : public QTreeWidgetItem {
public:
    using QTreeWidgetItem::QTreeWidgetItem;

    bool operator<(const QTreeWidgetItem& other) const override {
        const int column = treeWidget()->sortColumn();
        return text(column).compare(other.text(column), Qt::CaseInsensitive) < 0;
    }
};

// The path made absolute, with the names as they are stored on disk.
QString CaseCorrected(const QString& path) {
    const QFileInfo file(path);
    const QString canonical = file.canonicalFilePath();
    return canonical.isEmpty() ? file.absoluteFilePath() : canonical;
}

QLabel* Value(const char* name, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

// Shows the text whole, or shortened in the middle when it is too wide; the tooltip holds it whole.
void SetLongText(QLabel* label, const QString& text) {
    label->setToolTip(text);
    label->setText(label->fontMetrics().elidedText(text, Qt::ElideMiddle, label->width()));
}

// A read-only text of the given lines without a frame; its height follows its font.
QTextEdit* Memo(const char* name, const QString& text, int lines, QWidget* parent) {
    auto* memo = new QTextEdit(parent);
    memo->setObjectName(QLatin1String(name));
    memo->setReadOnly(true);
    memo->setPlainText(text);
    memo->setFrameShape(QFrame::NoFrame);
    memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    memo->viewport()->setAutoFillBackground(false);
    memo->document()->setDocumentMargin(0);
    memo->setProperty(MemoLines, lines);
    return memo;
}

}  // namespace

QString AboutBoxModulePath() {
    Dl_info info{};
    if (::dladdr(reinterpret_cast<void*>(&AboutBoxModulePath), &info) != 0 && info.dli_fname)
        return CaseCorrected(QString::fromLocal8Bit(info.dli_fname));
    return CaseCorrected(QApplication::applicationFilePath());
}

TfrmAbout::TfrmAbout(const TQvApplicationInfo& applicationInfo, TSiteEnvironment environment, QWidget* parent)
    : TMbkThemeForm<QDialog>(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                         Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                                         Qt::MSWindowsFixedSizeDialogHint),
      FApplicationInfo(applicationInfo),
      FEnvironment(std::move(environment)) {
    setObjectName(QStringLiteral("frmAbout"));
    setFixedSize(ClientSize);
    FpcAbout = new QStackedWidget(this);
    FpcAbout->setObjectName(QStringLiteral("pcAbout"));
    FtsAbout = CreateAboutPage();
    FtsFileVersions = CreateVersionsPage();
    FpcAbout->addWidget(FtsAbout);
    FpcAbout->addWidget(FtsFileVersions);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(FpcAbout);

    SetFilename(AboutBoxModulePath());
    ShowAbout();
}

QWidget* TfrmAbout::CreateAboutPage() {
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("tsAbout"));

    auto* picture = new QLabel(page);
    picture->setObjectName(QStringLiteral("imgPicture"));
    picture->setFixedWidth(PictureWidth);
    picture->setAlignment(Qt::AlignCenter);
    picture->setAutoFillBackground(true);
    QPalette white = picture->palette();
    white.setColor(QPalette::Window, Qt::white);
    picture->setPalette(white);
    picture->setFrameShape(QFrame::StyledPanel);
    picture->setPixmap(ProgramPicture(QSize(PictureWidth - 4, 260), false));

    auto* info = new QWidget(page);
    info->setFixedWidth(InfoWidth);
    auto* column = new QVBoxLayout(info);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(1);
    const auto addPair = [&](QWidget* parent, QVBoxLayout* to, const QString& caption, QLabel* value) {
        to->addWidget(new QLabel(caption, parent));
        to->addWidget(value);
        to->addSpacing(4);
    };
    FlblPROGRAM_GROUP = Value("lblPROGRAM_GROUP", info);
    FlblMODULE_NAME = Value("lblMODULE_NAME", info);
    FlblVERSION_NO = Value("lblVERSION_NO", info);
    addPair(info, column, QStringLiteral("Program Group"), FlblPROGRAM_GROUP);
    addPair(info, column, QStringLiteral("Module"), FlblMODULE_NAME);
    addPair(info, column, QStringLiteral("Version"), FlblVERSION_NO);

    FpnlParentAppInfo = new QWidget(info);
    FpnlParentAppInfo->setObjectName(QStringLiteral("pnlParentAppInfo"));
    auto* parentLayout = new QVBoxLayout(FpnlParentAppInfo);
    parentLayout->setContentsMargins(0, 0, 0, 0);
    parentLayout->setSpacing(1);
    FlblParentAppInfo = Value("lblParentAppInfo", FpnlParentAppInfo);
    addPair(FpnlParentAppInfo, parentLayout, QStringLiteral("Parent Application"), FlblParentAppInfo);
    column->addWidget(FpnlParentAppInfo);

    FlblQuorvaneIni = Value("lblQuorvaneIni", info);
    FlblDBAccessTypes = Value("lblDBAccessTypes", info);
    addPair(info, column, QStringLiteral("Configuration File"), FlblQuorvaneIni);
    addPair(info, column, QStringLiteral("Database Access Type"), FlblDBAccessTypes);

    QTextEdit* copyright = Memo("memCopyright", CopyrightText.trimmed(), 3, info);
    column->addWidget(copyright);
    column->addStretch();

    auto* fileVersions = new QPushButton(QStringLiteral("File &Versions"), info);
    fileVersions->setObjectName(QStringLiteral("btnFileVersions"));
    fileVersions->setAutoDefault(false);
    connect(fileVersions, &QPushButton::clicked, this, &TfrmAbout::ShowFileVersions);
    FbtnOK = new QPushButton(QStringLiteral("OK"), info);
    FbtnOK->setObjectName(QStringLiteral("btnOK"));
    connect(FbtnOK, &QPushButton::clicked, this, &QDialog::accept);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(fileVersions);
    buttons->addStretch();
    buttons->addWidget(FbtnOK);
    column->addLayout(buttons);

    QTextEdit* warning =
        Memo("memWarning", QString(WarningText).remove(u'\n').remove(u'\r').trimmed(), 2, page);
    warning->setAlignment(Qt::AlignCenter);
    QPalette grey = warning->palette();
    grey.setColor(QPalette::Text, QColor(96, 96, 96));
    warning->setPalette(grey);

    auto* top = new QHBoxLayout;
    top->addWidget(picture);
    top->addSpacing(12);
    top->addWidget(info);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(6, 6, 6, 2);
    layout->addLayout(top);
    layout->addWidget(warning);
    return page;
}

QWidget* TfrmAbout::CreateVersionsPage() {
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("tsFileVersions"));
    FlvFileVersions = new QTreeWidget(page);
    FlvFileVersions->setObjectName(QStringLiteral("lvFileVersions"));
    FlvFileVersions->setHeaderLabels(
        {QStringLiteral("Name"), QStringLiteral("Version"), QStringLiteral("Full Path")});
    FlvFileVersions->setRootIsDecorated(false);
    FlvFileVersions->setUniformRowHeights(true);
    FlvFileVersions->setSelectionBehavior(QAbstractItemView::SelectRows);
    FlvFileVersions->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FlvFileVersions->setColumnWidth(NameColumn, NameWidth);
    FlvFileVersions->setColumnWidth(VersionColumn, VersionWidth);
    FlvFileVersions->setColumnWidth(PathColumn, PathWidth);
    FlvFileVersions->header()->setSectionsClickable(true);
    FlvFileVersions->header()->setSortIndicatorShown(true);
    connect(FlvFileVersions->header(), &QHeaderView::sectionClicked, this, &TfrmAbout::ClickColumn);

    FbtnVersionsOK = new QPushButton(QStringLiteral("OK"), page);
    FbtnVersionsOK->setObjectName(QStringLiteral("btnVersionsOK"));
    connect(FbtnVersionsOK, &QPushButton::clicked, this, &TfrmAbout::ShowAbout);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(FbtnVersionsOK);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addWidget(FlvFileVersions);
    layout->addLayout(buttons);
    return page;
}

void TfrmAbout::UpdateFormFont() {
    TMbkThemeForm<QDialog>::UpdateFormFont();
    for (QTextEdit* memo : findChildren<QTextEdit*>())
        memo->setFixedHeight(memo->fontMetrics().lineSpacing() * memo->property(MemoLines).toInt() + 4);
}

void TfrmAbout::SetFilename(const QString& fileName) {
    FFilename = CaseCorrected(fileName);
}

void TfrmAbout::showEvent(QShowEvent* event) {
    TMbkThemeForm<QDialog>::showEvent(event);
    FillLabels();
    CenterOnScreen(this);
}

void TfrmAbout::FillLabels() {
    const TQvVersionInfo version(FFilename);
    const QString programGroup = FApplicationInfo.LongGroupName.isEmpty()
                                     ? version.Field(TQvVersionInfo::ProductName)
                                     : FApplicationInfo.LongGroupName;
    const QString module = FApplicationInfo.LongName.isEmpty()
                               ? version.Field(TQvVersionInfo::FileDescription)
                               : FApplicationInfo.LongName;
    setWindowTitle(QStringLiteral("About ") + module);
    FlblPROGRAM_GROUP->setText(programGroup);
    FlblMODULE_NAME->setText(module);
    FlblVERSION_NO->setText(QFileInfo(FFilename).fileName() + u' ' +
                            version.Field(TQvVersionInfo::FileVersion));
    QString siteFile;
    try {
        siteFile = TQuorvaneIni(FEnvironment).QuorvaneIni();
    } catch (const std::exception&) {
        // No site: the box still tells the program's names.
    }
    SetLongText(FlblQuorvaneIni, siteFile);
    FlblDBAccessTypes->setText(
        version.Value(QStringLiteral("DataAccessMethod"), QStringLiteral("SQL Server")));
    ShowParentApplication();
}

void TfrmAbout::ShowParentApplication() {
    const QString executable = CaseCorrected(QApplication::applicationFilePath());
    const QString executableName = QFileInfo(executable).fileName();
    if (executableName.compare(QFileInfo(FFilename).fileName(), Qt::CaseInsensitive) != 0) {
        const TQvVersionInfo parent(executable);
        if (parent.HasVersionData()) {
            FlblParentAppInfo->setText(executableName + u' ' + parent.Field(TQvVersionInfo::FileVersion));
            FpnlParentAppInfo->show();
            return;
        }
    }
    FpnlParentAppInfo->hide();
}

void TfrmAbout::ShowAbout() {
    FpcAbout->setCurrentWidget(FtsAbout);
    FbtnOK->setDefault(true);
    FbtnOK->setFocus();
}

bool TfrmAbout::FileVersionsShown() const {
    return FpcAbout->currentWidget() == FtsFileVersions;
}

void TfrmAbout::ShowFileVersions() {
    const std::vector<TLoadedModule> modules = LoadedModules();
    if (modules.empty())
        return;
    FlvFileVersions->clear();
    for (const TLoadedModule& module : modules)
        new TModuleItem(FlvFileVersions, {module.Name, ModuleVersion(module.Path), module.Path});
    SortList();
    FpcAbout->setCurrentWidget(FtsFileVersions);
    FbtnVersionsOK->setDefault(true);
    FbtnVersionsOK->setFocus();
}

void TfrmAbout::ClickColumn(int column) {
    if (column == FSortColumn) {
        FSortDescending = !FSortDescending;
    } else {
        FSortColumn = column;
        FSortDescending = false;
    }
    SortList();
}

void TfrmAbout::SortList() {
    FlvFileVersions->sortItems(FSortColumn, FSortDescending ? Qt::DescendingOrder : Qt::AscendingOrder);
}

void TfrmAbout::reject() {
    if (FileVersionsShown())
        ShowAbout();
    else
        TMbkThemeForm<QDialog>::reject();
}

void ShowAboutBox(const TQvApplicationInfo& applicationInfo, TSiteEnvironment environment) {
    TfrmAbout about(applicationInfo, std::move(environment), QApplication::activeWindow());
    about.exec();
}
