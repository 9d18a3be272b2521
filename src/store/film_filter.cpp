/*
 * Decides whether a catalogue row holds every word of a typed filter, ignoring letter case and
 * treating "ё" as "е". The constructor converts the text to Windows-1251 and splits it at spaces.
 * It then folds each word through one shared byte table and, for each word, records which of the
 * 256 bytes fold to its first letter. Matches needs each word to occur inside at least one of the
 * row's seventeen column texts. MatchEachRow applies this to every row, and Occurs does the
 * byte-level search for both.
 */
#include "store/film_filter.h"

#include "store/cp1251.h"

#include <QList>

namespace kadrix {

namespace {

constexpr unsigned char kSmallYo = 0xB8;   // "ё"
constexpr unsigned char kSmallYe = 0xE5;   // "е"

// The byte each Windows-1251 byte is compared as: lower case, with "ё" as "е".
const std::array<char, 256>& FoldTable()
{
    // Built once, on the first call, by the static local's initialiser; every later call returns
    // the same table.
    static const std::array<char, 256> table = [] {
        std::array<char, 256> folded{};
        for (int byte = 0; byte < 256; ++byte) {
            const char lower = Cp1251ToLower(char(byte));
            // A byte that lowers to ё's byte is stored as е's byte, so ё, Ё, е and Е all compare
            // equal.
            folded[size_t(byte)] = static_cast<unsigned char>(lower) == kSmallYo ? char(kSmallYe) : lower;
        }
        return folded;
    }();
    return table;
}

} // namespace

TFilmFilter::TFilmFilter(const QString& text)
{
    const std::array<char, 256>& fold = FoldTable();
    // Repeated spaces give empty pieces ("a  b" splits into "a", "", "b"), and those are skipped,
    // so no word is ever empty and front() below always has a byte.
    for (const QByteArray& bytes : QStringToCp1251(text).split(' ')) {
        if (bytes.isEmpty())
            continue;
        Word word;
        for (const char byte : bytes)
            word.Folded.append(fold[static_cast<unsigned char>(byte)]);
        // This table lets Occurs test a candidate start with one lookup instead of folding and
        // comparing.
        for (int byte = 0; byte < 256; ++byte)
            word.StartsWith[size_t(byte)] = fold[size_t(byte)] == word.Folded.front();
        m_words.push_back(word);
    }
}

std::vector<QByteArray> TFilmFilter::Words() const
{
    std::vector<QByteArray> words;
    for (const Word& word : m_words)
        words.push_back(word.Folded);
    return words;
}

bool TFilmFilter::Matches(const TCatalogueRows& rows, int row) const
{
    for (const Word& word : m_words) {
        int column = 0;
        // Stops at the first column holding the word; if it runs past the last column, no column
        // held it and the row fails.
        while (column < kColumnCount && !Occurs(word, rows.Text(row, column)))
            ++column;
        if (column == kColumnCount)
            return false;
    }
    return true;
}

std::vector<char> TFilmFilter::MatchEachRow(const TCatalogueRows& rows) const
{
    // Starting every entry at 1 makes an empty filter match all rows without reading any text.
    std::vector<char> matches(size_t(rows.Count()), 1);
    if (IsEmpty())
        return matches;
    for (int row = 0; row < rows.Count(); ++row)
        matches[size_t(row)] = Matches(rows, row) ? 1 : 0;
    return matches;
}

// Looks for the word's first letter byte by byte, and compares the rest only where it is found.
bool TFilmFilter::Occurs(const Word& word, std::string_view text)
{
    const size_t length = size_t(word.Folded.size());
    // This rejects text too short to hold the word, and it also keeps `last` below from pointing
    // before the text's start.
    if (text.size() < length)
        return false;
    const std::array<char, 256>& fold = FoldTable();
    const char* const rest = word.Folded.constData() + 1;
    // This is the last possible start: a 10-byte text and a 3-byte word give starts 0 to 7.
    const char* const last = text.data() + (text.size() - length);
    for (const char* at = text.data(); at <= last; ++at) {
        if (!word.StartsWith[static_cast<unsigned char>(*at)])
            continue;
        size_t i = 1;
        // `rest` begins at the word's second byte, so text byte at[i] pairs with rest[i - 1]. Only
        // the text byte is folded here, because the word was folded already.
        while (i < length && fold[static_cast<unsigned char>(at[i])] == rest[i - 1])
            ++i;
        if (i == length)
            return true;
    }
    return false;
}

} // namespace kadrix
