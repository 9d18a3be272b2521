// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The values a field holds as the statistics count them and field-limited search words compare
// them: the text without surrounding spaces, and for the columns that list several values
// ("драма, комедия") each listed value. Also the names a search word gives a column by.
#include "store/record/film_record.h"

#include <QString>
#include <string_view>

namespace kadrix {

// True for a space, tab, line break or no-break space.
bool IsFieldSpace(char byte);
// The text without the spaces before and after it.
std::string_view TrimFieldSpaces(std::string_view text);

// The columns whose text may list several values, separated by ",", ";" or "/": genre, country,
// director and actors.
bool IsListColumn(int column);

// Calls visit(value) with each value of a column's text, spaces trimmed, empty ones left out: the
// listed values of a list column, or the whole text. Calls nothing for a text without a value.
template <typename Visit>
void ForEachFieldValue(int column, std::string_view text, Visit&& visit)
{
    if (!IsListColumn(column)) {
        const std::string_view value = TrimFieldSpaces(text);
        if (!value.empty())
            visit(value);
        return;
    }
    size_t start = 0;
    for (size_t at = 0; at <= text.size(); ++at) {
        if (at < text.size() && text[at] != ',' && text[at] != ';' && text[at] != '/')
            continue;
        const std::string_view value = TrimFieldSpaces(text.substr(start, at - start));
        if (!value.empty())
            visit(value);
        start = at + 1;
    }
}

// The column a search word names with `key` (Windows-1251, folded as Cp1251Fold does): each
// caption folded with its spaces written as "_" ("качество_звука"), and the first word of a
// caption that no other caption starts with ("режиссер", "разрешение"). -1 for any other key.
int ColumnOfSearchKey(std::string_view foldedKey);
// The key SearchWords use for a column: its folded caption, spaces as "_".
QString SearchKeyOf(int column);

} // namespace kadrix
