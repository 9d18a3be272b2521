// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/reports/film_filter.h"

#include "store/record/cp1251.h"
#include "store/reports/field_values.h"

namespace kadrix {

namespace {

// One word as typed: its text without quotes, where its first unquoted colon is, and whether
// its last byte was typed unquoted (so a closing "*" is the prefix mark, not text).
struct TypedWord {
    QByteArray Text;
    // Stays -1 when the word has no unquoted colon; a colon at index 0 (":драма") is recorded, but
    // the constructor needs Colon > 0, so such a word stays ordinary.
    qsizetype Colon = -1;
    bool EndsUnquoted = false;
};

// Splits the text at spaces outside double quotes; "" inside quotes stands for one quote.
std::vector<TypedWord> SplitWords(const QByteArray& text)
{
    std::vector<TypedWord> words;
    TypedWord word;
    // Set by an opening quote or any unquoted non-space byte, so `""` starts a word; finish still
    // drops it because its Text is empty.
    bool started = false;
    bool quoted = false;
    // Resets every field, Colon included, so the next word's colon index counts from that word's
    // own start.
    const auto finish = [&] {
        if (started && !word.Text.isEmpty())
            words.push_back(word);
        word = TypedWord();
        started = false;
    };
    for (qsizetype at = 0; at < text.size(); ++at) {
        const char byte = text[at];
        if (quoted) {
            if (byte != '"') {
                word.Text.append(byte);
                // A quoted byte clears EndsUnquoted, so in `год:"198*"` the star stays literal
                // text rather than a prefix mark.
                word.EndsUnquoted = false;
            } else if (at + 1 < text.size() && text[at + 1] == '"') {
                word.Text.append('"');
                word.EndsUnquoted = false;
                // Skips the second quote of the pair: `"a""b"` gives the text a"b.
                ++at;
            } else {
                // A closing quote does not end the word: `ab"c d"e` is the one word "abc de".
                quoted = false;
            }
        } else if (byte == ' ') {
            finish();
        } else if (byte == '"') {
            quoted = true;
            started = true;
        } else {
            if (byte == ':' && word.Colon < 0)
                word.Colon = word.Text.size();
            word.Text.append(byte);
            word.EndsUnquoted = true;
            started = true;
        }
    }
    // A word still open at the end is kept, even one whose closing quote was never typed.
    finish();
    return words;
}

// One byte in gives one byte out, so offsets in the folded text are offsets in the source too.
QByteArray Folded(const QByteArray& bytes)
{
    QByteArray folded;
    folded.reserve(bytes.size());
    for (const char byte : bytes)
        folded.append(Cp1251Fold(byte));
    return folded;
}

// True when the text's bytes from `at` on begin with the folded bytes `folded`.
bool StartsFolded(std::string_view text, size_t at, const QByteArray& folded)
{
    // The length check comes first so the byte loop stays inside `text`; an empty `folded` starts
    // anywhere.
    if (text.size() - at < size_t(folded.size()))
        return false;
    for (qsizetype i = 0; i < folded.size(); ++i) {
        if (Cp1251Fold(text[at + size_t(i)]) != folded[i])
            return false;
    }
    return true;
}

} // namespace

// Entry b of m_startsWith is true when b folds to the folded first byte, so every case form of
// that letter is accepted; an empty text leaves the table all false, and MayStartWith then rejects
// every byte.
TFoldedText::TFoldedText(const QByteArray& bytes)
    : m_folded(kadrix::Folded(bytes))
{
    if (!m_folded.isEmpty()) {
        for (int byte = 0; byte < 256; ++byte)
            m_startsWith[size_t(byte)] = Cp1251Fold(char(byte)) == m_folded.front();
    }
}

bool TFoldedText::StartsAt(std::string_view text, size_t at) const
{
    return StartsFolded(text, at, m_folded);
}

// Looks for the text's first letter byte by byte, and compares the rest only where it is found.
size_t TFoldedText::FindIn(std::string_view text, size_t from) const
{
    const size_t length = size_t(m_folded.size());
    // An empty text, a start past the end, or fewer bytes left than the text holds give npos
    // before any scan.
    if (length == 0 || from > text.size() || text.size() - from < length)
        return std::string_view::npos;
    const std::array<char, 256>& fold = Cp1251FoldTable();
    const char* const rest = m_folded.constData() + 1;
    // The last start at which the whole text still fits: a 10-byte text and a 3-byte word give
    // offset 7.
    const char* const last = text.data() + (text.size() - length);
    for (const char* at = text.data() + from; at <= last; ++at) {
        if (!m_startsWith[static_cast<unsigned char>(*at)])
            continue;
        size_t i = 1;
        // rest[i - 1] is the folded byte i of the text, because rest begins one past the first
        // byte, which m_startsWith already checked.
        while (i < length && fold[static_cast<unsigned char>(at[i])] == rest[i - 1])
            ++i;
        if (i == length)
            return size_t(at - text.data());
    }
    return std::string_view::npos;
}

TFilmFilter::TFilmFilter(const QString& text)
{
    for (const TypedWord& typed : SplitWords(QStringToCp1251(text))) {
        Word word;
        QByteArray searched = typed.Text;
        // Colon > 0 requires a non-empty key, so ":x" is searched as an ordinary word.
        if (typed.Colon > 0) {
            // The key is folded before the lookup, so "Жанр:" and "жанр:" name the same column.
            const QByteArray key = Folded(typed.Text.left(typed.Colon));
            const int column = ColumnOfSearchKey(std::string_view(key.constData(), size_t(key.size())));
            QByteArray rest = typed.Text.mid(typed.Colon + 1);
            const bool whole = rest.startsWith('=');
            if (whole)
                rest.remove(0, 1);
            // Only an unquoted trailing "*" marks a prefix: `год:198*` leaves rest "198" with
            // prefix true.
            const bool prefix = typed.EndsUnquoted && rest.endsWith('*');
            if (prefix)
                rest.chop(1);
            // "жанр:" with nothing after it stays the ordinary word "жанр:", searched in every
            // column; "жанр:=" becomes a field word for an empty value.
            if (column >= 0 && (whole || !rest.isEmpty())) {
                word.Column = column;
                word.WholeValue = whole;
                word.Prefix = prefix;
                const std::string_view trimmed = TrimFieldSpaces(std::string_view(rest.constData(), size_t(rest.size())));
                // Only a whole-value text is trimmed; a contains word keeps its spaces, so `жанр:"
                // драма"` needs the space in the field.
                searched = whole ? QByteArray(trimmed.data(), qsizetype(trimmed.size())) : rest;
            }
        }
        word.Text = TFoldedText(searched);
        m_words.push_back(word);
    }
}

// Ordinary words keep any key and colon they were typed with.
std::vector<QByteArray> TFilmFilter::Words() const
{
    std::vector<QByteArray> words;
    for (const Word& word : m_words)
        words.push_back(word.Text.Folded());
    return words;
}

bool TFilmFilter::Matches(const TCatalogueRows& rows, int row) const
{
    // Words are all required; a field word looks in its column only, while ordinary words may each
    // be found in a different column.
    for (const Word& word : m_words) {
        if (word.Column >= 0) {
            if (!FieldMatches(word, rows.Text(row, word.Column)))
                return false;
            continue;
        }
        int column = 0;
        // Stops at the first column holding the word; reaching kColumnCount means it is nowhere in
        // the row.
        while (column < kColumnCount && !Occurs(word, rows.Text(row, column)))
            ++column;
        if (column == kColumnCount)
            return false;
    }
    return true;
}

std::vector<char> TFilmFilter::MatchEachRow(const TCatalogueRows& rows) const
{
    // Every row starts as a match, so an empty filter returns all ones without reading any text.
    std::vector<char> matches(size_t(rows.Count()), 1);
    if (IsEmpty())
        return matches;
    for (int row = 0; row < rows.Count(); ++row)
        matches[size_t(row)] = Matches(rows, row) ? 1 : 0;
    return matches;
}

bool TFilmFilter::Occurs(const Word& word, std::string_view text)
{
    // A plain occurrence with no word boundaries, unlike a field word.
    return word.Text.FindIn(text) != std::string_view::npos;
}

// A whole-value word compares the field's values; any other looks for an occurrence that starts
// and ends at word boundaries (a boundary being wherever a letter or digit does not continue the
// word's own first or last letter or digit).
bool TFilmFilter::FieldMatches(const Word& word, std::string_view text)
{
    if (word.WholeValue) {
        bool found = false;
        bool anyValue = false;
        ForEachFieldValue(word.Column, text, [&](std::string_view value) {
            anyValue = true;
            // Without a prefix the value must have exactly the text's length, so StartsAt tests
            // equality; with one, any value starting with the text counts: `год:=198*` matches
            // "1985".
            if (!found && !word.Text.IsEmpty() && (word.Prefix || value.size() == size_t(word.Text.Folded().size())))
                found = word.Text.StartsAt(value, 0);
        });
        if (word.Text.IsEmpty())
            return word.Prefix ? anyValue : !anyValue;
        return found;
    }
    const size_t length = size_t(word.Text.Folded().size());
    if (text.size() < length)
        return false;
    // Boundaries are checked only on a side where the word itself has a letter or digit. "драма"
    // at offset 4 of "мелодрама" follows "о", a word byte, so it is skipped.
    const bool wordStart = IsCp1251WordByte(word.Text.Folded().front());
    const bool wordEnd = IsCp1251WordByte(word.Text.Folded().back());
    for (size_t at = 0; at + length <= text.size(); ++at) {
        // A table lookup on the first byte rejects most offsets before the full comparison.
        if (!word.Text.MayStartWith(text[at]))
            continue;
        if (wordStart && at > 0 && IsCp1251WordByte(text[at - 1]))
            continue;
        if (!word.Text.StartsAt(text, at))
            continue;
        const size_t end = at + length;
        // A prefix word skips the end check, so "198*" matches "1985".
        if (word.Prefix || !wordEnd || end == text.size() || !IsCp1251WordByte(text[end]))
            return true;
    }
    return false;
}

} // namespace kadrix
