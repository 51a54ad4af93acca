// zudaruvu: the desktop program. See app/ZudAruvu.h for its start-up.

#include "app/ZudApplication.h"
#include "app/ZudAruvu.h"
#include "data/SqlDateTime.h"
#include "site/SiteRoutines.h"

int main(int argc, char** argv) {
    PinLocalTimeZone();
    TZudApplication application(argc, argv);
    // The records system's procedures, for sites on the embedded backend.
    RegisterSiteRoutines();
    return RunZudAruvu(application);
}
