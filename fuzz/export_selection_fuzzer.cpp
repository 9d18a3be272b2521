// SPDX-License-Identifier: GPL-3.0-or-later
// An arbitrary settings file under the export dialog: both lists together always hold all
// seventeen captions once, the export columns follow the output list, and a saved choice
// reloads with its columns in column order.
#include "fuzz_support.h"

#include "export/export_selection.h"
#include "store/record/film_record.h"

#include <algorithm>

using namespace kadrix;
using kadrix::fuzz::Check;

namespace {

// The two lists together must hold each of the seventeen captions once, and the export columns
// must be the output captions' positions in ColumnCaptions, in the output list's order.
void CheckLists(const TExportLists& lists, const std::vector<int>& exportColumns)
{
    Check(lists.Available.size() + lists.Output.size() == kColumnCount, "seventeen captions in all");
    for (int column = 0; column < kColumnCount; ++column) {
        const QByteArray& caption = ColumnCaption(column);
        Check(lists.Available.count(caption) + lists.Output.count(caption) == 1, "each caption once");
    }
    std::vector<int> expected;
    for (const QByteArray& caption : lists.Output) {
        const auto& captions = ColumnCaptions();
        // A caption not found would give the list's size as its position, which cannot match a
        // real column, so the check below fails.
        expected.push_back(int(std::find(captions.begin(), captions.end(), caption) - captions.begin()));
    }
    Check(exportColumns == expected, "the export columns are the output list's columns in order");
}

bool KeysAreColumnNumbersInOrder(const TIniFile& ini)
{
    QList<QByteArray> numbers;
    for (int column = 0; column < kColumnCount; ++column)
        numbers.append(QByteArray::number(column));
    return ini.ReadSection("htmlfiles") == numbers;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString path = fuzz::ScratchFile("kadrix.ini");
    fuzz::WriteFileBytes(path, fuzz::Bytes(data, size));
    TIniFile ini(path);

    // The duplicate column makes CheckLists fail if loading kept or appended to the old contents
    // instead of replacing them.
    std::vector<int> exportColumns = {3, 3};   // whatever was left from before
    const TExportLists loaded = LoadExportSelection(ini, exportColumns);
    CheckLists(loaded, exportColumns);

    // Save the choice reversed, with the colouring flag flipped.
    std::vector<int> chosen(exportColumns.rbegin(), exportColumns.rend());
    SaveExportSelection(ini, chosen, !loaded.Colouring);
    Check(chosen.empty(), "saving empties the export columns");

    const TExportLists reloaded = LoadExportSelection(ini, exportColumns);
    CheckLists(reloaded, exportColumns);
    Check(reloaded.Colouring == !loaded.Colouring, "the colouring flag reloads as saved");
    // The order checks hold only when the htmlfiles section reads back as exactly the keys 0 to 16
    // in order; an arbitrary file can leave that section otherwise.
    if (KeysAreColumnNumbersInOrder(ini)) {
        std::vector<int> sorted = exportColumns;
        std::sort(sorted.begin(), sorted.end());
        Check(exportColumns == sorted, "saved columns come back in column order");
        std::vector<int> before;
        for (const QByteArray& caption : loaded.Output) {
            const auto& captions = ColumnCaptions();
            before.push_back(int(std::find(captions.begin(), captions.end(), caption) - captions.begin()));
        }
        // Sorted, the first load's output columns must equal the reloaded ones, so the same set of
        // columns came back.
        std::sort(before.begin(), before.end());
        Check(exportColumns == before, "the saved columns are the ones chosen");
    }
    return 0;
}
