#pragma once
// The quick filter: the films whose seventeen texts, taken together, hold every word typed.
// Letter case is ignored for Cyrillic and Latin, and "ё" matches "е" (and the reverse).
#include "store/catalogue_rows.h"

#include <QByteArray>
#include <QString>
#include <string>
#include <vector>

namespace kadrix {

class TFilmFilter {
public:
    TFilmFilter() = default;
    // The words of `text`, separated by spaces; an empty text (or one of spaces only) matches
    // every film.
    explicit TFilmFilter(const QString& text);

    bool IsEmpty() const { return m_words.empty(); }
    // The words as they are searched for: Windows-1251, folded (see FoldForFilter).
    const std::vector<QByteArray>& Words() const { return m_words; }

    // True when every word occurs in one of the row's seventeen texts.
    bool Matches(const TCatalogueRows& rows, int row) const;
    // The rows of `order` that match, in the same order.
    std::vector<int> Apply(const TCatalogueRows& rows, const std::vector<int>& order) const;

private:
    bool MatchesFolded(const std::string& foldedTexts) const;
    // The row's texts folded into `out`, each followed by a byte no word holds.
    static void FoldRow(const TCatalogueRows& rows, int row, std::string& out);

    std::vector<QByteArray> m_words;
};

// The byte a Windows-1251 byte is compared as: lower case, with "ё" as "е".
char FoldForFilter(char byte);

} // namespace kadrix
