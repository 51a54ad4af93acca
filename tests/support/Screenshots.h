#pragma once
// What the screenshot tools share: the folder named on their command line, and pictures of
// widgets saved in it. The tools run under a display server (xvfb-run) and are no tests.

#include <QDir>
#include <QTest>
#include <QWidget>

#include <iostream>
#include <optional>

// The folder of the command line, made when missing; nothing, after a usage line, without one.
inline std::optional<QString> ScreenshotFolder(int argc, char** argv, const char* tool) {
    if (argc < 2) {
        std::cerr << "usage: " << tool << " FOLDER\n";
        return std::nullopt;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(folder);
    return folder;
}

// Saves the widget as FOLDER/name.png once what it still has to paint is painted.
inline void SaveScreenshot(QWidget& widget, const QString& folder, const QString& name) {
    QTest::qWait(50);
    widget.grab().save(QDir(folder).filePath(name + QStringLiteral(".png")));
}
