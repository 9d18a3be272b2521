#include "settings/choice_lists.h"

#include "settings/preferences.h"

#include <charconv>
#include <limits>

namespace kadrix {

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

TValueViews ReadChoiceListViews(const TIniFile& ini, const QByteArray& section)
{
    return ini.ReadSectionValueViews(section);
}

void WriteChoiceList(TIniFile& ini, const QByteArray& section, const QByteArray& current,
                     const QList<QByteArray>& entries)
{
    // The key names (the entries' places) are written one after another into one text, which
    // the keys then point into: a long list costs no allocation per entry.
    QByteArray names(entries.size() * qsizetype(std::numeric_limits<int>::digits10 + 1), Qt::Uninitialized);
    IniKeyViews keys;
    keys.reserve(size_t(entries.size()) + 1);
    keys.emplace_back(kDefaultKey, current);
    char* const first = names.data();
    char* at = first;
    for (int i = 0; i < entries.size(); ++i) {
        const QByteArray& entry = entries[i];
        if (entry == current || entry.isEmpty())
            continue;
        char* const end = std::to_chars(at, first + names.size(), i).ptr;
        keys.emplace_back(QByteArrayView(at, end - at), entry);
        at = end;
    }
    ini.ReplaceSectionViews(section, keys);
}

TNewFilmPresets ReadNewFilmPresets(const TIniFile& ini)
{
    TNewFilmPresets presets;
    presets.Media = ReadMediaPreset(ini);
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
