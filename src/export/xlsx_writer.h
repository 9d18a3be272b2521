// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The catalogue as an Excel workbook: one sheet holding the chosen columns of the rows shown, a
// bold header row of the captions that stays in place when scrolled, and every cell a text cell,
// so that no spreadsheet turns "0700" into 700, "1:30" into a time or "=1+1" into a formula.
// Column widths follow the texts. Written through libxlsxwriter.
#include "export/export_page.h"
#include "store/rows/catalogue_rows.h"
#include "store/file/write_result.h"
#include "store/progress.h"

#include <QString>
#include <vector>

namespace kadrix {

// The most films a sheet holds: Excel's rows, less the header row.
constexpr int kMostXlsxFilms = 1048576 - 1;

// The name the file is written under: the chosen name, plus ".xlsx" unless it already ends with
// ".xlsx" in any letter case.
QString XlsxFileName(const QString& chosenName);

// Writes the page's captions and columns (its colouring does not apply) for the rows `order`
// lists, in that order. The file is replaced only when written whole; more films than a sheet
// holds are refused, writing nothing. The result's path is the final name (after XlsxFileName).
// `progress` hears the films measured and then written (each film two steps); when it says stop,
// nothing is written and an earlier file stays as it was (Cancelled).
TWriteResult WriteXlsxList(const QString& chosenName, const TExportPage& page, const TCatalogueRows& rows,
                           const std::vector<int>& order, const TProgress& progress = {});

} // namespace kadrix
