#include "data/WaitCursor.h"

namespace {

TWaitCursor::THooks& Hooks() {
    static TWaitCursor::THooks hooks;
    return hooks;
}

}  // namespace

void TWaitCursor::Install(THooks hooks) {
    Hooks() = std::move(hooks);
}

TWaitCursor::TWaitCursor() {
    if (!Hooks().Show)
        return;
    Hooks().Show();
    FRestore = Hooks().Restore;
}

TWaitCursor::~TWaitCursor() {
    if (FRestore)
        FRestore();
}
