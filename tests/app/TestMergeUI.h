#pragma once
// The main window's record types for its tests: each caption's real merge (persons,
// businesses, vehicles, vessels) with the small person search frame of the search tests,
// so that the window runs before and apart from the record types' own frames.

#include "recordtypes/ui/MergeUI.h"
#include "tests/search/TestSearchFrame.h"

class TTestMergeUI : public TMergeUI {
public:
    TTestMergeUI(const QString& caption, const TMergeUIContext& context);

    QString GetAutoMergeWarning() const override;
    // Searches the record's number on the frame's ID page.
    void FindRecordByIdentifier(const QString& recordNo) override;

    TTestSearchFrame& Frame() const { return static_cast<TTestSearchFrame&>(SearchFrame()); }
};

// Registers the captions' adapters in order.
void RegisterTestRecordTypes(TMergeUIRegistry& registry, const QStringList& captions);
