// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/import_mappings.h"

#include "store/record/film_record.h"

#include <QCryptographicHash>

namespace kadrix {

// The section holding one key per remembered header row, whose value is the mapping in the form
// MappingValue writes.
const QByteArray kImportMappingsSection = QByteArrayLiteral("ImportMappings");

namespace {

// "0,1,-1,4": a field number or -1 for each column.
QByteArray MappingValue(const QList<int>& mapping)
{
    // Each column's field number in decimal, joined by commas: {0, 1, -1, 4} gives "0,1,-1,4".
    QByteArrayList parts;
    parts.reserve(mapping.size());
    for (const int field : mapping)
        parts << QByteArray::number(field);
    return parts.join(',');
}

// Accepts only exactly one integer per column, each from -1 up to but not including kColumnCount;
// "0,1" for a three-column header, or a part such as "x" or "-2", gives nullopt rather than a
// partial mapping.
std::optional<QList<int>> ParseMapping(const QByteArray& value, qsizetype columns)
{
    const QByteArrayList parts = value.split(',');
    if (parts.size() != columns)
        return std::nullopt;
    QList<int> mapping;
    mapping.reserve(columns);
    for (const QByteArray& part : parts) {
        bool ok = false;
        const int field = part.toInt(&ok);
        if (!ok || field < -1 || field >= kColumnCount)
            return std::nullopt;
        mapping << field;
    }
    return mapping;
}

} // namespace

QByteArray ImportMappingKey(const QStringList& header)
{
    // Each text is hashed as its UTF-8 byte count, a colon, then its bytes, so splitting the same
    // characters differently changes the input: ["ab","c"] hashes "2:ab1:c" and ["a","bc"] hashes
    // "1:a2:bc".
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (const QString& text : header) {
        const QByteArray utf8 = text.toUtf8();
        hash.addData(QByteArray::number(utf8.size()) + ':');
        hash.addData(utf8);
    }
    return hash.result().toHex().left(16);
}

std::optional<QList<int>> ReadImportMapping(const TIniFile& ini, const QStringList& header)
{
    const QByteArray value = ini.ReadString(kImportMappingsSection, ImportMappingKey(header), {});
    // A missing key reads as empty, so it never reaches ParseMapping.
    if (value.isEmpty())
        return std::nullopt;
    return ParseMapping(value, header.size());
}

void WriteImportMapping(TIniFile& ini, const QStringList& header, const QList<int>& mapping)
{
    const QByteArray key = ImportMappingKey(header);
    // The new mapping goes first and the others keep their file order after it, so the entry
    // written longest ago is the one cut off at kMostImportMappings.
    QList<std::pair<QByteArray, QByteArray>> keys{{key, MappingValue(mapping)}};
    const QList<QByteArray> names = ini.ReadSection(kImportMappingsSection);
    const QList<QByteArray> values = ini.ReadSectionValues(kImportMappingsSection);
    // Names and values come from reads cut at the same byte limit, so they pair up by index; the
    // old entry under this key is skipped so it is not listed twice.
    for (qsizetype i = 0; i < names.size() && i < values.size() && keys.size() < kMostImportMappings; ++i) {
        if (names[i] != key)
            keys.append({names[i], values[i]});
    }
    ini.ReplaceSection(kImportMappingsSection, keys);
}

} // namespace kadrix
