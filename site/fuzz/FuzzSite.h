#pragma once
// The small embedded site that the fuzz targets of the endpoint and of the translator work
// on, made once per fuzzing process in a temporary folder.

#include <QString>
#include <QTemporaryDir>

class TFuzzSite {
public:
    static const TFuzzSite& Instance();
    QString Folder() const { return FFolder.path(); }
    QString DatabaseFolder() const;

private:
    TFuzzSite();
    QTemporaryDir FFolder;
};
