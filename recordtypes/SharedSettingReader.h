#pragma once
// How the person merge reads its shared settings (SHAREDINI, addressed by group and name):
// the program hands in its shared-settings module's GetStringValue.

#include <QString>

#include <functional>

// The text of one setting: its group, its name, and the text to answer when there is none.
using TSharedSettingReader =
    std::function<QString(const QString& group, const QString& id, const QString& defaultValue)>;
