#pragma once
// The businesses' adapter, "Businesses": the business merge with the business search frame.

#include "recordtypes/MergeUI.h"

class TfraMBISearch;

class TMbiMergeUI final : public TMergeUI {
public:
    explicit TMbiMergeUI(const TMergeUIContext& context);

    QString GetAutoMergeWarning() const override;
    // Searches the business's number.
    void FindRecordByIdentifier(const QString& recordNo) override;

private:
    TfraMBISearch& Frame() const;
};
