#pragma once
// The search frame of businesses: the business's name (by its start or its sound), number,
// decal, whether it is in business and its type; and its address and phone.

#include "search/ui/faVAZSearch.h"

class TAddressPhonePage;
class TLookupComboBox;

class TfraMBISearch : public TfraVAZSearch {
    Q_OBJECT

public:
    enum TPage { BusinessPage, AddressPage };

    // Opens the state and business-type lists; database errors propagate.
    explicit TfraMBISearch(TSearchContext context, QWidget* parent = nullptr);

    void InitializeDataset(TQvCustomMSQuery* dataSet) override;
    // Show the business of that number (and those whose number begins with it), or those whose
    // name begins with the text, on the Business page; true when one was found.
    bool SearchForMBINumber(const QString& mbiNo);
    bool SearchForBusinessName(const QString& businessName);

protected:
    void CreateFilters(TFilterList& filterList) override;

private:
    QWidget* CreateBusinessPage();

    TStringFilter* FMBINumberFilter = nullptr;
    TStringFilter* FBusinessFilter = nullptr;

    QLineEdit* edtBusiness;
    QCheckBox* ckUseSoundex;
    QLineEdit* edtMBINumber;
    QCheckBox* ckDisableFormatting;
    QLineEdit* edtDecalNo;
    TLookupComboBox* cbActive;
    TLookupComboBox* cbBusinessType;
    TAddressPhonePage* FAddressPage;
};
