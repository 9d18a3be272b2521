// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Which columns the HTML page holds and in which order: the export dialog's two lists of column
// captions (Windows-1251), and the persisted choice in the settings file.
#include "settings/ini_file.h"

#include <QByteArray>
#include <QList>
#include <vector>

namespace kadrix {

struct TExportLists {
    QList<QByteArray> Available;   // captions not exported
    QList<QByteArray> Output;      // captions exported, in export order
    bool Colouring = false;
};

// Rebuilds `exportColumns` from the output list: for each entry, the indices of the columns
// whose caption equals it.
void UpdateItms(const QList<QByteArray>& output, std::vector<int>& exportColumns);

// Fills both lists and the colouring flag from the settings file, then runs UpdateItms.
TExportLists LoadExportSelection(const TIniFile& ini, std::vector<int>& exportColumns);

// Writes every "htmlfiles" key (false, then true for each exported column) and the colouring
// flag, then empties `exportColumns`. Throws SettingsWriteError when a write is refused.
void SaveExportSelection(TIniFile& ini, std::vector<int>& exportColumns, bool colouring);

} // namespace kadrix
