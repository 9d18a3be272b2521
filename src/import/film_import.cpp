// SPDX-License-Identifier: GPL-3.0-or-later
#include "import/film_import.h"

#include "store/record/cp1251.h"
#include "store/record/record_layout.h"

#include <QByteArray>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QStringView>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

namespace kadrix {

namespace {

// A header as it is compared: trimmed, inner white space single, lower case, "ё" as "е" and "_"
// as a space; a byte-order mark a reader left at the start is dropped.
QString HeaderKey(const QString& header)
{
    QString key = header;
    key.remove(QChar(0xFEFF));
    key.replace(QLatin1Char('_'), QLatin1Char(' '));
    key = key.simplified().toLower();
    key.replace(QChar(0x0451), QChar(0x0435));   // ё → е
    return key;
}

const QHash<QString, int>& HeaderNames()
{
    static const QHash<QString, int> names = [] {
        QHash<QString, int> byKey;
        const auto add = [&](const char* utf8, int field) { byKey.insert(HeaderKey(QString::fromUtf8(utf8)), field); };
        for (const TFilmField& field : kFilmFields)
            add(field.Caption, field.Shown);
        const struct {
            const char* Name;
            Column Field;
        } others[] = {
            {"Название", ColTitle},
            {"Title", ColTitle},
            {"Name", ColTitle},
            {"Russian title", ColTitle},
            {"Russian name", ColTitle},
            {"Original title", ColOrigTitle},
            {"Original name", ColOrigTitle},
            {"Genre", ColGenre},
            {"Genres", ColGenre},
            {"Жанры", ColGenre},
            {"Country", ColCountry},
            {"Year", ColYear},
            {"Год выпуска", ColYear},
            {"Format", ColFormat},
            {"Media", ColMedia},
            {"Discs", ColMedia},
            {"Disks", ColMedia},
            {"Кол-во носителей", ColMedia},
            {"Количество носителей", ColMedia},
            {"Носители", ColMedia},
            {"Кол-во дисков", ColMedia},
            {"Количество дисков", ColMedia},
            {"Дисков", ColMedia},
            {"Comment", ColComment},
            {"Comments", ColComment},
            {"Notes", ColComment},
            {"Note", ColComment},
            {"Комментарии", ColComment},
            {"Примечание", ColComment},
            {"Примечания", ColComment},
            {"Заметки", ColComment},
            {"Заметка", ColComment},
            {"Страны", ColCountry},
            {"Формат видео", ColFormat},
            {"Размер файла", ColSize},
            {"Director", ColDirector},
            {"Actors", ColActors},
            {"Cast", ColActors},
            {"Starring", ColActors},
            {"В ролях", ColActors},
            {"Audio quality", ColSQuality},
            {"Sound quality", ColSQuality},
            {"Video quality", ColVQuality},
            {"Length", ColLength},
            {"Runtime", ColLength},
            {"Duration", ColLength},
            {"Продолжительность", ColLength},
            {"Длительность", ColLength},
            {"Resolution", ColResolution},
            {"Video resolution", ColResolution},
            {"Разрешение", ColResolution},
            {"Audio format", ColSFormat},
            {"Sound format", ColSFormat},
            {"Translation quality", ColTransQuality},
            {"Size", ColSize},
            {"File size", ColSize},
        };
        for (const auto& other : others)
            add(other.Name, other.Field);
        return byKey;
    }();
    return names;
}

// A number with its separators and perhaps a short unit: what a year, a media count, a length,
// a resolution or a size looks like, and no caption does.
bool LooksLikeData(const QString& cell)
{
    static const QRegularExpression number(QStringLiteral(R"(^\d+(?:[.,:/x×х-]\d+)*(?:\s*\p{L}{1,4}\.?)?$)"),
                                           QRegularExpression::UseUnicodePropertiesOption);
    return number.match(cell.trimmed()).hasMatch();
}

bool IsFormulaStart(QChar c)
{
    return c == QLatin1Char('=') || c == QLatin1Char('+') || c == QLatin1Char('-') || c == QLatin1Char('@')
        || c == QLatin1Char('\t') || c == QLatin1Char('\r');
}

// The media count a cell gives, and whether the cell's value was lost on the way.
std::pair<std::uint8_t, bool> MediaOfCell(QStringView cell)
{
    const QStringView text = cell.trimmed();
    if (text.isEmpty())
        return {std::uint8_t(1), false};
    const bool negative = text.front() == QLatin1Char('-');
    const bool signed_ = negative || text.front() == QLatin1Char('+');
    const QStringView digits = text.mid(signed_ ? 1 : 0);
    if (digits.isEmpty()
        || !std::all_of(digits.begin(), digits.end(), [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }))
        return {std::uint8_t(0), true};   // not a number: 0, as the row key reads it
    qlonglong value = 0;
    for (const QChar c : digits) {
        value = value * 10 + (c.unicode() - u'0');
        if (value > 255)
            return {std::uint8_t(negative ? 0 : 255), true};
    }
    if (negative)
        return {std::uint8_t(0), value != 0};
    return {std::uint8_t(value), false};
}

// What one row's texts met on their way to the record.
struct RowFindings {
    int CutFields = 0;
    int Unstorable = 0;
    QString UnstorableMet;   // in the order met, repeats included
};

constexpr bool FieldsFitALengthByte()
{
    for (const TFilmField& field : kFilmFields) {
        if (field.Capacity > 255)
            return false;
    }
    return true;
}
static_assert(FieldsFitALengthByte(), "a text field holds at most 255 bytes");

// Stores the text's Windows-1251 bytes, cut to the field's capacity, as the field of the film's
// stored bytes `record`; the characters beyond the cut are neither converted nor looked at. A
// character outside the Basic Multilingual Plane is one character. Returns whether the field
// holds any text.
bool PutStoredText(QStringView text, TextField field, char* record, RowFindings& found)
{
    const qsizetype size = text.size();
    const int capacity = field.Capacity;
    char* const out = record + field.Offset + 1;
    int used = 0;
    for (qsizetype i = 0; i < size; ++i) {
        if (used == capacity) {
            ++found.CutFields;
            break;
        }
        const char16_t unit = text[i].unicode();
        if (unit == u'\r' || unit == u'\n') {
            // A line break (CR LF, LF or CR) is one space: every field is shown on one line.
            out[used++] = ' ';
            if (unit == u'\r' && i + 1 < size && text[i + 1] == QLatin1Char('\n'))
                ++i;
            continue;
        }
        if (unit < 0x80) {
            out[used++] = char(unit);
            continue;
        }
        char32_t character = unit;
        qsizetype length = 1;
        if (QChar::isHighSurrogate(unit) && i + 1 < size && QChar::isLowSurrogate(text[i + 1].unicode())) {
            character = QChar::surrogateToUcs4(unit, text[i + 1].unicode());
            length = 2;
        }
        const std::optional<char> byte = Cp1251Byte(character);
        if (byte) {
            out[used++] = *byte;
        } else {
            out[used++] = '?';
            ++found.Unstorable;
            found.UnstorableMet.append(text.mid(i, length));
        }
        i += length - 1;
    }
    record[field.Offset] = char(used);
    return used > 0;
}

// The texts of a film's stored bytes, in display-column order.
TRowTexts TextsOf(const char* record)
{
    TRowTexts texts;
    for (int column = 0; column < kColumnCount; ++column)
        texts[size_t(column)] = ColumnText(record, column);
    return texts;
}

// Which fields a film is compared by, and whether their texts count letter case, "ё" against
// "е", line breaks against spaces and the white space around them.
struct MatchRule {
    std::array<bool, kColumnCount> Compared{};   // by display column
    bool Loose = false;
};

// Every field, exactly as stored: a film of another catalogue is one of this catalogue's when
// their records are equal.
MatchRule ExactRule()
{
    MatchRule rule;
    rule.Compared.fill(true);
    return rule;
}

bool IsSpaceByte(char byte)
{
    const auto value = static_cast<unsigned char>(byte);
    return value <= 0x20 || value == 0xA0;   // the controls, the space and the no-break space
}

// What a film is compared by under the rule, built in `key`: each compared field in stored order,
// as its length and text (trimmed and folded when the rule is loose); the media count is its
// decimal text, which folding leaves as it is.
std::string_view MatchKey(const TRowTexts& texts, const MatchRule& rule, std::string& key)
{
    key.clear();
    for (const TFilmField& field : kFilmFields) {
        if (!rule.Compared[size_t(field.Shown)])
            continue;
        std::string_view text = texts[size_t(field.Shown)];
        if (!rule.Loose) {
            key += char(text.size());
            key.append(text);
            continue;
        }
        while (!text.empty() && IsSpaceByte(text.front()))
            text.remove_prefix(1);
        while (!text.empty() && IsSpaceByte(text.back()))
            text.remove_suffix(1);
        const size_t lengthAt = key.size();
        key += '\0';
        for (size_t i = 0; i < text.size(); ++i) {
            // A line break is one space, as the import stores it.
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            key += text[i] == '\r' || text[i] == '\n' ? ' ' : Cp1251Fold(text[i]);
        }
        key[lengthAt] = char(key.size() - lengthAt - 1);
    }
    return key;
}

// The catalogue's films as the hashes of what they are compared by, sorted, each with its row:
// one pass over the rows, then a search per film planned.
class CatalogueFilms {
public:
    CatalogueFilms(const TCatalogueRows& rows, const MatchRule& rule)
        : m_rows(rows), m_rule(rule)
    {
        m_hashes.reserve(size_t(rows.Count()));
        for (int row = 0; row < rows.Count(); ++row)
            m_hashes.emplace_back(HashOf(MatchKey(rows.Texts(row), m_rule, m_key)), row);
        std::sort(m_hashes.begin(), m_hashes.end());
    }

    bool Holds(const TRowTexts& film) const
    {
        if (m_hashes.empty())
            return false;
        const std::string key(MatchKey(film, m_rule, m_key));
        const std::size_t hash = HashOf(key);
        auto it = std::lower_bound(m_hashes.begin(), m_hashes.end(), std::make_pair(hash, 0));
        for (; it != m_hashes.end() && it->first == hash; ++it) {
            if (MatchKey(m_rows.Texts(it->second), m_rule, m_key) == key)
                return true;
        }
        return false;
    }

private:
    static std::size_t HashOf(std::string_view key) { return qHashBits(key.data(), key.size()); }

    const TCatalogueRows& m_rows;
    const MatchRule m_rule;
    std::vector<std::pair<std::size_t, int>> m_hashes;
    mutable std::string m_key;   // room for the keys built, reused
};

// A cell that Kadrix's CSV writer guarded, read back (see UnguardedCell).
QStringView Unguarded(QStringView cell)
{
    if (cell.isEmpty() || cell.front() != QLatin1Char('\''))
        return cell;
    qsizetype first = 1;
    while (first < cell.size() && cell[first] == QLatin1Char('\''))
        ++first;
    if (first == cell.size() || !IsFormulaStart(cell[first]))
        return cell;
    return cell.mid(1);
}

} // namespace

int FieldNamedBy(const QString& header)
{
    return HeaderNames().value(HeaderKey(header), kNotLoaded);
}

QList<int> MapColumns(const QStringList& header)
{
    QList<int> mapping;
    mapping.reserve(header.size());
    QSet<int> taken;
    for (const QString& cell : header) {
        int field = FieldNamedBy(cell);
        if (field != kNotLoaded && taken.contains(field))
            field = kNotLoaded;
        if (field != kNotLoaded)
            taken.insert(field);
        mapping.append(field);
    }
    return mapping;
}

bool LooksLikeHeader(const QStringList& firstRow)
{
    bool namesAField = false;
    for (const QString& cell : firstRow) {
        if (LooksLikeData(cell))
            return false;
        namesAField = namesAField || FieldNamedBy(cell) != kNotLoaded;
    }
    return namesAField;
}

namespace {

// What a cell of a list without a header row looks like, in the order it is told.
enum class CellKind {
    Year,      // a whole number from 1880 to 2100
    Small,     // a whole number from 0 to 20, a count of media
    Length,    // "1:36", "1:36:00", "96 мин", "1 ч 36 мин", "96 min"
    Size,      // "700 MB", "1,4 ГБ", "4.7GB"
    Text,      // holds a letter: a title, a name, a genre
    Other,
};
constexpr int kCellKinds = int(CellKind::Other) + 1;

CellKind KindOfCell(QStringView cell)
{
    static const QRegularExpression length(
        QStringLiteral(R"(^(?:\d{1,2}:\d{2}(?::\d{2})?|\d{1,3}\s*(?:мин|минут[аы]?|min|mins|minutes)\.?)"
                       R"(|\d{1,2}\s*(?:ч|час|часа|часов|h)\.?(?:\s*\d{1,2}\s*(?:мин|минут[аы]?|min|m)\.?)?)$)"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    static const QRegularExpression size(
        QStringLiteral(R"(^\d+(?:[.,]\d+)?\s*(?:байт|[кмгт]б|[кмгт]байт|bytes|[kmgt]i?b)$)"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    bool number = !cell.isEmpty() && cell.size() <= 4;
    int value = 0;
    for (const QChar c : cell) {
        number = number && c >= QLatin1Char('0') && c <= QLatin1Char('9');
        value = number ? value * 10 + (c.unicode() - u'0') : value;
    }
    if (number && cell.size() == 4 && value >= 1880 && value <= 2100)
        return CellKind::Year;
    if (number && cell.size() <= 2 && value <= 20)
        return CellKind::Small;
    if (length.match(cell).hasMatch())
        return CellKind::Length;
    if (size.match(cell).hasMatch())
        return CellKind::Size;
    if (std::any_of(cell.begin(), cell.end(), [](QChar c) { return c.isLetter(); }))
        return CellKind::Text;
    return CellKind::Other;
}

} // namespace

QList<int> GuessColumns(const TCsvTable& table, qsizetype columns)
{
    // The field of each kind of column; a text column is a title, by its alphabet.
    constexpr std::array<int, kCellKinds> kFieldOfKind = {ColYear, ColMedia, ColLength, ColSize, kNotLoaded, kNotLoaded};
    const qsizetype rows = std::min(table.RowCount(), kGuessRows);
    QList<int> mapping;
    mapping.reserve(columns);
    QSet<int> taken;
    bool titled = false;
    for (qsizetype column = 0; column < columns; ++column) {
        std::array<qsizetype, kCellKinds> kinds{};
        qsizetype filled = 0;
        qsizetype cyrillic = 0;
        qsizetype latin = 0;
        for (qsizetype row = 0; row < rows; ++row) {
            const QStringView cell = table.Cell(row, column).trimmed();
            if (cell.isEmpty())
                continue;
            ++filled;
            const CellKind kind = KindOfCell(cell);
            ++kinds[size_t(kind)];
            if (kind != CellKind::Text)
                continue;
            for (const QChar c : cell) {
                if (c.isLetter() && c.script() == QChar::Script_Cyrillic)
                    ++cyrillic;
                else if (c.isLetter() && c.script() == QChar::Script_Latin)
                    ++latin;
            }
        }
        // The kind of at least four cells in five decides, so that a stray note in a column of
        // years leaves it a column of years.
        const auto most = std::max_element(kinds.begin(), kinds.end());
        const auto kind = CellKind(most - kinds.begin());
        int field = kNotLoaded;
        if (filled > 0 && *most * 5 >= filled * 4) {
            if (kind == CellKind::Text && !titled) {
                field = cyrillic >= latin ? ColTitle : ColOrigTitle;
                titled = true;
            } else {
                field = kFieldOfKind[size_t(kind)];
            }
        }
        if (field != kNotLoaded && taken.contains(field))
            field = kNotLoaded;
        if (field != kNotLoaded)
            taken.insert(field);
        mapping.append(field);
    }
    return mapping;
}

QString UnguardedCell(const QString& cell)
{
    const QStringView kept = Unguarded(cell);
    return kept.size() == cell.size() ? cell : kept.toString();
}

namespace {

// The list column of each field under the mapping, -1 for none.
std::array<qsizetype, kColumnCount> ColumnsOfFields(const QList<int>& mapping)
{
    std::array<qsizetype, kColumnCount> columnOf;
    columnOf.fill(-1);
    for (qsizetype column = 0; column < mapping.size(); ++column) {
        const int field = mapping[column];
        if (field >= 0 && field < kColumnCount && columnOf[size_t(field)] < 0)
            columnOf[size_t(field)] = column;
    }
    return columnOf;
}

// A film of a list is one of the catalogue's when their texts agree in every field the list has a
// column for, letter case, "ё" and the white space around them aside; the fields it has no column
// for are not compared, so a list of a few columns finds the films it added before.
MatchRule ListRule(const std::array<qsizetype, kColumnCount>& columnOf)
{
    MatchRule rule;
    rule.Loose = true;
    for (size_t field = 0; field < columnOf.size(); ++field)
        rule.Compared[field] = columnOf[field] >= 0;
    return rule;
}

} // namespace

struct TImportPlanner::State {
    State(const TImportOptions& options, const TCatalogueRows& catalogue)
        : Options(options), ColumnOf(ColumnsOfFields(options.Mapping)), Existing(catalogue, ListRule(ColumnOf))
    {
    }

    // Plans the rows that `cellOf(row, column)` reads, `rowCount` of them, the first being row
    // `firstRow` (0-based) of the list.
    template <typename CellOf>
    void Add(qsizetype rowCount, CellOf cellOf, qsizetype firstRow);
    void NoteUnstorable(const QString& met);

    const TImportOptions Options;
    const std::array<qsizetype, kColumnCount> ColumnOf;   // the list column of each field, -1 for none
    const CatalogueFilms Existing;
    QSet<char32_t> Listed;
    TImportPlan Plan;
};

template <typename CellOf>
void TImportPlanner::State::Add(qsizetype rowCount, CellOf cellOf, qsizetype firstRow)
{
    for (qsizetype index = 0; index < rowCount; ++index) {
        if (firstRow + index == 0 && Options.FirstRowIsHeader)
            continue;
        const int rowNumber = int(firstRow + index) + 1;
        TFilmRecordBytes film{};
        RowFindings found;
        bool titled = false;
        for (const TFilmField& field : kFilmFields) {
            const qsizetype column = ColumnOf[size_t(field.Shown)];
            const QStringView cell = column < 0 ? QStringView()
                : Options.Guarded             ? Unguarded(cellOf(index, column))
                                              : QStringView(cellOf(index, column));
            if (field.IsMedia()) {
                const auto [media, lost] = MediaOfCell(cell);
                film[size_t(field.Offset)] = char(media);
                found.CutFields += lost ? 1 : 0;
            } else {
                const bool filled = PutStoredText(cell, StoredText(field), film.data(), found);
                titled = titled || (filled && (field.Shown == ColTitle || field.Shown == ColOrigTitle));
            }
        }

        if (!titled) {
            ++Plan.EmptyTitles;
            Plan.EmptyTitleRows.append(rowNumber);
            continue;
        }
        const bool skipped = found.Unstorable > 0 && Options.Unstorable == UnstorableChoice::SkipFilm;
        if (!skipped && Existing.Holds(TextsOf(film.data()))) {
            ++Plan.Existing;
            Plan.ExistingRows.append(rowNumber);
            if (!Options.AddExisting)
                continue;
        }
        if (found.Unstorable > 0) {
            Plan.UnstorableCharacters += found.Unstorable;
            Plan.UnstorableRows.append(rowNumber);
            NoteUnstorable(found.UnstorableMet);
        }
        if (skipped) {
            ++Plan.SkippedForCharacters;
            continue;
        }
        if (found.CutFields > 0) {
            Plan.CutFields += found.CutFields;
            Plan.CutRows.append(rowNumber);
        }
        Plan.Films.AppendStored(film.data(), -1);
        Plan.FilmRows.append(rowNumber);
    }
}

// Lists each character met that was not listed before, in the order met.
void TImportPlanner::State::NoteUnstorable(const QString& met)
{
    for (qsizetype i = 0; i < met.size(); ++i) {
        const QChar unit = met.at(i);
        const bool pair = unit.isHighSurrogate() && i + 1 < met.size() && met.at(i + 1).isLowSurrogate();
        const char32_t character = pair ? QChar::surrogateToUcs4(unit, met.at(i + 1)) : unit.unicode();
        if (!Listed.contains(character)) {
            Listed.insert(character);
            Plan.UnstorableList.append(met.mid(i, pair ? 2 : 1));
        }
        i += pair ? 1 : 0;
    }
}

TImportPlanner::TImportPlanner(const TImportOptions& options, const TCatalogueRows& catalogue)
    : m_state(std::make_unique<State>(options, catalogue))
{
}

TImportPlanner::~TImportPlanner() = default;

void TImportPlanner::Add(const TCsvTable& table, qsizetype firstRow)
{
    m_state->Add(
        table.RowCount(), [&table](qsizetype row, qsizetype column) { return table.Cell(row, column); }, firstRow);
}

void TImportPlanner::Add(const QList<QStringList>& rows, qsizetype firstRow)
{
    m_state->Add(
        rows.size(),
        [&rows](qsizetype row, qsizetype column) {
            const QStringList& cells = rows[row];
            return column < cells.size() ? QStringView(cells[column]) : QStringView();
        },
        firstRow);
}

TImportPlan TImportPlanner::Take()
{
    return std::move(m_state->Plan);
}

TImportPlan PlanImport(const TCsvTable& table, const TImportOptions& options, const TCatalogueRows& catalogue)
{
    TImportPlanner planner(options, catalogue);
    planner.Add(table, 0);
    return planner.Take();
}

TImportPlan PlanImport(const QList<QStringList>& rows, const TImportOptions& options, const TCatalogueRows& catalogue)
{
    TImportPlanner planner(options, catalogue);
    planner.Add(rows, 0);
    return planner.Take();
}

TImportPlan PlanCatalogueImport(const TCatalogueRows& other, const TCatalogueRows& catalogue, bool addExisting)
{
    TImportPlan plan;
    const CatalogueFilms existing(catalogue, ExactRule());
    for (int row = 0; row < other.Count(); ++row) {
        if (existing.Holds(other.Texts(row))) {
            ++plan.Existing;
            plan.ExistingRows.append(row + 1);
            if (!addExisting)
                continue;
        }
        plan.Films.AppendStored(other.Record(row).data(), -1);
        plan.FilmRows.append(row + 1);
    }
    return plan;
}

} // namespace kadrix
