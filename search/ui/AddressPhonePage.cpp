#include "search/ui/AddressPhonePage.h"

#include "search/ui/FilterWidgets.h"
#include "search/ui/SearchControls.h"
#include "search/ui/faVAZSearch.h"

#include <QGridLayout>
#include <QLineEdit>

TAddressPhonePage::TAddressPhonePage(std::function<void()> fieldLeft,
                                     std::function<QString(const QString&)> formatPhone, QWidget* parent)
    : QWidget(parent) {
    edtStreetNo = NewSearchEdit(QStringLiteral("edtStreetNo"), 6, this);
    edtStreetDir = NewSearchEdit(QStringLiteral("edtStreetDir"), 2, this);
    edtStreet = NewSearchEdit(QStringLiteral("edtStreet"), 30, this);
    edtAptLot = NewSearchEdit(QStringLiteral("edtAptLot"), 5, this);
    edtCity = NewSearchEdit(QStringLiteral("edtCity"), 18, this);
    cbState = new TLookupComboBox(QStringLiteral("cbState"), this);
    edtZip = NewSearchEdit(QStringLiteral("edtZip"), 5, this);
    edtPhone = NewSearchEdit(QStringLiteral("edtPhone"), 13, this);
    auto* grid = NewPageGrid(this);
    AddSearchField(*grid, 0, 0, QStringLiteral("Number"), edtStreetNo);
    AddSearchField(*grid, 0, 1, QStringLiteral("Dir"), edtStreetDir);
    AddSearchField(*grid, 0, 2, QStringLiteral("Apt/Lot"), edtAptLot);
    AddSearchField(*grid, 1, 0, QStringLiteral("Street"), edtStreet, 1, 5);
    AddSearchField(*grid, 2, 0, QStringLiteral("City"), edtCity);
    AddSearchField(*grid, 2, 1, QStringLiteral("State"), cbState);
    AddSearchField(*grid, 2, 2, QStringLiteral("Zip Code"), edtZip);
    AddSearchField(*grid, 3, 0, QStringLiteral("Phone Number"), edtPhone);
    FinishPageGrid(*grid);
    for (QLineEdit* edit : {edtStreetNo, edtStreetDir, edtStreet, edtAptLot, edtCity, edtZip})
        connect(edit, &QLineEdit::editingFinished, this, fieldLeft);
    connect(edtPhone, &QLineEdit::editingFinished, this, [this, fieldLeft, formatPhone] {
        if (formatPhone)
            edtPhone->setText(formatPhone(edtPhone->text()));
        fieldLeft();
    });
    connect(cbState, &QComboBox::activated, this, fieldLeft);
}

std::vector<std::unique_ptr<TStringFilter>> TAddressPhonePage::NewAddressFilters(int groupIndex) const {
    const auto text = [groupIndex](const QString& field, const QString& title, QLineEdit* edit) {
        return TfraVAZSearch::NewTextFilter(field, title, groupIndex, BindEdit(edit));
    };
    std::vector<std::unique_ptr<TStringFilter>> filters;
    filters.push_back(
        text(QStringLiteral("LTRIM(RTRIM(HOUSENU))"), QStringLiteral("Street Number"), edtStreetNo));
    filters.push_back(text(QStringLiteral("QUAD"), QStringLiteral("Street Direction"), edtStreetDir));
    filters.push_back(text(QStringLiteral("STREET"), QStringLiteral("Street Name"), edtStreet));
    filters.push_back(text(QStringLiteral("HOUSESU"), QStringLiteral("Apt/Lot"), edtAptLot));
    filters.push_back(text(QStringLiteral("CITY"), QStringLiteral("City"), edtCity));
    filters.push_back(TfraVAZSearch::NewTextLookupFilter(QStringLiteral("STATE"), QStringLiteral("State"),
                                                         groupIndex, BindComboBox(cbState)));
    filters.push_back(text(QStringLiteral("ZIP"), QStringLiteral("Zip Code"), edtZip));
    return filters;
}
