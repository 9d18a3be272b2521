// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The quick filter: the films whose seventeen texts, taken together, hold every word typed.
// Letter case is ignored for Cyrillic and Latin, and "ё" matches "е" (and the reverse).
//
// Words are separated by spaces; text in double quotes is one word, spaces and all ("" inside
// quotes is one quote). An ordinary word matches when it occurs within any of the texts.
// A word "key:text" looks in one field only; the key is a column's caption with its spaces
// written as "_" (качество_звука) or a caption's first word that no other caption starts with
// (жанр, год, страна, режиссер, актеры, формат is the caption "Формат" itself); see
// ColumnOfSearchKey. Then:
//   жанр:драма              "драма" occurs in the genre as whole words (not in "мелодрама");
//   год:198*                a word of the year starts with "198";
//   жанр:"научная фантастика"  quoted text may hold spaces;
//   жанр:=драма             the field's value is "драма" (spaces around it ignored); in a field
//                           that lists values (genre, country, director, actors: "драма, комедия")
//                           one of the listed values is; год:=198* a value starts with "198";
//   жанр:=                  the field holds no value.
// A word whose key names no column is an ordinary word, colon and all.
#include "store/rows/catalogue_rows.h"

#include <QByteArray>
#include <QString>
#include <array>
#include <string_view>
#include <vector>

namespace kadrix {

// A text looked for as the quick filter looks for a word: letter case ignored for Cyrillic and
// Latin, and "ё" the same as "е". The replace in the shown films finds its text this way too.
class TFoldedText {
public:
    TFoldedText() = default;
    // `bytes` in Windows-1251, as typed.
    explicit TFoldedText(const QByteArray& bytes);

    // The text as it is compared: lower case, with "ё" as "е".
    const QByteArray& Folded() const { return m_folded; }
    bool IsEmpty() const { return m_folded.isEmpty(); }
    // Where the text first occurs in `text` at or after byte `from`; npos when it does not.
    // An empty text occurs nowhere.
    size_t FindIn(std::string_view text, size_t from = 0) const;
    // True when the bytes of `text` from `at` on begin with the text, compared folded.
    bool StartsAt(std::string_view text, size_t at) const;
    // True when `text` is the text, compared folded.
    bool IsWholeOf(std::string_view text) const
    {
        return text.size() == size_t(m_folded.size()) && StartsAt(text, 0);
    }
    // True when the byte's folded form is the text's first byte.
    bool MayStartWith(char byte) const { return m_startsWith[static_cast<unsigned char>(byte)]; }

private:
    QByteArray m_folded;
    std::array<bool, 256> m_startsWith{};   // the bytes whose folded form is the text's first
};

class TFilmFilter {
public:
    TFilmFilter() = default;
    // The words of `text`; an empty text (or one of spaces only) matches every film.
    explicit TFilmFilter(const QString& text);

    bool IsEmpty() const { return m_words.empty(); }
    // The words' texts as they are searched for: Windows-1251, lower case, with "ё" as "е";
    // without the key, "=" and "*" of a field word.
    std::vector<QByteArray> Words() const;

    // True when every word occurs within one of the row's seventeen texts.
    bool Matches(const TCatalogueRows& rows, int row) const;
    // For each row, in row order: 1 when it matches, else 0. Reading the rows in the order they
    // lie in memory keeps this fast for large catalogues whatever order they are shown in.
    std::vector<char> MatchEachRow(const TCatalogueRows& rows) const;

private:
    struct Word {
        TFoldedText Text;
        int Column = -1;                      // the one column a field word looks in, else -1
        bool WholeValue = false;              // "key:=text": compared with the field's values
        bool Prefix = false;                  // "text*": the text may go on after the word
    };
    // True when the word occurs in the text, compared folded.
    static bool Occurs(const Word& word, std::string_view text);
    // True when a field word matches its field's text.
    static bool FieldMatches(const Word& word, std::string_view text);

    std::vector<Word> m_words;
};

} // namespace kadrix
