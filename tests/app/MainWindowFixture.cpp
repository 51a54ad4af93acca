#include "MainWindowFixture.h"

#include "data/dmAccess.h"
#include "data/dmMastCfg.h"
#include "data/dmSharedINI.h"
#include "data/ui/QvDataSetModel.h"
#include "recordtypes/ui/MergeGridView.h"
#include "tests/support/Widgets.h"

#include <QApplication>
#include <QEventLoop>
#include <QLineEdit>
#include <QTableView>
#include <QTimer>

MainWindowFixture::~MainWindowFixture() {
    FWindow.reset();
    FModules.dtmSharedINI.reset();
    FModules.dtmMastCfg.reset();
    FModules.dtmAccess.reset();
}

TZudApplication& MainWindowFixture::Application() {
    return *qobject_cast<TZudApplication*>(QCoreApplication::instance());
}

TfrmMerge& MainWindowFixture::Open() {
    const TSiteEnvironment environment = FSite->Environment();
    FShell = std::make_unique<TShell>(Application(), FUi, environment);
    FModules.dtmAccess = std::make_unique<TdtmAccess>(FUi, environment);
    FModules.dtmMastCfg = std::make_unique<TdtmMastCfg>(FUi, FModules.dtmAccess.get(), environment);
    FModules.dtmSharedINI = std::make_unique<TdtmSharedINI>(FUi, environment);
    FWindow = std::make_unique<TfrmMerge>(*FShell, FModules, FRegistry);
    FWindow->show();
    FWindow->activateWindow();
    EXPECT_TRUE(WaitForActive(*FWindow));
    Idle();
    return *FWindow;
}

void MainWindowFixture::Idle() {
    QEventLoop loop;
    QTimer::singleShot(20, &loop, &QEventLoop::quit);
    loop.exec();
}

void MainWindowFixture::Trigger(const char* name) const {
    Idle();
    QAction& action = Action(name);
    EXPECT_TRUE(action.isEnabled()) << name;
    action.trigger();
    Idle();
}

void MainWindowFixture::Press(QKeyCombination key) const {
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : FWindow.get();
    QTest::keyClick(target, key.key(), key.keyboardModifiers());
    Idle();
}

void MainWindowFixture::GoTo(QTableView& view, const QString& keyField, const QString& value) {
    auto& model = static_cast<TQvDataSetModel&>(*view.model());
    TDataSet& dataSet = *model.DataSet();
    ASSERT_TRUE(dataSet.Locate(keyField, value)) << value.toStdString();
    view.setCurrentIndex(
        model.index(dataSet.RecNo(), view.currentIndex().isValid() ? view.currentIndex().column() : 0));
}

void MainWindowFixture::Select(const QStringList& numbers) const {
    QTableView& search = *CurrentAdapter().MergeSearchView();
    search.setFocus();
    Idle();
    for (const QString& number : numbers) {
        GoTo(search, Data().DatabaseFieldName(), number);
        Press(QKeyCombination(Qt::Key_Return));
    }
}

std::vector<QStringList> MainWindowFixture::PlantedGroups(const QString& recordType) const {
    std::vector<QStringList> groups;
    for (const TPlantedGroup& group : FSite->Planted()) {
        if (group.RecordType == recordType && group.Kind == DuplicatesKind)
            groups.push_back(group.Numbers);
    }
    return groups;
}

std::vector<QStringList> MainWindowFixture::LogRows() const {
    return FSite->Rows(
        QStringLiteral("VAZ"),
        QStringLiteral("SELECT ErrCode, ErrMessage, ReportNo, OldReportNo, UserName FROM ZudAruvuLog"));
}
