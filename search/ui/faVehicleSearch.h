#pragma once
// The search frame of vehicles: registration state and tag, VIN, number, make, model, body
// style, year, colour and type, on one page.

#include "search/ui/faVAZSearch.h"

class TLookupChoicesData;

class TfraVehicleSearch : public TfraVAZSearch {
    Q_OBJECT

public:
    TfraVehicleSearch(TSearchContext context, TLookupChoicesData& lookupChoices, QWidget* parent = nullptr);

    void InitializeDataset(TQvCustomMSQuery* dataSet) override;
    // Shows the vehicle of that number (and those whose number begins with it); true when one was found.
    bool Search(const QString& mviNo);

protected:
    void CreateFilters(TFilterList& filterList) override;

private:
    QWidget* CreateDescriptionPage();

    TLookupChoicesData& FLookupChoices;
    TStringFilter* FMVINoFilter = nullptr;

    QComboBox* cbState;
    QLineEdit* edtTag;
    QLineEdit* edtVIN;
    QLineEdit* edtMVINumber;
    QCheckBox* ckDisableFormatting;
    QComboBox* cbMake;
    QComboBox* cbModel;
    QComboBox* cbBodyStyle;
    TNullableSpinBox* spnYear;
    QComboBox* cbColor;
    QComboBox* cbVehicleType;
};
