#include "data/ConnectionString.h"

namespace {

// The value that starts at text[start] in quotes (the closing character doubled inside
// stands for itself); next is set to the position after the closing character.
QString QuotedValue(const QString& text, qsizetype start, QChar close, qsizetype& next) {
    QString value;
    qsizetype pos = start + 1;
    for (; pos < text.size(); ++pos) {
        if (text[pos] != close) {
            value += text[pos];
        } else if (pos + 1 < text.size() && text[pos + 1] == close) {
            value += close;
            ++pos;
        } else {
            break;
        }
    }
    next = pos + 1;
    return value;
}

QChar ClosingQuote(QChar open) {
    if (open == u'{')
        return u'}';
    if (open == u'\'' || open == u'"')
        return open;
    return {};
}

}  // namespace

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
        while (valueStart < text.size() && text[valueStart] == u' ')
            ++valueStart;
        QString value;
        qsizetype next;
        const QChar close = valueStart < text.size() ? ClosingQuote(text[valueStart]) : QChar();
        if (!close.isNull()) {
            value = QuotedValue(text, valueStart, close, next);
            next = text.indexOf(u';', next);
        } else {
            next = text.indexOf(u';', valueStart);
            value = text.mid(valueStart, (next < 0 ? text.size() : next) - valueStart).trimmed();
        }
        if (!name.isEmpty())
            FItems.emplace_back(name, value);
        pos = next < 0 ? text.size() : next + 1;
    }
}

QString TConnectionString::Value(const QString& name) const {
    for (const auto& [itemName, value] : FItems) {
        if (itemName.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

bool TConnectionString::Has(const QString& name) const {
    for (const auto& item : FItems) {
        if (item.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}
