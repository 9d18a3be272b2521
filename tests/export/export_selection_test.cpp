// SPDX-License-Identifier: GPL-3.0-or-later
#include "export/export_selection.h"

#include "settings/ini_file.h"
#include "store/record/film_record.h"
#include "support/film_builders.h"
#include "support/test_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace kadrix {
namespace {

using test::TempFolder;
using test::W;

// The captions of these columns, in the order given.
QList<QByteArray> Captions(const std::vector<int>& columns)
{
    // One caption per column number, in the order given, duplicates kept.
    QList<QByteArray> captions;
    for (const int column : columns)
        captions.append(ColumnCaption(column));
    return captions;
}

// The captions of every column not in `columns`, in column order.
QList<QByteArray> CaptionsExcept(const std::vector<int>& columns)
{
    // Walks every column from 0 up to kColumnCount - 1 and skips those listed.
    QList<QByteArray> captions;
    for (int column = 0; column < kColumnCount; ++column) {
        if (std::find(columns.begin(), columns.end(), column) == columns.end())
            captions.append(ColumnCaption(column));
    }
    return captions;
}

// A settings file whose "htmlfiles" section holds these lines ("name=value"), in order.
QString SettingsWithHtmlFiles(const TempFolder& folder, const QList<QByteArray>& lines)
{
    // The section header line ends with CR LF, as each line added after it does.
    QByteArray text = "[htmlfiles]\r\n";
    for (const QByteArray& line : lines)
        text += line + "\r\n";
    const QString path = folder.File("kadrix.ini");
    test::WriteBytes(path, text);
    return path;
}

// UpdateItms replaces exportColumns whole: the starting {7, 7, 7} never survives. It becomes the
// column of each output entry whose caption matches exactly, in list order. An entry that matches
// no caption is dropped, as is one differing only in letter case, so "Жанр", "nothing",
// "Комментарий" gives {2, 16}.
TEST(UpdateItms, ListsTheColumnsOfTheOutputEntriesInListOrder)
{
    struct Case {
        const char* what;
        QList<QByteArray> output;
        std::vector<int> expected;
    };
    const std::vector<Case> cases = {
        {"year then title", {W("Год"), W("Русское название")}, {4, 0}},
        {"empty list", {}, {}},
        {"every column backwards", Captions({16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0}),
         {16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0}},
        {"an entry that is no caption", {W("Жанр"), "nothing", W("Комментарий")}, {2, 16}},
        {"a caption differing in letter case", {W("год")}, {}},
    };
    for (const Case& c : cases) {
        std::vector<int> exportColumns = {7, 7, 7};
        UpdateItms(c.output, exportColumns);
        EXPECT_EQ(exportColumns, c.expected) << c.what;
    }
}

// Even without a settings file, exportColumns is emptied although it held {3}, and every caption
// is offered as available.
TEST(LoadExportSelection, WithoutSettingsFileOffersEveryColumnInColumnOrder)
{
    TempFolder folder;
    const TIniFile ini(folder.File("kadrix.ini"));
    std::vector<int> exportColumns = {3};

    const TExportLists lists = LoadExportSelection(ini, exportColumns);

    EXPECT_EQ(lists.Available, CaptionsExcept({}));
    EXPECT_TRUE(lists.Output.isEmpty());
    EXPECT_FALSE(lists.Colouring);
    EXPECT_TRUE(exportColumns.empty());
}

// Saving empties exportColumns. It writes one key per column, "0" to "16", in column order, with
// "1" for a chosen column and "0" otherwise. Loading then lists the chosen columns in column
// order, {0, 4}, not in the order {4, 0} in which they were chosen.
TEST(ExportSelection, ChosenColumnsComeBackInColumnOrderAfterSaving)
{
    TempFolder folder;
    TIniFile ini(folder.File("kadrix.ini"));
    std::vector<int> exportColumns;
    UpdateItms({W("Год"), W("Русское название")}, exportColumns);
    ASSERT_EQ(exportColumns, (std::vector<int>{4, 0}));

    SaveExportSelection(ini, exportColumns, false);

    EXPECT_TRUE(exportColumns.empty());
    QList<QByteArray> expectedKeys;
    for (int column = 0; column < kColumnCount; ++column) {
        expectedKeys.append(QByteArray::number(column));
        const QByteArray expected = column == 0 || column == 4 ? "1" : "0";
        EXPECT_EQ(ini.ReadString("htmlfiles", QByteArray::number(column), "absent"), expected) << column;
    }
    // The key names come back exactly "0" to "16" in that order, with no other key in the section.
    EXPECT_EQ(ini.ReadSection("htmlfiles"), expectedKeys);

    const TExportLists lists = LoadExportSelection(ini, exportColumns);
    EXPECT_EQ(lists.Output, (QList<QByteArray>{W("Русское название"), W("Год")}));
    EXPECT_EQ(lists.Available, CaptionsExcept({0, 4}));
    EXPECT_EQ(exportColumns, (std::vector<int>{0, 4}));
}

// The flag is stored as "1" or "0" under "colorcols" in the "Prefs" section, apart from the column
// keys.
TEST(ExportSelection, ColouringFlagSurvivesSaveAndLoad)
{
    for (const bool colouring : {true, false}) {
        TempFolder folder;
        TIniFile ini(folder.File("kadrix.ini"));
        std::vector<int> exportColumns = {2};

        SaveExportSelection(ini, exportColumns, colouring);
        const TExportLists lists = LoadExportSelection(ini, exportColumns);

        EXPECT_EQ(lists.Colouring, colouring);
        EXPECT_EQ(ini.ReadString("Prefs", "colorcols", "absent"), colouring ? "1" : "0");
        EXPECT_EQ(lists.Output, Captions({2}));
    }
}

TEST(LoadExportSelection, TakesTheNthColumnFromTheNthKeyNameOfTheSection)
{
    // Key "0" is true and the first key name is "1": the first value picks column 1.
    TempFolder folder;
    QList<QByteArray> lines = {"1=0", "0=1"};
    for (int column = 2; column < kColumnCount; ++column)
        lines.append(QByteArray::number(column) + "=0");
    const TIniFile ini(SettingsWithHtmlFiles(folder, lines));
    std::vector<int> exportColumns;

    // Column 0 reads the value of the first key name, "1", which is 0, and column 1 reads the
    // value of the second, "0", which is 1. So only column 1 is output.
    const TExportLists lists = LoadExportSelection(ini, exportColumns);

    EXPECT_EQ(lists.Output, Captions({1}));
    EXPECT_EQ(lists.Available, Captions({0, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}));
    EXPECT_EQ(exportColumns, (std::vector<int>{1}));
}

// Each case breaks the rule that the section names every column once: fewer than 17 keys, a name
// that is no number, out of range or negative, or a second name for one column. Reading by key
// number then still gives columns 2 and 9.
TEST(LoadExportSelection, ReadsKeysByNumberWhenTheSectionDoesNotNameEachColumnOnce)
{
    // Every case chooses columns 2 and 9 through the keys "2" and "9"; read by number they come
    // out in column order and every other caption stays available once.
    auto seventeenKeysWith = [](int position, const QByteArray& name) {
        QList<QByteArray> lines;
        for (int column = 0; column < kColumnCount; ++column) {
            const QByteArray value = column == 2 || column == 9 ? "1" : "0";
            lines.append((column == position ? name : QByteArray::number(column)) + "=" + value);
        }
        return lines;
    };
    struct Case {
        const char* what;
        QList<QByteArray> lines;
    };
    const std::vector<Case> cases = {
        {"fewer than 17 keys, the later one first", {"9=1", "2=1"}},
        {"16 keys", seventeenKeysWith(16, "").mid(0, 16)},
        {"a name that is no number", seventeenKeysWith(0, "x")},
        {"a name beyond the last column", seventeenKeysWith(16, "17")},
        {"a negative name", seventeenKeysWith(16, "-1")},
        {"two names for one column", seventeenKeysWith(16, "05")},
    };
    for (const Case& c : cases) {
        TempFolder folder;
        const TIniFile ini(SettingsWithHtmlFiles(folder, c.lines));
        std::vector<int> exportColumns;

        const TExportLists lists = LoadExportSelection(ini, exportColumns);

        EXPECT_EQ(lists.Output, Captions({2, 9})) << c.what;
        EXPECT_EQ(lists.Available, CaptionsExcept({2, 9})) << c.what;
        EXPECT_EQ(exportColumns, (std::vector<int>{2, 9})) << c.what;
    }
}

// A settings file that cannot be written makes SaveExportSelection throw SettingsWriteError rather
// than return quietly.
TEST(SaveExportSelection, RefusedWriteThrows)
{
    TempFolder folder;
    TIniFile ini(test::PathUnderAFile(folder));
    std::vector<int> exportColumns = {0, 4};

    EXPECT_THROW(SaveExportSelection(ini, exportColumns, true), SettingsWriteError);
}

} // namespace
} // namespace kadrix
