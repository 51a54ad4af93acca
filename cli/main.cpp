// zudaruvu-merge: see cli/MergeTool.h.

#include "cli/MergeTool.h"
#include "data/SqlDateTime.h"
#include "site/SiteRoutines.h"

#include <QCoreApplication>

int main(int argc, char** argv) {
    PinLocalTimeZone();
    QCoreApplication application(argc, argv);
    // The records system's procedures, for sites on the embedded backend.
    RegisterSiteRoutines();
    return TMergeTool(QCoreApplication::arguments()).Run();
}
