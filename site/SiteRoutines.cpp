#include "site/SiteRoutines.h"

#include <mutex>

void RegisterSiteRoutines() {
    static std::once_flag registered;
    std::call_once(registered, [] {
        RegisterLoginRoutines();
        RegisterRecordRoutines();
        RegisterDateRoutines();
    });
}
