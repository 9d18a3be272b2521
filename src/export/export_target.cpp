// SPDX-License-Identifier: GPL-3.0-or-later
#include "export/export_target.h"

#include "export/csv_writer.h"
#include "export/html_writer.h"
#include "export/xlsx_writer.h"

namespace kadrix {

TExportTarget ExportTarget(const QString& typedName, ExportFileType chosenType)
{
    // A name that a type's rule leaves as it is already carries that type's extension.
    if (HtmlFileName(typedName) == typedName)
        return {ExportFileType::Page, typedName};
    if (CsvFileName(typedName) == typedName)
        return {ExportFileType::Csv, typedName};
    if (XlsxFileName(typedName) == typedName)
        return {ExportFileType::Xlsx, typedName};
    if (chosenType == ExportFileType::Csv)
        return {ExportFileType::Csv, CsvFileName(typedName)};
    if (chosenType == ExportFileType::Xlsx)
        return {ExportFileType::Xlsx, XlsxFileName(typedName)};
    return {ExportFileType::Page, HtmlFileName(typedName)};
}

} // namespace kadrix
