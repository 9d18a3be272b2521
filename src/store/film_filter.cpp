#include "store/film_filter.h"

#include "store/cp1251.h"

#include <array>
#include <string_view>

namespace kadrix {

namespace {

// Ends each folded text, so no word matches across two fields. Words never hold it: it is
// removed from the typed text.
constexpr char kFieldEnd = '\0';

constexpr unsigned char kSmallYo = 0xB8;   // "ё"
constexpr unsigned char kSmallYe = 0xE5;   // "е"

const std::array<char, 256>& FoldTable()
{
    static const std::array<char, 256> table = [] {
        std::array<char, 256> folded{};
        for (int byte = 0; byte < 256; ++byte) {
            const char lower = Cp1251ToLower(char(byte));
            folded[size_t(byte)] = static_cast<unsigned char>(lower) == kSmallYo ? char(kSmallYe) : lower;
        }
        return folded;
    }();
    return table;
}

} // namespace

char FoldForFilter(char byte)
{
    return FoldTable()[static_cast<unsigned char>(byte)];
}

TFilmFilter::TFilmFilter(const QString& text)
{
    const QByteArray bytes = QStringToCp1251(text);
    QByteArray word;
    for (qsizetype i = 0; i <= bytes.size(); ++i) {
        const char byte = i < bytes.size() ? bytes.at(i) : ' ';
        if (byte == ' ') {
            if (!word.isEmpty())
                m_words.push_back(word);
            word.clear();
        } else if (byte != kFieldEnd) {
            word.append(FoldForFilter(byte));
        }
    }
}

bool TFilmFilter::Matches(const TCatalogueRows& rows, int row) const
{
    if (IsEmpty())
        return true;
    std::string folded;
    FoldRow(rows, row, folded);
    return MatchesFolded(folded);
}

std::vector<int> TFilmFilter::Apply(const TCatalogueRows& rows, const std::vector<int>& order) const
{
    if (IsEmpty())
        return order;
    std::vector<int> matching;
    std::string folded;
    for (const int row : order) {
        FoldRow(rows, row, folded);
        if (MatchesFolded(folded))
            matching.push_back(row);
    }
    return matching;
}

bool TFilmFilter::MatchesFolded(const std::string& foldedTexts) const
{
    const std::string_view haystack(foldedTexts);
    for (const QByteArray& word : m_words) {
        if (haystack.find(std::string_view(word.constData(), size_t(word.size()))) == std::string_view::npos)
            return false;
    }
    return true;
}

void TFilmFilter::FoldRow(const TCatalogueRows& rows, int row, std::string& out)
{
    const std::array<char, 256>& table = FoldTable();
    out.clear();
    for (int column = 0; column < kColumnCount; ++column) {
        const std::string_view text = rows.Text(row, column);
        for (const char byte : text)
            out.push_back(table[static_cast<unsigned char>(byte)]);
        out.push_back(kFieldEnd);
    }
}

} // namespace kadrix
