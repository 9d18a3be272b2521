// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Which file an export writes, the page, the CSV file or the workbook, and the name it is written
// under.
#include <QString>

namespace kadrix {

// The file types the export dialog's save dialog offers, in its order.
enum class ExportFileType { Page, Csv, Xlsx };

struct TExportTarget {
    ExportFileType Type = ExportFileType::Page;
    QString FileName;   // the final name
};

// The extension typed decides: a name ending in ".htm" or ".html" writes the page, one ending in
// ".csv" the CSV file and one ending in ".xlsx" the workbook (any letter case), each under the name
// as typed. Only a name with none of them takes the type chosen in the save dialog and that type's
// name rule (HtmlFileName, CsvFileName, XlsxFileName).
TExportTarget ExportTarget(const QString& typedName, ExportFileType chosenType);

} // namespace kadrix
