#pragma once
// The SQL-wait cursor, shown while a helper waits for the database. The data layer has
// no widgets: the desktop program installs the functions that show and restore the
// cursor; until then the cursor stays as it is.

#include <functional>

class TWaitCursor {
public:
    struct THooks {
        std::function<void()> Show;
        std::function<void()> Restore;  // must not throw
    };
    static void Install(THooks hooks);

    TWaitCursor();
    ~TWaitCursor();
    TWaitCursor(const TWaitCursor&) = delete;
    TWaitCursor& operator=(const TWaitCursor&) = delete;

private:
    // What restores the cursor that this guard changed, even if the hooks change meanwhile.
    std::function<void()> FRestore;
};
