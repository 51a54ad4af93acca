#pragma once
// Given names and their familiar forms (ROBERT, BOB, BOBBY, ...): two names of one group
// stand for the same name.

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class TNicknames {
public:
    // The table of match/data/nicknames.txt.
    static const TNicknames& Standard();
    // Groups of names, each a list of names separated by blanks.
    explicit TNicknames(const std::vector<std::string>& groups);

    // Whether two different names are forms of one name.
    bool Related(std::string_view a, std::string_view b) const;

private:
    std::unordered_map<std::string, std::vector<int>> FGroups;  // name -> its groups
};
