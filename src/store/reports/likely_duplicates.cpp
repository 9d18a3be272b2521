// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/reports/likely_duplicates.h"

#include "store/record/cp1251.h"
#include "store/reports/field_values.h"

#include <QByteArray>
#include <algorithm>
#include <array>
#include <cstdint>
#include <numeric>
#include <string>
#include <string_view>

namespace kadrix {

namespace {

constexpr std::uint64_t kFnvStart = 14695981039346656037ull;
constexpr std::uint64_t kFnvPrime = 1099511628211ull;

// The articles a title is compared without, folded: in front ("The Matrix") and after a final
// comma, as catalogues sort them ("Matrix, The").
const std::vector<QByteArray>& Articles()
{
    static const std::vector<QByteArray> articles = [] {
        std::vector<QByteArray> made;
        for (const char* word : {"the", "a", "an", "le", "la", "les", "l", "un", "une", "der", "die", "das", "ein",
                                 "eine", "el", "los", "las", "il", "lo", "gli", "una", "uno", "het", "een"})
            made.push_back(word);
        return made;
    }();
    return articles;
}

// A word of a title: a run of letters and digits, from `Begin` up to `End`.
struct Word {
    size_t Begin;
    size_t End;
};

bool IsArticle(std::string_view title, const Word& word)
{
    if (word.End - word.Begin > 4)
        return false;
    char folded[4];
    for (size_t i = word.Begin; i < word.End; ++i)
        folded[i - word.Begin] = Cp1251Fold(title[i]);
    const std::string_view text(folded, word.End - word.Begin);
    return std::any_of(Articles().begin(), Articles().end(), [&](const QByteArray& article) {
        return std::string_view(article.constData(), size_t(article.size())) == text;
    });
}

// Writes the compared form of a title to `key`: its words folded, one space between them, a
// space also where letters and digits meet ("Брат2" is "брат 2"), so punctuation separates words
// as a space does ("Кин-дза-дза!" is "кин дза дза") but never joins them ("1+1" is not "11").
// Without an article in front of more words, or after a final comma behind more. Empty when
// the title has no letter or digit. `words` is working space.
void TitleKey(std::string_view title, std::string& key, std::vector<Word>& words)
{
    key.clear();
    words.clear();
    const std::array<bool, 256>& wordBytes = Cp1251WordBytes();
    const auto isWord = [&](size_t at) { return wordBytes[static_cast<unsigned char>(title[at])]; };
    for (size_t at = 0; at < title.size();) {
        if (!isWord(at)) {
            ++at;
            continue;
        }
        const size_t begin = at;
        while (at < title.size() && isWord(at))
            ++at;
        words.push_back({begin, at});
    }
    size_t first = 0;
    size_t last = words.size();
    if (last - first > 1 && IsArticle(title, words[first]))
        ++first;
    if (last - first > 1 && IsArticle(title, words[last - 1])) {
        const std::string_view gap = title.substr(words[last - 2].End, words[last - 1].Begin - words[last - 2].End);
        if (gap.find(',') != std::string_view::npos && title.find(',', words[last - 1].End) == std::string_view::npos)
            --last;
    }
    const std::array<char, 256>& fold = Cp1251FoldTable();
    const auto isDigit = [](char byte) { return byte >= '0' && byte <= '9'; };
    for (size_t w = first; w < last; ++w) {
        if (!key.empty())
            key.push_back(' ');
        for (size_t at = words[w].Begin; at < words[w].End; ++at) {
            if (at > words[w].Begin && isDigit(title[at]) != isDigit(title[at - 1]))
                key.push_back(' ');
            key.push_back(fold[static_cast<unsigned char>(title[at])]);
        }
    }
}

std::uint64_t Hash(std::string_view bytes, std::uint64_t hash = kFnvStart)
{
    for (const char byte : bytes)
        hash = (hash ^ static_cast<unsigned char>(byte)) * kFnvPrime;
    return hash;
}

// One film under one of its titles: the title's key hash (the Russian and original titles hashed
// apart), its year's hash (0 for none) and its place in the table.
struct Keyed {
    std::uint64_t Title;
    std::uint64_t Year;
    int Place;
};

// Groups of places; a group holds at most one year, and a union that would bring two together is
// refused.
class YearGroups {
public:
    explicit YearGroups(std::vector<std::uint64_t> years) : m_parent(years.size()), m_year(std::move(years))
    {
        std::iota(m_parent.begin(), m_parent.end(), 0);
    }

    int Root(int place)
    {
        while (m_parent[size_t(place)] != place) {
            m_parent[size_t(place)] = m_parent[size_t(m_parent[size_t(place)])];
            place = m_parent[size_t(place)];
        }
        return place;
    }

    // Joins the groups of a and b unless they hold two different years; false when refused.
    bool Join(int a, int b)
    {
        a = Root(a);
        b = Root(b);
        if (a == b)
            return true;
        const std::uint64_t yearA = m_year[size_t(a)];
        const std::uint64_t yearB = m_year[size_t(b)];
        if (yearA != 0 && yearB != 0 && yearA != yearB)
            return false;
        if (b < a)
            std::swap(a, b);
        m_parent[size_t(b)] = a;   // the earlier place is the root
        if (yearA == 0)
            m_year[size_t(a)] = yearB;
        return true;
    }

private:
    std::vector<int> m_parent;
    std::vector<std::uint64_t> m_year;
};

// How many films are read between two reports of the progress.
constexpr std::int64_t kStepFilms = 65536;

// Reports the films read, three passes over them; once the progress said stop, it stays stopped.
class FindSteps {
public:
    FindSteps(const TProgress& progress, std::int64_t films) : m_progress(progress), m_total(3 * films) {}
    // One more film read; false once stopped.
    bool Step()
    {
        if (m_progress && !m_stopped && m_done % kStepFilms == 0)
            m_stopped = !m_progress(m_done, m_total);
        ++m_done;
        return !m_stopped;
    }
    // The pass over a column done (its films not shown count too).
    bool EndPass(int pass)
    {
        m_done = std::int64_t(pass + 1) * (m_total / 3);
        if (m_progress && !m_stopped)
            m_stopped = !m_progress(m_done, m_total);
        return !m_stopped;
    }

private:
    const TProgress& m_progress;
    std::int64_t m_total;
    std::int64_t m_done = 0;
    bool m_stopped = false;
};

} // namespace

std::vector<TDuplicateGroup> FindLikelyDuplicates(const TShownRows& shown)
{
    return *FindLikelyDuplicates(shown, {});
}

std::optional<std::vector<TDuplicateGroup>> FindLikelyDuplicates(const TShownRows& shown, const TProgress& progress)
{
    const TCatalogueRows& rows = shown.Rows;
    const int films = int(shown.Order.size());
    FindSteps steps(progress, films);
    std::vector<int> place(size_t(rows.Count()), -1);
    for (int at = 0; at < films; ++at)
        place[size_t(shown.Order[size_t(at)])] = at;

    // Every shown film's keys, read column by column in the order the rows lie in memory.
    std::vector<Keyed> keyed;
    keyed.reserve(size_t(films) * 2);
    std::vector<std::uint64_t> years(size_t(films), 0);
    rows.ForEachText(ColYear, [&](int row, std::int64_t, std::string_view text) {
        const int at = place[size_t(row)];
        if (at < 0 || !steps.Step())
            return;
        const std::string_view year = TrimFieldSpaces(text);
        if (year.empty())
            return;
        std::uint64_t hash = kFnvStart;
        for (const char byte : year)
            hash = (hash ^ static_cast<unsigned char>(Cp1251Fold(byte))) * kFnvPrime;
        years[size_t(at)] = hash | 1;   // never 0, which stands for no year
    });
    if (!steps.EndPass(0))
        return std::nullopt;
    std::string key;
    std::vector<Word> words;
    int pass = 0;
    for (const Column column : {ColTitle, ColOrigTitle}) {
        const std::uint64_t seed = column == ColTitle ? kFnvStart : kFnvStart ^ 0x9E3779B97F4A7C15ull;
        rows.ForEachText(column, [&](int row, std::int64_t, std::string_view text) {
            const int at = place[size_t(row)];
            if (at < 0 || !steps.Step())
                return;
            TitleKey(text, key, words);
            if (!key.empty())
                keyed.push_back({Hash(key, seed), years[size_t(at)], at});
        });
        if (!steps.EndPass(++pass))
            return std::nullopt;
    }

    // Films of one title and one year join first. Then each film without a year, in shown
    // order, tries the films it matches in shown order: the first of each year, and the first
    // of its title without a year.
    std::sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
        if (a.Title != b.Title)
            return a.Title < b.Title;
        return a.Place < b.Place;
    });
    YearGroups groups(years);
    std::vector<std::pair<int, int>> tries;   // a film without a year, and a film it matches
    std::vector<const Keyed*> firstOfYear;
    for (size_t start = 0; start < keyed.size();) {
        size_t end = start + 1;
        while (end < keyed.size() && keyed[end].Title == keyed[start].Title)
            ++end;
        if (end - start > 1) {
            firstOfYear.clear();
            const Keyed* firstWithoutYear = nullptr;
            for (size_t i = start; i < end; ++i) {
                const Keyed& film = keyed[i];
                if (film.Year == 0) {
                    if (firstWithoutYear)
                        tries.emplace_back(film.Place, firstWithoutYear->Place);
                    else
                        firstWithoutYear = &film;
                    continue;
                }
                auto first = std::find_if(firstOfYear.begin(), firstOfYear.end(),
                                          [&](const Keyed* other) { return other->Year == film.Year; });
                if (first == firstOfYear.end())
                    firstOfYear.push_back(&film);
                else
                    groups.Join((*first)->Place, film.Place);
            }
            for (size_t i = start; i < end; ++i) {
                if (keyed[i].Year != 0)
                    continue;
                for (const Keyed* other : firstOfYear)
                    tries.emplace_back(keyed[i].Place, other->Place);
            }
        }
        start = end;
    }
    std::sort(tries.begin(), tries.end());
    for (const auto& pair : tries)
        groups.Join(pair.first, pair.second);

    // The groups of two or more, in the order of their first places (the roots).
    std::vector<int> groupOf(size_t(films), -1);
    std::vector<int> size(size_t(films), 0);
    for (int at = 0; at < films; ++at)
        ++size[size_t(groups.Root(at))];
    std::vector<TDuplicateGroup> found;
    for (int at = 0; at < films; ++at) {
        const int root = groups.Root(at);
        if (size[size_t(root)] < 2)
            continue;
        if (groupOf[size_t(root)] < 0) {
            groupOf[size_t(root)] = int(found.size());
            found.emplace_back();
        }
        found[size_t(groupOf[size_t(root)])].Rows.push_back(shown.Order[size_t(at)]);
    }
    for (TDuplicateGroup& group : found) {
        const TRowTexts first = rows.Texts(group.Rows.front());
        for (size_t i = 1; i < group.Rows.size(); ++i) {
            const TRowTexts other = rows.Texts(group.Rows[i]);
            for (int column = 0; column < kColumnCount; ++column) {
                if (other[size_t(column)] != first[size_t(column)])
                    group.DifferingColumns.set(size_t(column));
            }
        }
    }
    return found;
}

} // namespace kadrix
