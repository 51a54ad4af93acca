#pragma once
// The window that ends the start-up until the program's main window is built: it names the
// site in use and offers Help, About and Exit.

#include "app/ZudAruvu.h"
#include "data/MbkThemeForm.h"

#include <QMainWindow>

class TfrmPlaceholder : public TMbkThemeForm<QMainWindow> {
    Q_OBJECT

public:
    TfrmPlaceholder(TShell& shell, TDataModules& modules);
};

std::unique_ptr<QWidget> CreatePlaceholderMainWindow(TShell& shell, TDataModules& modules);
