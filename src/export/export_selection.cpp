// SPDX-License-Identifier: GPL-3.0-or-later
#include "export/export_selection.h"

#include "settings/preferences.h"
#include "store/record/film_record.h"

#include <array>
#include <optional>

namespace kadrix {

namespace {

// The column a key name of "htmlfiles" stands for: a decimal number 0 to 16, or nothing.
std::optional<int> ColumnOfKeyName(const QByteArray& name)
{
    // An empty key name stands for no column, so it can never be read as column 0.
    if (name.isEmpty())
        return std::nullopt;
    int value = 0;
    for (const char c : name) {
        if (c < '0' || c > '9')
            return std::nullopt;
        // The bound is checked after each digit, so a long string cannot overflow: "170" is
        // rejected at 17, and "007" is read as 7.
        value = value * 10 + (c - '0');
        if (value >= kColumnCount)
            return std::nullopt;
    }
    return value;
}

// The columns named by the section's keys, in file order; "0" to "16" unless the keys name every
// column exactly once, so that both lists always hold all seventeen captions once.
std::array<int, kColumnCount> ColumnsByKeyOrder(const QList<QByteArray>& names)
{
    // Column n at position n is the fallback order whenever the keys cannot be trusted.
    std::array<int, kColumnCount> columns{};
    for (int n = 0; n < kColumnCount; ++n)
        columns[size_t(n)] = n;
    if (names.size() != kColumnCount)
        return columns;

    std::array<int, kColumnCount> named{};
    std::array<bool, kColumnCount> seen{};
    for (int n = 0; n < kColumnCount; ++n) {
        const std::optional<int> column = ColumnOfKeyName(names[n]);
        // A name that is not a column, or a column named twice, drops the whole key order, so no
        // caption can be lost or doubled.
        if (!column || seen[size_t(*column)])
            return columns;
        seen[size_t(*column)] = true;
        // Position n in file order holds the column that key names.
        named[size_t(n)] = *column;
    }
    return named;
}

} // namespace

void UpdateItms(const QList<QByteArray>& output, std::vector<int>& exportColumns)
{
    exportColumns.clear();
    for (const QByteArray& entry : output) {
        // Every column is compared. A caption two columns share adds both, and an entry that
        // matches no caption adds nothing.
        for (int column = 0; column < kColumnCount; ++column) {
            if (ColumnCaption(column) == entry)
                exportColumns.push_back(column);
        }
    }
}

TExportLists LoadExportSelection(const TIniFile& ini, std::vector<int>& exportColumns)
{
    TExportLists lists;
    lists.Colouring = ReadColourColumns(ini);

    const std::array<int, kColumnCount> columns = ColumnsByKeyOrder(ini.ReadSection("htmlfiles"));
    for (int n = 0; n < kColumnCount; ++n) {
        const QByteArray& caption = ColumnCaption(columns[size_t(n)]);
        if (ReadExportColumnChosen(ini, n))
            lists.Output.append(caption);
        else
            lists.Available.append(caption);
    }

    // The indices are rebuilt from Output, so they follow the output list's order.
    UpdateItms(lists.Output, exportColumns);
    return lists;
}

void SaveExportSelection(TIniFile& ini, std::vector<int>& exportColumns, bool colouring)
{
    std::array<bool, kColumnCount> chosen{};
    for (const int column : exportColumns)
        chosen[size_t(column)] = true;
    // A column that does not appear in `exportColumns` is written as not chosen.
    WriteExportColumnsChosen(ini, chosen);
    WriteColourColumns(ini, colouring);
    // The indices are cleared only after both writes succeed; a thrown SettingsWriteError leaves
    // them as they were.
    exportColumns.clear();
}

} // namespace kadrix
