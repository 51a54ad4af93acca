#include "outside/RecordViewer.h"

#include "data/QvConfigInfo.h"
#include "data/QvMSAccess.h"
#include "data/QvSQLDatabase.h"

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

using TRecordFields = std::vector<std::pair<QString, QString>>;

// The record's columns and values; none when there is no such record.
TRecordFields ReadRecord(const TMasterRecordKind& kind, const QString& recordNo) {
    TQvConfigInfo config;
    TQvSQLDatabase connection;
    connection.SetQvConfigInfo(&config);
    connection.SetProgramName(kind.ProgramId);
    TQvMSQuery row;
    row.SetConnection(&connection);
    row.SetRecordLocksMake(false);
    row.SetSQLText(kind.Statement);
    row.ParamByName(QStringLiteral("RecordNo")).Value = recordNo;
    row.Open();
    TRecordFields fields;
    if (row.IsEmpty())
        return fields;
    for (int i = 0; i < row.FieldCount(); ++i)
        fields.emplace_back(row.Fields(i).FieldName(), row.Fields(i).AsString());
    return fields;
}

// The program's window that the viewer belongs to, when the handle names one.
QWidget* OwnerWidget(TOwnerWindowHandle ownerWindow) {
    if (ownerWindow == 0)
        return nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->internalWinId() == ownerWindow)
            return widget;
    }
    return nullptr;
}

QTableWidget* NewFieldGrid(QWidget* parent, const TRecordFields& fields) {
    auto* grid = new QTableWidget(static_cast<int>(fields.size()), 2, parent);
    grid->setObjectName(QStringLiteral("dbgrRecord"));
    grid->setHorizontalHeaderLabels({QStringLiteral("Field"), QStringLiteral("Value")});
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->verticalHeader()->hide();
    grid->horizontalHeader()->setStretchLastSection(true);
    for (int row = 0; row < static_cast<int>(fields.size()); ++row) {
        grid->setItem(row, 0, new QTableWidgetItem(fields[row].first));
        grid->setItem(row, 1, new QTableWidgetItem(fields[row].second));
    }
    grid->resizeColumnToContents(0);
    return grid;
}

}  // namespace

QString ShowMasterRecord(const TMasterRecordKind& kind, const QString& recordNo, const QString& userName,
                         const QString& programName, TOwnerWindowHandle ownerWindow) {
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return NoWindowSystem;
    TRecordFields fields;
    QString status;
    QString result = RecordShown;
    try {
        fields = ReadRecord(kind, recordNo);
        status = programName.isEmpty() ? QStringLiteral("Opened for %1.").arg(userName)
                                       : QStringLiteral("Opened for %1 from %2.").arg(userName, programName);
        if (fields.empty()) {
            status = QStringLiteral("There is no %1 %2.").arg(kind.Caption.toLower(), recordNo);
            result = RecordNotFound;
        }
    } catch (const std::exception& error) {
        status = QString::fromUtf8(error.what());
        result = RecordNotRead;
    }

    auto* window = new QWidget(OwnerWidget(ownerWindow), Qt::Window);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setObjectName(QStringLiteral("frmRecordViewer"));
    window->setWindowTitle(QStringLiteral("%1 %2 (read only)").arg(kind.Caption, recordNo));
    auto* label = new QLabel(status, window);
    label->setObjectName(QStringLiteral("lblStatus"));
    label->setWordWrap(true);
    auto* layout = new QVBoxLayout(window);
    layout->addWidget(NewFieldGrid(window, fields));
    layout->addWidget(label);
    window->resize(480, 560);
    window->show();
    return result;
}
