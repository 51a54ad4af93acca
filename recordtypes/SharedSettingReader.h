#pragma once
// How the person merge reads its shared settings (Cfg..SHAREDINI, addressed by group and
// name). The reader is handed in, so that the program's shared-settings module can serve;
// SharedIniReader stands in for it meanwhile, with the same statement.

#include <QString>

#include <functional>

class TQvCustomConfigInfo;

// The text of one setting: its group, its name, and the text to answer when there is none.
using TSharedSettingReader =
    std::function<QString(const QString& group, const QString& id, const QString& defaultValue)>;

// Reads over the configuration database ("CFG") of config's site; database errors propagate.
TSharedSettingReader SharedIniReader(TQvCustomConfigInfo& config);
