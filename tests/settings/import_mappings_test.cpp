// SPDX-License-Identifier: GPL-3.0-or-later
// The import's remembered column mappings: found again for the same header row only, and never
// more than kMostImportMappings of them.
#include "settings/import_mappings.h"

#include "store/record/film_record.h"
#include "support/test_files.h"

#include <gtest/gtest.h>

namespace kadrix {
namespace {

using test::TempFolder;

// A header row of three column titles. A mapping is remembered for a header row as a whole.
const QStringList kHeader{QStringLiteral("Название"), QStringLiteral("Год"), QStringLiteral("Заметки")};

TEST(ImportMappings, AMappingIsFoundAgainForTheSameHeaderRowOnly)
{
    TempFolder folder;
    TIniFile ini(folder.File("kadrix.ini"));
    // Before any write, no mapping is found for the row.
    EXPECT_FALSE(ReadImportMapping(ini, kHeader).has_value());

    // The mapping has one entry per header column: the record column it feeds, or -1 for a column
    // that is not imported.
    WriteImportMapping(ini, kHeader, {ColTitle, ColYear, -1});
    EXPECT_EQ(ReadImportMapping(ini, kHeader), (QList<int>{ColTitle, ColYear, -1}));

    // The last row would read the same as kHeader if the cells were joined with commas, so the key
    // must tell the cell boundaries apart.
    const QStringList others[] = {
        {QStringLiteral("Год"), QStringLiteral("Название"), QStringLiteral("Заметки")},   // reordered
        {QStringLiteral("Название"), QStringLiteral("Год")},                                // a column fewer
        {QStringLiteral("Название"), QStringLiteral("Год"), QStringLiteral("заметки")},    // another case
        {QStringLiteral("Название,Год"), QStringLiteral(""), QStringLiteral("Заметки")},   // texts joined
    };
    for (const QStringList& other : others)
        EXPECT_FALSE(ReadImportMapping(ini, other).has_value()) << other.join('|').toStdString();
}

TEST(ImportMappings, AValueEditedByHandThatNoLongerFitsTheHeaderIsNotUsed)
{
    TempFolder folder;
    TIniFile ini(folder.File("kadrix.ini"));
    const QByteArray key = ImportMappingKey(kHeader);
    // Each value is rejected: two or four items for three columns, a non-number, 17 and -2 outside
    // the accepted range, and an empty item.
    for (const char* value : {"0,4", "0,4,-1,2", "0,x,-1", "0,17,-1", "0,-2,-1", "0,,-1"}) {
        ini.WriteString(kImportMappingsSection, key, value);
        EXPECT_FALSE(ReadImportMapping(ini, kHeader).has_value()) << value;
    }
}

TEST(ImportMappings, TheLatestComesFirstAndTheOneUsedLongestAgoIsForgotten)
{
    TempFolder folder;
    TIniFile ini(folder.File("kadrix.ini"));
    // Header rows of a single numbered column, each giving its own key.
    const auto header = [](int i) { return QStringList{QStringLiteral("Столбец %1").arg(i)}; };
    // This makes one write more than the limit, so the oldest row, header 0, is dropped. i %
    // kColumnCount keeps every stored index valid.
    for (int i = 0; i <= kMostImportMappings; ++i)
        WriteImportMapping(ini, header(i), {i % kColumnCount});
    EXPECT_FALSE(ReadImportMapping(ini, header(0)).has_value());
    EXPECT_EQ(ReadImportMapping(ini, header(1)), QList<int>{1});

    // Used again, a header row moves to the front with its new mapping, once.
    WriteImportMapping(ini, header(1), {-1});
    // Header 1 was moved to the front just before, so header 2 is now the oldest and is the one
    // pushed out.
    WriteImportMapping(ini, header(kMostImportMappings + 1), {0});
    EXPECT_EQ(ReadImportMapping(ini, header(1)), QList<int>{-1});
    EXPECT_FALSE(ReadImportMapping(ini, header(2)).has_value());
    // The section's keys come in file order, newest first, which shows where each row stands.
    const QList<QByteArray> keys = ini.ReadSection(kImportMappingsSection);
    EXPECT_EQ(keys.size(), kMostImportMappings);
    EXPECT_EQ(keys.front(), ImportMappingKey(header(kMostImportMappings + 1)));
    EXPECT_EQ(keys.count(ImportMappingKey(header(1))), 1);
}

} // namespace
} // namespace kadrix
