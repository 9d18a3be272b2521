// SPDX-License-Identifier: GPL-3.0-or-later
// An arbitrary settings file, its body repeated up to 65,536 times: every read gives an answer, a value written reads back as the
// file's rules make it (line breaks as spaces, outer blanks trimmed, at most 2047 bytes), an
// erased section reads as empty, a choice list reads back as written, and every key that no
// write touched keeps its value.
#include "fuzz_support.h"

#include "settings/choice_lists.h"
#include "settings/ini_file.h"
#include "settings/preferences.h"
#include "store/record/cp1251.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <utility>

using namespace kadrix;
using kadrix::fuzz::Check;

namespace {

// The program's own names, so that a write meets the sections and keys the file already has.
const char* const kSections[] = {"Prefs", "ColWidth", "htmlfiles", "Formats", "Genres",
                                 "VQuality", "SQuality", "TransQuality"};
const char* const kKeys[] = {"confirm", "DBPath", "cds", "country", "year", "colorcols",
                             "default", "0", "1", "16"};
const QByteArray kAbsent = "\x01" "absent";

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

QByteArray Trimmed(const QByteArray& text)
{
    qsizetype begin = 0, end = text.size();
    while (begin < end && IsBlank(text[begin]))
        ++begin;
    while (end > begin && IsBlank(text[end - 1]))
        --end;
    return text.mid(begin, end - begin);
}

// What a written value reads back as.
QByteArray ReadBackForm(QByteArray value)
{
    value.replace('\r', ' ');
    value.replace('\n', ' ');
    return Trimmed(value).left(kMaxValueBytes);
}

QByteArray Folded(const QByteArray& name)
{
    return Cp1251ToLower(name);
}

// The section names of the file's header lines ("[name]", blanks around ignored), in file order.
QList<QByteArray> SectionHeaders(const QByteArray& file)
{
    QList<QByteArray> names;
    for (QByteArray line : file.split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        line = Trimmed(line);
        const qsizetype close = line.lastIndexOf(']');
        if (line.startsWith('[') && close >= 0)
            names.append(Trimmed(line.mid(1, close - 1)));
    }
    return names;
}

int Occurrences(const QList<QByteArray>& names, const QByteArray& name)
{
    int count = 0;
    for (const QByteArray& n : names)
        count += Folded(n) == Folded(name) ? 1 : 0;
    return count;
}

using Snapshot = std::map<std::pair<QByteArray, QByteArray>, QByteArray>;

// Every value the file's sections hold, as the engine reads them, by folded section and key.
Snapshot TakeSnapshot(const TIniFile& ini)
{
    Snapshot values;
    for (const QByteArray& section : SectionHeaders(fuzz::ReadFileBytes(ini.FileName()))) {
        for (const QByteArray& key : ini.ReadSection(section)) {
            const auto at = std::make_pair(Folded(section), Folded(key));
            if (values.count(at) == 0)
                values[at] = ini.ReadString(section, key, kAbsent);
        }
    }
    return values;
}

// Every value of `before` is still read the same, except those of the key `section`/`key`
// (or of the whole section when `key` is empty).
void CheckUntouched(const TIniFile& ini, const Snapshot& before, const QByteArray& section,
                    const QByteArray& key, const char* what)
{
    for (const auto& [at, value] : before) {
        if (at.first == Folded(section) && (key.isEmpty() || at.second == Folded(key)))
            continue;
        Check(ini.ReadString(at.first, at.second, kAbsent) == value, what);
    }
}

// One of the names, in upper case when the choice byte says so.
QByteArray Name(fuzz::InputReader& input, const char* const* names, size_t count)
{
    const std::uint8_t choice = input.Byte();
    const QByteArray name = names[(choice & 0x7f) % count];
    return (choice & 0x80) != 0 ? name.toUpper() : name;
}

// A text of any bytes, then a repeat count that can carry it past the longest value read back.
QByteArray Text(fuzz::InputReader& input)
{
    const QByteArray piece = input.Text(64);
    return piece.repeated(1 + input.Byte() % 80);
}

// How often the file's body is repeated: 1 to 65,536 times, so a small input can make a file of
// tens of thousands of lines, where a read or write that goes over the file once per key runs out
// of time.
int RepeatCount(std::uint8_t choice)
{
    return 1 << (choice % 17);
}

// The file: the input's first line, then the rest repeated (up to 1 MB in all, which a linear
// engine reads and writes well within the time limit even under the sanitizers).
QByteArray LongFile(const QByteArray& rest, int repeats)
{
    constexpr qsizetype kMostFileBytes = 1 << 20;
    const qsizetype split = rest.indexOf('\n') + 1;
    const QByteArray body = rest.mid(split);
    const qsizetype most = body.isEmpty() ? 1 : std::max<qsizetype>(1, kMostFileBytes / body.size());
    return rest.left(split) + body.repeated(std::min<qsizetype>(repeats, most));
}

// The reads the windows make, for their answers' sake only: none may fail.
void ReadEverything(const TIniFile& ini)
{
    (void)ReadConfirm(ini);
    (void)ReadDBPath(ini, "/program/");
    (void)ReadNewFilmPresets(ini);
    (void)ReadColourColumns(ini);
    for (int column = 0; column < 17; ++column) {
        (void)ReadColumnWidth(ini, column);
        (void)ReadExportColumnChosen(ini, column);
    }
    for (const char* section : kSections)
        (void)ReadChoiceList(ini, section);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::InputReader input(data, size);
    const QByteArray section = Name(input, kSections, std::size(kSections));
    const QByteArray key = Name(input, kKeys, std::size(kKeys));
    const QByteArray value = Text(input);
    const QByteArray erased = Name(input, kSections, std::size(kSections));
    const QByteArray listSection = Name(input, kSections, std::size(kSections));
    const QByteArray current = Text(input);
    QList<QByteArray> entries;
    for (size_t n = input.Choice(6); n > 0; --n)
        entries.append(Text(input));

    const int repeats = RepeatCount(input.Byte());

    const QString path = fuzz::ScratchFile("kadrix.ini");
    fuzz::WriteFileBytes(path, LongFile(input.Rest(), repeats));
    TIniFile ini(path);
    ReadEverything(ini);

    Snapshot before = TakeSnapshot(ini);
    ini.WriteString(section, key, value);
    Check(ini.ReadString(section, key, kAbsent) == ReadBackForm(value), "a written value reads back");
    Check(ini.ValueExists(section, key), "a written key exists");
    CheckUntouched(ini, before, section, key, "a write leaves the other keys as they were");

    before = TakeSnapshot(ini);
    const bool erasedOnlyCopy = Occurrences(SectionHeaders(fuzz::ReadFileBytes(path)), erased) <= 1;
    ini.EraseSection(erased);
    if (erasedOnlyCopy)
        Check(ini.ReadSection(erased).isEmpty(), "an erased section has no keys");
    CheckUntouched(ini, before, erased, {}, "an erase leaves the other sections as they were");

    before = TakeSnapshot(ini);
    const bool listOnlyCopy = Occurrences(SectionHeaders(fuzz::ReadFileBytes(path)), listSection) <= 1;
    WriteChoiceList(ini, listSection, current, entries);
    if (listOnlyCopy) {
        QList<QByteArray> expected = {ReadBackForm(current)};
        for (const QByteArray& entry : entries) {
            if (entry != current && !entry.isEmpty())
                expected.append(ReadBackForm(entry));
        }
        Check(ReadChoiceList(ini, listSection) == expected, "a choice list reads back as written");
    }
    CheckUntouched(ini, before, listSection, {}, "a choice list leaves the other sections as they were");
    ReadEverything(ini);
    return 0;
}
