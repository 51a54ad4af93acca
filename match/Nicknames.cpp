#include "match/Nicknames.h"

#include "data/QvErrors.h"

#include <QFile>

#include <algorithm>

const TNicknames& TNicknames::Standard() {
    static const TNicknames table([] {
        QFile file(QStringLiteral(":/match/data/nicknames.txt"));
        if (!file.open(QIODevice::ReadOnly))
            throw EQvError(QStringLiteral("The table of nicknames is missing."));
        std::vector<std::string> groups;
        for (const QByteArray& line : file.readAll().split('\n')) {
            const QByteArray trimmed = line.trimmed();
            if (!trimmed.isEmpty() && !trimmed.startsWith('#'))
                groups.push_back(trimmed.toStdString());
        }
        return groups;
    }());
    return table;
}

TNicknames::TNicknames(const std::vector<std::string>& groups) {
    for (size_t group = 0; group < groups.size(); ++group) {
        for (const QByteArray& name : QByteArray::fromStdString(groups[group]).simplified().split(' '))
            FGroups[name.toStdString()].push_back(static_cast<int>(group));
    }
}

bool TNicknames::Related(std::string_view a, std::string_view b) const {
    const auto first = FGroups.find(std::string(a));
    const auto second = FGroups.find(std::string(b));
    if (first == FGroups.end() || second == FGroups.end() || a == b)
        return false;
    return std::any_of(first->second.begin(), first->second.end(), [&](int group) {
        return std::find(second->second.begin(), second->second.end(), group) != second->second.end();
    });
}
