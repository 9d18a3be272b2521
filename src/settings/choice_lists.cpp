// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/choice_lists.h"

#include "settings/preferences.h"

#include <charconv>
#include <iterator>
#include <limits>

namespace kadrix {

// Section names shared by the choice lists; each section holds the remembered choice under
// kDefaultKey beside the list's other entries.
const QByteArray kFormatsSection = "Formats";
const QByteArray kGenresSection = "Genres";
const QByteArray kVQualitySection = "VQuality";
const QByteArray kSQualitySection = "SQuality";
const QByteArray kTransQualitySection = "TransQuality";

namespace {

const QByteArray kDefaultKey = "default";

} // namespace

QList<QByteArray> ReadChoiceList(const TIniFile& ini, const QByteArray& section)
{
    return ini.ReadSectionValues(section);
}

// Writes the whole section anew: the current choice under kDefaultKey, then each other non-empty
// entry keyed by its index in `entries`, so the numbered keys can skip numbers.
void WriteChoiceList(TIniFile& ini, const QByteArray& section, const QByteArray& current,
                     const QList<QByteArray>& entries)
{
    QList<std::pair<QByteArray, QByteArray>> keys;
    keys.reserve(entries.size() + 1);
    keys.append({kDefaultKey, current});
    for (int i = 0; i < entries.size(); ++i) {
        const QByteArray& entry = entries[i];
        // Example: entries {"DivX", "Xvid", ""} with current "Xvid" give default=Xvid and 0=DivX
        // only; keys 1 and 2 are left out.
        if (entry == current || entry.isEmpty())
            continue;
        // std::to_chars: QByteArray::number takes several times as long, felt in a long list.
        char digits[std::numeric_limits<int>::digits10 + 2];
        const char* const end = std::to_chars(std::begin(digits), std::end(digits), i).ptr;
        keys.append({QByteArray(digits, end - digits), entry});
    }
    ini.ReplaceSection(section, keys);
}

TNewFilmPresets ReadNewFilmPresets(const TIniFile& ini)
{
    TNewFilmPresets presets;
    presets.Media = ReadMediaPreset(ini);
    // Only the format falls back to a named value ("DivX") when its section has no default; the
    // other lists fall back to empty.
    presets.Format = ini.ReadString(kFormatsSection, kDefaultKey, "DivX");
    presets.Genre = ini.ReadString(kGenresSection, kDefaultKey, {});
    presets.VQuality = ini.ReadString(kVQualitySection, kDefaultKey, {});
    presets.SQuality = ini.ReadString(kSQualitySection, kDefaultKey, {});
    presets.TransQuality = ini.ReadString(kTransQualitySection, kDefaultKey, {});
    presets.Country = ReadCountryPreset(ini);
    presets.Year = ReadYearPreset(ini);
    return presets;
}

} // namespace kadrix
