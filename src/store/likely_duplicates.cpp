// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/likely_duplicates.h"

#include "store/cp1251.h"
#include "store/field_values.h"

#include <QByteArray>
#include <algorithm>
#include <cstdint>
#include <numeric>
#include <string>
#include <string_view>

namespace kadrix {

namespace {

constexpr std::uint64_t kFnvStart = 14695981039346656037ull;
constexpr std::uint64_t kFnvPrime = 1099511628211ull;

// The leading words a title is compared without, folded.
const std::vector<QByteArray>& Articles()
{
    static const std::vector<QByteArray> articles = [] {
        std::vector<QByteArray> made;
        for (const char* word : {"the", "a", "an", "le", "la", "les", "l", "un", "une", "der", "die", "das", "ein",
                                 "eine", "el", "los", "las", "il", "lo", "gli"})
            made.push_back(word);
        return made;
    }();
    return articles;
}

// Writes the compared form of a title to `key`: its letters and digits folded, without its first
// word when that is an article followed by more. Empty when the title has no letter or digit.
void TitleKey(std::string_view title, std::string& key)
{
    key.clear();
    const std::array<char, 256>& fold = Cp1251FoldTable();
    const std::array<bool, 256>& wordBytes = Cp1251WordBytes();
    const auto isWord = [&](char byte) { return wordBytes[static_cast<unsigned char>(byte)]; };
    size_t at = 0;
    while (at < title.size() && !isWord(title[at]))
        ++at;
    size_t end = at;
    while (end < title.size() && isWord(title[end]))
        ++end;
    size_t rest = end;
    while (rest < title.size() && !isWord(title[rest]))
        ++rest;
    if (end - at <= 4 && rest < title.size()) {
        char first[4];
        for (size_t i = at; i < end; ++i)
            first[i - at] = fold[static_cast<unsigned char>(title[i])];
        const std::string_view word(first, end - at);
        for (const QByteArray& article : Articles()) {
            if (std::string_view(article.constData(), size_t(article.size())) == word) {
                at = rest;
                break;
            }
        }
    }
    for (; at < title.size(); ++at) {
        if (isWord(title[at]))
            key.push_back(fold[static_cast<unsigned char>(title[at])]);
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

} // namespace

std::vector<TDuplicateGroup> FindLikelyDuplicates(const TShownRows& shown)
{
    const TCatalogueRows& rows = shown.Rows;
    const int films = int(shown.Order.size());
    std::vector<int> place(size_t(rows.Count()), -1);
    for (int at = 0; at < films; ++at)
        place[size_t(shown.Order[size_t(at)])] = at;

    // Every shown film's keys, read column by column in the order the rows lie in memory.
    std::vector<Keyed> keyed;
    keyed.reserve(size_t(films) * 2);
    std::vector<std::uint64_t> years(size_t(films), 0);
    rows.ForEachText(ColYear, [&](int row, std::int64_t, std::string_view text) {
        const int at = place[size_t(row)];
        const std::string_view year = TrimFieldSpaces(text);
        if (at < 0 || year.empty())
            return;
        std::uint64_t hash = kFnvStart;
        for (const char byte : year)
            hash = (hash ^ static_cast<unsigned char>(Cp1251Fold(byte))) * kFnvPrime;
        years[size_t(at)] = hash | 1;   // never 0, which stands for no year
    });
    std::string key;
    for (const Column column : {ColTitle, ColOrigTitle}) {
        const std::uint64_t seed = column == ColTitle ? kFnvStart : kFnvStart ^ 0x9E3779B97F4A7C15ull;
        rows.ForEachText(column, [&](int row, std::int64_t, std::string_view text) {
            const int at = place[size_t(row)];
            if (at < 0)
                return;
            TitleKey(text, key);
            if (!key.empty())
                keyed.push_back({Hash(key, seed), years[size_t(at)], at});
        });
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
