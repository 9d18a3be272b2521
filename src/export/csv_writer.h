// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The catalogue as a CSV file a spreadsheet opens: the chosen columns of the rows shown, UTF-8
// with a byte-order mark, fields separated by ";", lines ended by CR LF, a header row of the
// captions, and fields quoted (quotes doubled) when they hold ";", a quote or a line break.
// A field beginning with "=", "+", "-", "@", a tab or a carriage return, which a spreadsheet would
// run as a formula, is quoted with an apostrophe before its text (=1+1 is written "'=1+1"), and a
// NUL byte is written as a space.
#include "export/export_page.h"
#include "store/file/write_result.h"
#include "store/progress.h"
#include "store/rows/catalogue_rows.h"

#include <QIODevice>
#include <QString>
#include <vector>

namespace kadrix {

// The name the file is written under: the chosen name, plus ".csv" unless it already ends with
// ".csv" in any letter case.
QString CsvFileName(const QString& chosenName);

// Writes the page's captions and columns (its colouring does not apply) for the rows `order`
// lists, in that order. The file is replaced only when written whole. The result's path is the
// final name (after CsvFileName). `progress` hears the films written; when it says stop, nothing
// is written and an earlier file stays as it was (Cancelled).
TWriteResult WriteCsvList(const QString& chosenName, const TExportPage& page, const TCatalogueRows& rows,
                          const std::vector<int>& order, const TProgress& progress = {});
// The same file written to an open device; true when the device took every byte.
bool WriteCsvList(QIODevice& device, const TExportPage& page, const TCatalogueRows& rows,
                  const std::vector<int>& order);

} // namespace kadrix
