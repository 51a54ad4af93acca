#pragma once
// Binds the search frames' widgets to their filters. Each adapter holds its widget weakly:
// once the widget is gone it reads as empty and ignores what it is told.

#include "search/FilterControls.h"

#include <QList>

class QAbstractButton;
class QComboBox;
class QLineEdit;
class QWidget;
class TNullableDateEdit;
class TNullableSpinBox;

// Checking through SetChecked with notify fires the box's toggled signal, the handler that the
// frames connect; clicked fires only for the user.
std::shared_ptr<IFilterCheckBox> BindCheckBox(QAbstractButton* checkBox);
std::shared_ptr<IFilterTextControl> BindEdit(QLineEdit* edit);
// A combo box whose items carry their values as data (Qt::UserRole): a lookup shows the value's
// description; in an editable one a typed text that is no item's stands for itself.
std::shared_ptr<IFilterTextControl> BindComboBox(QComboBox* comboBox);
// The number as text; empty for the empty value.
std::shared_ptr<IFilterTextControl> BindSpinBox(TNullableSpinBox* spinBox);
// The companions (a label) are shown and hidden with the picker.
std::shared_ptr<IFilterDateControl> BindDateEdit(TNullableDateEdit* dateEdit,
                                                 QList<QWidget*> companions = {});
// A plain control or a container: enabling reaches every control inside it.
std::shared_ptr<IFilterControl> BindControl(QWidget* control);
