#pragma once
// The quick filter: the films whose seventeen texts, taken together, hold every word typed.
// Letter case is ignored for Cyrillic and Latin, and "ё" matches "е" (and the reverse).
#include "store/catalogue_rows.h"

#include <QByteArray>
#include <QString>
#include <array>
#include <string_view>
#include <vector>

namespace kadrix {

class TFilmFilter {
public:
    TFilmFilter() = default;
    // The words of `text`, separated by spaces; an empty text (or one of spaces only) matches
    // every film.
    explicit TFilmFilter(const QString& text);

    bool IsEmpty() const { return m_words.empty(); }
    // The words as they are searched for: Windows-1251, lower case, with "ё" as "е".
    std::vector<QByteArray> Words() const;

    // True when every word occurs within one of the row's seventeen texts.
    bool Matches(const TCatalogueRows& rows, int row) const;
    // For each row, in row order: 1 when it matches, else 0. Reading the rows in the order they
    // lie in memory keeps this fast for large catalogues whatever order they are shown in.
    std::vector<char> MatchEachRow(const TCatalogueRows& rows) const;

private:
    struct Word {
        QByteArray Folded;
        std::array<bool, 256> StartsWith{};   // the bytes whose folded form is the word's first
    };
    // True when the word occurs in the text, compared folded.
    static bool Occurs(const Word& word, std::string_view text);

    std::vector<Word> m_words;
};

} // namespace kadrix
