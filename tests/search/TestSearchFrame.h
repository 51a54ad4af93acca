#pragma once
// A small search frame over the persons of a generated site, built as the record types'
// frames are: a Name page like the person frame's (names, aliases and nicknames joined with
// OR, soundex, "Include AKAs"), an ID page with a report-number edit and a lookup, and a
// Demographics page with a date range and a flag.

#include "search/ui/faVAZSearch.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class TfraRelativeDateRangeFilterControl;
class TReportNumberEdit;

class TTestSearchFrame : public TfraVAZSearch {
    Q_OBJECT

public:
    explicit TTestSearchFrame(TSearchContext context, QWidget* parent = nullptr);

    void InitializeDataset(TQvCustomMSQuery* dataSet) override;

    QLineEdit* edtLName;
    QLineEdit* edtFName;
    QLineEdit* edtMName;
    QLineEdit* edtNickname;
    QCheckBox* ckUseSoundex;
    QCheckBox* ckIncludeAKAs;
    TReportNumberEdit* edtMNINumber;
    QCheckBox* ckDisableFormatting;
    QComboBox* cbSex;
    TfraRelativeDateRangeFilterControl* fraDOB;
    QCheckBox* ckLawEnforcement;

    int SearchesCompleted = 0;

protected:
    void CreateFilters(TFilterList& filterList) override;

private:
    QWidget* NamePage();
    QWidget* IdPage();
    QWidget* DemographicsPage();
};
