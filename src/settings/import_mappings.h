// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The import's remembered column mappings: for a header row seen before, the field each of its
// columns went to the last time, kept in the section "ImportMappings" of the settings file.
#include "settings/ini_file.h"

#include <QByteArray>
#include <QList>
#include <QStringList>

#include <optional>

namespace kadrix {

extern const QByteArray kImportMappingsSection;   // "ImportMappings"

// The most header rows remembered; the one used longest ago is forgotten first.
constexpr int kMostImportMappings = 50;

// The key of a header row: a hash of its texts, the same for the same texts in the same order.
QByteArray ImportMappingKey(const QStringList& header);

// The field (a column number, or -1 for a column not loaded) each column of `header` was mapped to
// the last time, when that header row was imported before and the mapping has one entry a column.
std::optional<QList<int>> ReadImportMapping(const TIniFile& ini, const QStringList& header);
// Remembers the mapping for the header row, first in the section, in one write of the file.
void WriteImportMapping(TIniFile& ini, const QStringList& header, const QList<int>& mapping);

} // namespace kadrix
