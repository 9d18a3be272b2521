// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/choice_lists.h"

#include "settings/preferences.h"
#include "support/film_builders.h"
#include "support/test_files.h"

#include <gtest/gtest.h>

namespace kadrix {
namespace {

using test::ReadBytes;
using test::TempFolder;
using test::W;
using test::WriteBytes;

using Texts = QList<QByteArray>;

// The members must stay in this order, because each one's initializer uses the one before it: the
// folder, then the path inside it, then the settings object on that path.
struct SettingsFixture {
    TempFolder folder;
    QString path = folder.File("kadrix.ini");
    TIniFile ini{path};
};

TEST(ChoiceListWrite, CurrentTextGoesFirstAndEntriesKeepTheirIndex)
{
    SettingsFixture f;
    WriteChoiceList(f.ini, kFormatsSection, "DVD", {"DivX", "DVD", ""});
    // The current text goes under "default". Each list entry keeps its list index as its key, but
    // an entry equal to the current text (DVD, index 1) and an empty entry (index 2) are left out,
    // so only 0=DivX remains.
    EXPECT_EQ(ReadBytes(f.path), "[Formats]\r\ndefault=DVD\r\n0=DivX\r\n");
    // Reading returns the values in file order, so the current text comes first.
    EXPECT_EQ(ReadChoiceList(f.ini, kFormatsSection), (Texts{"DVD", "DivX"}));
}

TEST(ChoiceListWrite, EmptyCurrentTextIsWrittenAndReadBackAsOneEmptyEntry)
{
    SettingsFixture f;
    WriteChoiceList(f.ini, kGenresSection, "", {});
    // An empty list writes no numbered keys, but the empty current text still gets its own
    // "default=" line.
    EXPECT_EQ(ReadBytes(f.path), "[Genres]\r\ndefault=\r\n");
    EXPECT_EQ(ReadChoiceList(f.ini, kGenresSection), Texts{""});
}

TEST(ChoiceListWrite, SkippedEntriesLeaveGapsAndComparisonIsExact)
{
    SettingsFixture f;
    WriteChoiceList(f.ini, kGenresSection, W("Драма"), {W("Комедия"), "", W("Драма"), W("драма")});
    // Index 1 (empty) and index 2 (equal to the current text) are skipped. Index 3, "драма",
    // differs only in letter case and is kept, so the keys run 0, 3 with a gap.
    EXPECT_EQ(ReadBytes(f.path), W("[Genres]\r\ndefault=Драма\r\n0=Комедия\r\n3=драма\r\n"));
    EXPECT_EQ(ReadChoiceList(f.ini, kGenresSection), (Texts{W("Драма"), W("Комедия"), W("драма")}));
}

TEST(ChoiceListWrite, RewriteDropsOldKeysMovesTheSectionToTheEndAndKeepsTheRest)
{
    SettingsFixture f;
    WriteBytes(f.path, "[VQuality]\r\ndefault=Old\r\n9=Stale\r\n[Prefs]\r\ncds=2\r\n");
    WriteChoiceList(f.ini, kVQualitySection, "Good", {"Good", "Bad"});
    // The stale key 9 is dropped with the rest of the old section. The section is written again
    // after [Prefs], which stays as it was.
    EXPECT_EQ(ReadBytes(f.path), "[Prefs]\r\ncds=2\r\n[VQuality]\r\ndefault=Good\r\n1=Bad\r\n");
}

TEST(ChoiceListWrite, RefusedWriteThrowsAndCreatesNothing)
{
    TempFolder folder;
    // The path runs through an existing file, so no file can be created there.
    const QString path = test::PathUnderAFile(folder);
    TIniFile ini(path);
    EXPECT_THROW(WriteChoiceList(ini, kSQualitySection, "x", {"y"}), SettingsWriteError);
    EXPECT_FALSE(test::Exists(path));
}

TEST(ChoiceListRead, ValuesOfAllKeysInFileOrderEmptyOnesIncluded)
{
    SettingsFixture f;
    // Values are trimmed, the comment line is skipped and the empty default still counts. The
    // order follows the file, not the indices, so "5" comes before "0".
    WriteBytes(f.path, "[TransQuality]\n5=five\ndefault=\n; note\n0 = zero \n");
    EXPECT_EQ(ReadChoiceList(f.ini, kTransQualitySection), (Texts{"five", "", "zero"}));
    // A section absent from the file gives an empty list, not an error.
    EXPECT_TRUE(ReadChoiceList(f.ini, kFormatsSection).isEmpty());
}

TEST(NewFilmPresets, WithoutSettingsOneMediumAndFormatDivX)
{
    SettingsFixture f;
    const TNewFilmPresets presets = ReadNewFilmPresets(f.ini);
    EXPECT_EQ(presets.Media, 1);
    EXPECT_EQ(presets.Format, "DivX");
    const Texts rest = {presets.Genre, presets.VQuality, presets.SQuality, presets.TransQuality,
                        presets.Country, presets.Year};
    // With no file, the media count is 1, the format is DivX, and the other six presets are empty.
    EXPECT_EQ(rest, Texts(6, QByteArray()));
}

TEST(NewFilmPresets, ReadFromTheDefaultKeysOfTheFiveListsAndPrefs)
{
    SettingsFixture f;
    // The media count, country and year come from [Prefs]; the other presets come from each list's
    // "default" key.
    WriteBytes(f.path, W("[Prefs]\r\ncds=4\r\ncountry=Франция\r\nyear=2001\r\n"
                         "[Formats]\r\ndefault=VHS\r\n[Genres]\r\ndefault=Драма\r\n"
                         "[VQuality]\r\ndefault=v\r\n[SQuality]\r\ndefault=s\r\n"
                         "[TransQuality]\r\ndefault=t\r\n"));
    const TNewFilmPresets presets = ReadNewFilmPresets(f.ini);
    EXPECT_EQ(presets.Media, 4);
    EXPECT_EQ(presets.Format, "VHS");
    EXPECT_EQ(presets.Genre, W("Драма"));
    EXPECT_EQ(presets.VQuality, "v");
    EXPECT_EQ(presets.SQuality, "s");
    EXPECT_EQ(presets.TransQuality, "t");
    EXPECT_EQ(presets.Country, W("Франция"));
    EXPECT_EQ(presets.Year, "2001");
}

TEST(NewFilmPresets, AnEmptyStoredFormatStaysEmpty)
{
    SettingsFixture f;
    WriteChoiceList(f.ini, kFormatsSection, "", {"DivX"});
    // DivX is used only when no format is stored at all; a stored empty default stays empty.
    EXPECT_EQ(ReadNewFilmPresets(f.ini).Format, "");
}

} // namespace
} // namespace kadrix
