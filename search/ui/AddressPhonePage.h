#pragma once
// The "Address/Phone" page that the person and business frames share: house number, direction,
// street, apartment, city, state, zip code and phone number, with the filters of the address
// (the phone's column differs); leaving an edit or choosing a state runs fieldLeft, and leaving the phone
// number writes it in the form formatPhone gives, when there is one.

#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QLineEdit;
class TLookupComboBox;
class TStringFilter;

class TAddressPhonePage : public QWidget {
    Q_OBJECT

public:
    TAddressPhonePage(std::function<void()> fieldLeft, std::function<QString(const QString&)> formatPhone,
                      QWidget* parent = nullptr);

    // The filters of the address fields, each a search by the start of the column of the
    // address table: number, direction, street, apartment, city, state and zip code.
    std::vector<std::unique_ptr<TStringFilter>> NewAddressFilters(int groupIndex) const;

    QLineEdit* edtStreetNo;
    QLineEdit* edtStreetDir;
    QLineEdit* edtStreet;
    QLineEdit* edtAptLot;
    QLineEdit* edtCity;
    TLookupComboBox* cbState;
    QLineEdit* edtZip;
    QLineEdit* edtPhone;
};
