#include "import/film_import.h"

#include "store/cp1251.h"

#include <QByteArray>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QStringView>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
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
std::pair<std::uint8_t, bool> MediaOfCell(const QString& cell)
{
    const QString text = cell.trimmed();
    if (text.isEmpty())
        return {std::uint8_t(1), false};
    static const QRegularExpression integer(QStringLiteral(R"(^[+-]?[0-9]+$)"));
    if (!integer.match(text).hasMatch())
        return {std::uint8_t(0), true};   // not a number: 0, as the row key reads it
    bool ok = false;
    const qlonglong value = text.toLongLong(&ok);
    const bool negative = text.startsWith(QLatin1Char('-'));
    if (!ok)
        return {std::uint8_t(negative ? 0 : 255), true};
    const qlonglong kept = std::clamp<qlonglong>(value, 0, 255);
    return {std::uint8_t(kept), kept != value};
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

// The text's Windows-1251 bytes, cut to `capacity`; the characters beyond the cut are neither
// converted nor looked at. A character outside the Basic Multilingual Plane is one character.
QByteArray StoredText(const QString& text, int capacity, RowFindings& found)
{
    const qsizetype size = text.size();
    std::array<char, 256> out;   // no field holds more than a length byte can count
    qsizetype used = 0;
    for (qsizetype i = 0; i < size; ++i) {
        if (used == capacity) {
            ++found.CutFields;
            break;
        }
        const char16_t unit = text.at(i).unicode();
        if (unit < 0x80) {
            out[used++] = char(unit);
            continue;
        }
        char32_t character = unit;
        qsizetype length = 1;
        if (QChar::isHighSurrogate(unit) && i + 1 < size && QChar::isLowSurrogate(text.at(i + 1).unicode())) {
            character = QChar::surrogateToUcs4(unit, text.at(i + 1).unicode());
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
    return QByteArray(out.data(), used);
}

// A film's stored bytes without the zeros after each text: each field's length byte and text (cut
// to its capacity), or the media byte, in stored order. Two films are stored as equal records
// exactly when these are equal, and they are quicker to make and hash than the whole record.
class PackedFilm {
public:
    explicit PackedFilm(const TRowTexts& texts)
    {
        for (const TFilmField& field : kFilmFields) {
            const std::string_view text = texts[size_t(field.Shown)];
            if (field.IsMedia())
                m_bytes[m_size++] = char(MediaOfText(text));
            else
                PutText(text, field.Capacity);
        }
    }

    explicit PackedFilm(const TFilmRecord& film)
    {
        for (const TFilmField& field : kFilmFields) {
            if (field.IsMedia()) {
                m_bytes[m_size++] = char(film.Media);
            } else {
                const QByteArray& text = film.*field.Text;
                PutText(std::string_view(text.constData(), size_t(text.size())), field.Capacity);
            }
        }
    }

    std::size_t Hash() const { return qHashBits(m_bytes.data(), m_size); }
    bool operator==(const PackedFilm& other) const
    {
        return m_size == other.m_size && std::memcmp(m_bytes.data(), other.m_bytes.data(), m_size) == 0;
    }

private:
    // A row's media text as RowToRecord reads it (MediaFromText); the rows hold "0" to "255".
    static std::uint8_t MediaOfText(std::string_view text)
    {
        if (!text.empty() && text.size() <= 3
            && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
            int value = 0;
            for (const char c : text)
                value = value * 10 + (c - '0');
            return std::uint8_t(value);
        }
        return std::uint8_t(MediaFromText(QByteArray(text.data(), qsizetype(text.size()))));
    }

    void PutText(std::string_view text, int capacity)
    {
        const size_t length = std::min(text.size(), size_t(capacity));
        m_bytes[m_size++] = char(length);
        std::memcpy(m_bytes.data() + m_size, text.data(), length);
        m_size += length;
    }

    std::array<char, kFilmRecordSize> m_bytes;
    size_t m_size = 0;
};

// The catalogue's films as the hashes of their stored bytes, sorted, each with its row: one pass
// over the rows, then a search per film planned.
class CatalogueFilms {
public:
    explicit CatalogueFilms(const TCatalogueRows& rows)
        : m_rows(rows)
    {
        m_hashes.reserve(size_t(rows.Count()));
        for (int row = 0; row < rows.Count(); ++row)
            m_hashes.emplace_back(PackedFilm(rows.Texts(row)).Hash(), row);
        std::sort(m_hashes.begin(), m_hashes.end());
    }

    bool Holds(const TFilmRecord& film) const
    {
        const PackedFilm packed(film);
        const std::size_t hash = packed.Hash();
        auto it = std::lower_bound(m_hashes.begin(), m_hashes.end(), std::make_pair(hash, 0));
        for (; it != m_hashes.end() && it->first == hash; ++it) {
            if (PackedFilm(m_rows.Texts(it->second)) == packed)
                return true;
        }
        return false;
    }

private:
    const TCatalogueRows& m_rows;
    std::vector<std::pair<std::size_t, int>> m_hashes;
};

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

QString UnguardedCell(const QString& cell)
{
    qsizetype first = 0;
    while (first < cell.size() && cell.at(first) == QLatin1Char('\''))
        ++first;
    if (first == 0 || first == cell.size() || !IsFormulaStart(cell.at(first)))
        return cell;
    return cell.mid(1);
}

TImportPlan PlanImport(const QList<QStringList>& rows, const TImportOptions& options, const TCatalogueRows& catalogue)
{
    TImportPlan plan;
    const CatalogueFilms existing(catalogue);
    QSet<char32_t> listed;
    plan.Films.reserve(size_t(rows.size()));
    plan.FilmRows.reserve(rows.size());
    const qsizetype columns = options.Mapping.size();
    std::array<const TFilmField*, kColumnCount> fieldOf{};
    for (const TFilmField& field : kFilmFields)
        fieldOf[size_t(field.Shown)] = &field;
    for (qsizetype index = options.FirstRowIsHeader ? 1 : 0; index < rows.size(); ++index) {
        const int rowNumber = int(index) + 1;
        const QStringList& cells = rows[index];
        TFilmRecord film;
        RowFindings found;
        for (qsizetype column = 0; column < columns && column < cells.size(); ++column) {
            const int field = options.Mapping[column];
            if (field < 0 || field >= kColumnCount)
                continue;
            const QString cell = UnguardedCell(cells[column]);
            const TFilmField* stored = fieldOf[size_t(field)];
            if (stored->IsMedia()) {
                const auto [media, lost] = MediaOfCell(cell);
                film.Media = media;
                found.CutFields += lost ? 1 : 0;
            } else {
                film.*stored->Text = StoredText(cell, stored->Capacity, found);
            }
        }

        if (IsDeletedRecord(film)) {
            ++plan.EmptyTitles;
            plan.EmptyTitleRows.append(rowNumber);
            continue;
        }
        const bool skipped = found.Unstorable > 0 && options.Unstorable == UnstorableChoice::SkipFilm;
        if (!skipped && existing.Holds(film)) {
            ++plan.Existing;
            plan.ExistingRows.append(rowNumber);
            if (!options.AddExisting)
                continue;
        }
        if (found.Unstorable > 0) {
            plan.UnstorableCharacters += found.Unstorable;
            plan.UnstorableRows.append(rowNumber);
            for (qsizetype i = 0; i < found.UnstorableMet.size(); ++i) {
                const QChar unit = found.UnstorableMet.at(i);
                const bool pair = unit.isHighSurrogate() && i + 1 < found.UnstorableMet.size()
                               && found.UnstorableMet.at(i + 1).isLowSurrogate();
                const char32_t character = pair ? QChar::surrogateToUcs4(unit, found.UnstorableMet.at(i + 1)) : unit.unicode();
                if (!listed.contains(character)) {
                    listed.insert(character);
                    plan.UnstorableList.append(found.UnstorableMet.mid(i, pair ? 2 : 1));
                }
                i += pair ? 1 : 0;
            }
        }
        if (skipped) {
            ++plan.SkippedForCharacters;
            continue;
        }
        if (found.CutFields > 0) {
            plan.CutFields += found.CutFields;
            plan.CutRows.append(rowNumber);
        }
        plan.Films.push_back(std::move(film));
        plan.FilmRows.append(rowNumber);
    }
    return plan;
}

TImportPlan PlanCatalogueImport(const TCatalogueRows& other, const TCatalogueRows& catalogue, bool addExisting)
{
    TImportPlan plan;
    const CatalogueFilms existing(catalogue);
    plan.Films.reserve(size_t(other.Count()));
    for (int row = 0; row < other.Count(); ++row) {
        const TRowTexts texts = other.Texts(row);
        TFilmRow cells;
        for (int column = 0; column < kColumnCount; ++column)
            cells[size_t(column)] = QByteArray(texts[size_t(column)].data(), qsizetype(texts[size_t(column)].size()));
        TFilmRecord film = RowToRecord(cells);
        if (existing.Holds(film)) {
            ++plan.Existing;
            plan.ExistingRows.append(row + 1);
            if (!addExisting)
                continue;
        }
        plan.Films.push_back(std::move(film));
        plan.FilmRows.append(row + 1);
    }
    return plan;
}

} // namespace kadrix
