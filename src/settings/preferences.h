// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The settings keys, one accessor each, with the defaults used when a key is absent or unreadable.
#include "settings/ini_file.h"

#include "store/record/film_record.h"

#include <QString>
#include <array>

namespace kadrix {

// Section "Prefs".
bool ReadConfirm(const TIniFile& ini);                       // "confirm", default true
void WriteConfirm(TIniFile& ini, bool confirm);
QString ReadDBPath(const TIniFile& ini, const QString& programFolder);  // "DBPath"
void WriteDBPath(TIniFile& ini, const QString& path);
// True when WriteDBPath would store the path so that ReadDBPath gives it back unchanged: every
// character has a Windows-1251 byte and the text obeys the value rules of the file.
bool CanStoreDBPath(const QString& path);
int ReadMediaPreset(const TIniFile& ini);                    // "cds", default 1
void WriteMediaPreset(TIniFile& ini, int media);
QByteArray ReadCountryPreset(const TIniFile& ini);           // "country", default empty
void WriteCountryPreset(TIniFile& ini, const QByteArray& country);
QByteArray ReadYearPreset(const TIniFile& ini);              // "year", default empty
void WriteYearPreset(TIniFile& ini, const QByteArray& year);
bool ReadColourColumns(const TIniFile& ini);                 // "colorcols", default false
void WriteColourColumns(TIniFile& ini, bool colour);

// Section "ColWidth", keys "0" to "16", default 50 pixels (also for a width below 0 or above
// 32,767, which the table cannot take).
int ReadColumnWidth(const TIniFile& ini, int column);
void WriteColumnWidth(TIniFile& ini, int column, int width);
// All seventeen widths, keys "0" to "16" in order, in one replacement of the file.
void WriteColumnWidths(TIniFile& ini, const std::array<int, kColumnCount>& widths);

// Section "htmlfiles", keys "0" to "16", default false.
bool ReadExportColumnChosen(const TIniFile& ini, int column);
void WriteExportColumnChosen(TIniFile& ini, int column, bool chosen);
// Every column's choice, keys "0" to "16" in order, in one replacement of the file.
void WriteExportColumnsChosen(TIniFile& ini, const std::array<bool, kColumnCount>& chosen);

} // namespace kadrix
