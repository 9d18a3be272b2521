// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/preferences.h"

#include "settings/program_paths.h"
#include "store/record/cp1251.h"

namespace kadrix {

namespace {

// Section names, matched in the file ignoring letter case.
const QByteArray kPrefs = "Prefs";
const QByteArray kColWidth = "ColWidth";
const QByteArray kHtmlFiles = "htmlfiles";

// Keys of the "Prefs" section; "cds" holds the media preset.
const QByteArray kConfirm = "confirm";
const QByteArray kDBPath = "DBPath";
const QByteArray kMedia = "cds";
const QByteArray kCountry = "country";
const QByteArray kYear = "year";
const QByteArray kColourColumns = "colorcols";

constexpr int kDefaultColumnWidth = 50;
constexpr int kMostColumnWidth = 32767;

} // namespace

bool ReadConfirm(const TIniFile& ini)
{
    // A missing key, or any text that is not an integer, reads as true; only 0 turns it off.
    return ini.ReadBool(kPrefs, kConfirm, true);
}

void WriteConfirm(TIniFile& ini, bool confirm)
{
    ini.WriteBool(kPrefs, kConfirm, confirm);
}

QString ReadDBPath(const TIniFile& ini, const QString& programFolder)
{
    // The default stays a QString so a program folder with characters outside Windows-1251 still works.
    if (!ini.ValueExists(kPrefs, kDBPath))
        return DefaultCataloguePath(programFolder);
    // Reached whenever the key is present, even with an empty value, so "DBPath=" gives an empty
    // path rather than the default catalogue.
    return Cp1251ToQString(ini.ReadString(kPrefs, kDBPath, {}));
}

void WriteDBPath(TIniFile& ini, const QString& path)
{
    ini.WriteString(kPrefs, kDBPath, QStringToCp1251(path));
}

bool CanStoreDBPath(const QString& path)
{
    const QByteArray bytes = QStringToCp1251(path);
    // Converting to Windows-1251 and back changes any character the code page lacks, so the
    // comparison fails for it; ReadsBackUnchanged then rejects, say, a path ending in a space or
    // longer than 2047 bytes.
    return Cp1251ToQString(bytes) == path && ReadsBackUnchanged(bytes);
}

int ReadMediaPreset(const TIniFile& ini)
{
    // A missing or non-numeric value reads as 1.
    return ini.ReadInteger(kPrefs, kMedia, 1);
}

void WriteMediaPreset(TIniFile& ini, int media)
{
    ini.WriteInteger(kPrefs, kMedia, media);
}

QByteArray ReadCountryPreset(const TIniFile& ini)
{
    return ini.ReadString(kPrefs, kCountry, {});
}

void WriteCountryPreset(TIniFile& ini, const QByteArray& country)
{
    ini.WriteString(kPrefs, kCountry, country);
}

QByteArray ReadYearPreset(const TIniFile& ini)
{
    return ini.ReadString(kPrefs, kYear, {});
}

void WriteYearPreset(TIniFile& ini, const QByteArray& year)
{
    ini.WriteString(kPrefs, kYear, year);
}

bool ReadColourColumns(const TIniFile& ini)
{
    return ini.ReadBool(kPrefs, kColourColumns, false);
}

void WriteColourColumns(TIniFile& ini, bool colour)
{
    ini.WriteBool(kPrefs, kColourColumns, colour);
}

int ReadColumnWidth(const TIniFile& ini, int column)
{
    // The table takes widths of 0 to 32,767 pixels; anything else reads as the default.
    const int width = ini.ReadInteger(kColWidth, QByteArray::number(column), kDefaultColumnWidth);
    // A missing key, -5 and 40000 all give 50; 0 and 32767 are kept as read.
    return width < 0 || width > kMostColumnWidth ? kDefaultColumnWidth : width;
}

void WriteColumnWidth(TIniFile& ini, int column, int width)
{
    ini.WriteInteger(kColWidth, QByteArray::number(column), width);
}

void WriteColumnWidths(TIniFile& ini, const std::array<int, kColumnCount>& widths)
{
    // One pair per column, key and width both as decimal text, so column 3 at width 120 becomes
    // "3"="120"; the file is then replaced once rather than once per column.
    QList<std::pair<QByteArray, QByteArray>> keys;
    for (int column = 0; column < kColumnCount; ++column)
        keys.append({QByteArray::number(column), QByteArray::number(widths[size_t(column)])});
    ini.WriteStrings(kColWidth, keys);
}

bool ReadExportColumnChosen(const TIniFile& ini, int column)
{
    // A missing key, or a value that is not an integer, reads as not chosen.
    return ini.ReadBool(kHtmlFiles, QByteArray::number(column), false);
}

void WriteExportColumnChosen(TIniFile& ini, int column, bool chosen)
{
    ini.WriteBool(kHtmlFiles, QByteArray::number(column), chosen);
}

void WriteExportColumnsChosen(TIniFile& ini, const std::array<bool, kColumnCount>& chosen)
{
    QList<std::pair<QByteArray, QByteArray>> keys;
    for (int column = 0; column < kColumnCount; ++column)
        keys.append({QByteArray::number(column), chosen[size_t(column)] ? "1" : "0"});
    ini.WriteStrings(kHtmlFiles, keys);
}

} // namespace kadrix
