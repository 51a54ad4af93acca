#pragma once
// The search frame of vessels: federal document, state registration, hull identification and
// vessel numbers, make and model, year, type and colour, on one page.

#include "search/ui/faVAZSearch.h"

class TLookupChoicesData;

class TfraVesselSearch : public TfraVAZSearch {
    Q_OBJECT

public:
    TfraVesselSearch(TSearchContext context, TLookupChoicesData& lookupChoices, QWidget* parent = nullptr);

    void InitializeDataset(TQvCustomMSQuery* dataSet) override;
    // Shows the vessel of that number (and those whose number begins with it); true when one was found.
    bool Search(const QString& mhiNo);

protected:
    void CreateFilters(TFilterList& filterList) override;

private:
    QWidget* CreateDescriptionPage();
    // The models offered are those of the make chosen.
    void LoadModels();

    TLookupChoicesData& FLookupChoices;
    TStringFilter* FMHINoFilter = nullptr;

    QLineEdit* edtUSCGDocumentNumber;
    QComboBox* cbState;
    QLineEdit* edtRegistrationNumber;
    QLineEdit* edtHIN;
    QLineEdit* edtMHINumber;
    QCheckBox* ckDisableFormatting;
    QComboBox* cbMake;
    QComboBox* cbModel;
    TNullableSpinBox* spnYear;
    QComboBox* cbVesselType;
    QComboBox* cbColor;
};
