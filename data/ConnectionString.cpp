#include "data/ConnectionString.h"

TConnectionString::TConnectionString(const QString& text) {
    qsizetype pos = 0;
    while (pos < text.size()) {
        const qsizetype eq = text.indexOf(u'=', pos);
        const qsizetype semicolon = text.indexOf(u';', pos);
        if (eq < 0 || (semicolon >= 0 && semicolon < eq)) {
            // An item without "=": skip it.
            pos = semicolon < 0 ? text.size() : semicolon + 1;
            continue;
        }
        const QString name = text.mid(pos, eq - pos).trimmed();
        qsizetype valueStart = eq + 1;
        while (valueStart < text.size() && text[valueStart] == u' ') ++valueStart;
        QString value;
        qsizetype next;
        if (valueStart < text.size() && text[valueStart] == u'{') {
            const qsizetype close = text.indexOf(u'}', valueStart);
            value = text.mid(valueStart, (close < 0 ? text.size() : close + 1) - valueStart);
            next = close < 0 ? text.size() : text.indexOf(u';', close);
        } else {
            next = text.indexOf(u';', valueStart);
            value = text.mid(valueStart, (next < 0 ? text.size() : next) - valueStart).trimmed();
        }
        if (!name.isEmpty()) FItems.emplace_back(name, value);
        pos = next < 0 ? text.size() : next + 1;
    }
}

QString TConnectionString::Value(const QString& name) const {
    for (const auto& [itemName, value] : FItems) {
        if (itemName.compare(name, Qt::CaseInsensitive) == 0) return value;
    }
    return {};
}

bool TConnectionString::Has(const QString& name) const {
    for (const auto& item : FItems) {
        if (item.first.compare(name, Qt::CaseInsensitive) == 0) return true;
    }
    return false;
}
