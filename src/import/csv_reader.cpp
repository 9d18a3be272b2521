// SPDX-License-Identifier: GPL-3.0-or-later
#include "import/csv_reader.h"

#include "import/import_log.h"

#include <unicode/ucnv.h>
#include <unicode/ucsdet.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <initializer_list>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace kadrix {

namespace {

constexpr char16_t kQuote = u'"';
constexpr char16_t kCr = u'\r';
constexpr char16_t kLf = u'\n';

// How much of a list the guess among the single-byte encodings looks at: plenty of words, and
// quick for a list of any size.
constexpr qsizetype kGuessSampleBytes = 64 * 1024;
// How many rows the separator is chosen from.
constexpr int kSeparatorSampleRows = 50;
// The separators DetectSeparator chooses from, in the order preferred when two split the rows
// equally well.
constexpr std::array<char16_t, 3> kSeparatorCandidates = {u';', u'\t', u','};
// How often each candidate separates the fields of one row.
using TSeparatorCounts = std::array<qsizetype, kSeparatorCandidates.size()>;

struct ConverterCloser {
    void operator()(UConverter* converter) const { ucnv_close(converter); }
};
using Converter = std::unique_ptr<UConverter, ConverterCloser>;

struct DetectorCloser {
    void operator()(UCharsetDetector* detector) const { ucsdet_close(detector); }
};

// An ICU converter by name; with `stopAtError` it stops at the first byte it cannot convert,
// otherwise it writes U+FFFD (or the code page's own substitute) in its place.
Converter OpenConverter(const char* name, bool stopAtError)
{
    UErrorCode status = U_ZERO_ERROR;
    Converter converter(ucnv_open(name, &status));
    if (U_FAILURE(status)) {
        qCWarning(lcImport) << "ICU has no converter" << name << u_errorName(status);
        return nullptr;
    }
    if (stopAtError)
        ucnv_setToUCallBack(converter.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    return converter;
}

const char* IcuName(TextEncoding encoding)
{
    switch (encoding) {
    case TextEncoding::Utf8:
        return "UTF-8";
    case TextEncoding::Utf16:
        return "UTF-16LE";
    case TextEncoding::Windows1251:
        return "windows-1251";
    case TextEncoding::Koi8R:
        return "KOI8-R";
    case TextEncoding::Cp866:
        return "IBM866";
    }
    return "UTF-8";
}

struct TByteOrderMark {
    TextEncoding Encoding = TextEncoding::Utf8;
    const char* IcuName = nullptr;   // null: no mark
    qsizetype Size = 0;
};

TByteOrderMark FindByteOrderMark(QByteArrayView bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return {TextEncoding::Utf8, "UTF-8", 3};
    if (bytes.startsWith("\xFF\xFE"))
        return {TextEncoding::Utf16, "UTF-16LE", 2};
    if (bytes.startsWith("\xFE\xFF"))
        return {TextEncoding::Utf16, "UTF-16BE", 2};
    return {};
}

struct TConversion {
    QString Text;
    qsizetype BadByte = -1;   // offset of the first byte that stopped the conversion
};

// The most bytes one call of ICU's converter is given: ICU refuses a call whose target holds 2^30
// characters or more, so a large list is converted in runs of this size, the converter carrying a
// character split between two runs over to the next.
constexpr qsizetype kConvertRunBytes = qsizetype(1) << 24;

// The bytes converted whole into one QString (no encoding here makes more UTF-16 units than it
// has bytes). A converter that stops at errors leaves BadByte at the first byte it refused.
TConversion Convert(UConverter* converter, QByteArrayView bytes)
{
    TConversion result;
    result.Text = QString(bytes.size(), Qt::Uninitialized);
    UChar* const begin = reinterpret_cast<UChar*>(result.Text.data());
    UChar* const targetEnd = begin + bytes.size();
    UChar* target = begin;
    const char* source = bytes.data();
    const char* const sourceEnd = bytes.data() + bytes.size();
    UErrorCode status = U_ZERO_ERROR;
    while (U_SUCCESS(status)) {
        const char* const runEnd = source + std::min<qsizetype>(sourceEnd - source, kConvertRunBytes);
        const bool last = runEnd == sourceEnd;
        // A run's characters, and those of a sequence the run before left unfinished, fit in this.
        UChar* const runTargetEnd = std::min(targetEnd, target + (runEnd - source) + 8);
        ucnv_toUnicode(converter, &target, runTargetEnd, &source, runEnd, nullptr, last, &status);
        if (status == U_BUFFER_OVERFLOW_ERROR && target < targetEnd) {
            status = U_ZERO_ERROR;
            continue;
        }
        if (last && source == sourceEnd)
            break;
    }
    if (U_FAILURE(status)) {
        char invalid[32];
        int8_t invalidLength = sizeof invalid;
        UErrorCode ignored = U_ZERO_ERROR;
        ucnv_getInvalidChars(converter, invalid, &invalidLength, &ignored);
        result.BadByte = std::max<qsizetype>(0, (source - bytes.data()) - (U_SUCCESS(ignored) ? invalidLength : 0));
    }
    result.Text.truncate(target - begin);
    return result;
}

// Whether every byte is strict UTF-8 (no overlong forms, surrogates or code points past
// U+10FFFF), checked in pieces so that a large list takes no second copy.
// How much of a list's beginning is checked for UTF-8 when its encoding is detected.
constexpr qsizetype kUtf8CheckBytes = qsizetype(4) << 20;

bool IsUtf8(QByteArrayView bytes)
{
    const Converter converter = OpenConverter("UTF-8", true);
    if (!converter)
        return false;
    std::array<UChar, 16 * 1024> chunk;
    const char* source = bytes.data();
    const char* const sourceEnd = bytes.data() + bytes.size();
    for (;;) {
        UChar* target = chunk.data();
        UErrorCode status = U_ZERO_ERROR;
        ucnv_toUnicode(converter.get(), &target, chunk.data() + chunk.size(), &source, sourceEnd, nullptr, true,
                       &status);
        if (status == U_BUFFER_OVERFLOW_ERROR)
            continue;
        return U_SUCCESS(status);
    }
}

// The 1-based line of `offset`: CR LF, a lone LF and a lone CR each end one line.
template <typename Char>
qsizetype LineAt(const Char* text, qsizetype offset)
{
    qsizetype line = 1;
    for (qsizetype i = 0; i < offset; ++i) {
        if (text[i] == Char('\n'))
            ++line;
        else if (text[i] == Char('\r') && !(i + 1 < offset && text[i + 1] == Char('\n')))
            ++line;
    }
    return line;
}

// How often each lower-case Russian letter, а to я, comes in Russian text, per thousand letters
// (ё counts as е, being mostly written so).
constexpr std::array<int, 32> kRussianLetterPerMille = {
    80, 16, 45, 17, 30, 85, 9, 17, 74, 12, 35, 44, 32, 67, 110, 28,   // а б в г д е ж з и й к л м н о п
    47, 55, 63, 26, 3,  10, 5, 14, 7,  4,  0,  19, 17, 3,  6,   20,   // р с т у ф х ц ч ш щ ъ ы ь э ю я
};

// Characters besides letters that Russian texts saved by spreadsheets hold: guillemets, dashes,
// the ellipsis, the numero sign, the no-break space and the German-style quotes.
bool IsRussianTypography(char16_t c)
{
    constexpr char16_t kTypography[] = u"\u00AB\u00BB\u2014\u2013\u2026\u2116\u00A0\u201E\u201C\u201D";
    return std::char_traits<char16_t>::find(kTypography, std::size(kTypography) - 1, c) != nullptr;
}

// How much a decoded text reads as Russian. Each Russian letter adds how common it is, so a text
// read in the wrong code page, whose letters come out shuffled into rare ones, scores low; a
// capital right after a small letter (which the swapped cases of Windows-1251 and KOI8-R give) and
// any other character beyond ASCII (box drawing, Ukrainian or Serbian letters, which CP866 bytes
// read in the others give, and the reverse) take points off.
qint64 RussianScore(QStringView text)
{
    constexpr int kCapitalInsideWord = 100;
    constexpr int kForeignCharacter = 30;
    qint64 score = 0;
    bool afterSmallLetter = false;
    for (const QChar qc : text) {
        const char16_t c = qc.unicode();
        if (c < 0x80) {
            afterSmallLetter = false;
            continue;
        }
        const bool capital = (c >= u'А' && c <= u'Я') || c == u'Ё';
        const bool small = (c >= u'а' && c <= u'я') || c == u'ё';
        if (capital || small) {
            const char16_t lower = c == u'Ё' || c == u'ё' ? u'е' : capital ? char16_t(c + 0x20) : c;
            score += kRussianLetterPerMille[size_t(lower - u'а')];
            if (capital && afterSmallLetter)
                score -= kCapitalInsideWord;
            afterSmallLetter = small;
        } else {
            if (!IsRussianTypography(c))
                score -= kForeignCharacter;
            afterSmallLetter = false;
        }
    }
    return score;
}

// ICU's confidence (0 to 100) in each of the candidate code pages for the bytes; it knows
// Windows-1251 and KOI8-R, not CP866, and on a few words it is often unsure or wrong.
std::array<int, 3> IcuConfidences(QByteArrayView bytes, const std::array<TextEncoding, 3>& candidates)
{
    std::array<int, 3> confidences{};
    UErrorCode status = U_ZERO_ERROR;
    const std::unique_ptr<UCharsetDetector, DetectorCloser> detector(ucsdet_open(&status));
    ucsdet_setText(detector.get(), bytes.data(), int32_t(bytes.size()), &status);
    int32_t count = 0;
    const UCharsetMatch** matches = ucsdet_detectAll(detector.get(), &count, &status);
    if (U_FAILURE(status))
        return confidences;
    for (int32_t i = 0; i < count; ++i) {
        UErrorCode matchStatus = U_ZERO_ERROR;
        const char* name = ucsdet_getName(matches[i], &matchStatus);
        const int confidence = ucsdet_getConfidence(matches[i], &matchStatus);
        if (U_FAILURE(matchStatus))
            continue;
        for (size_t c = 0; c < candidates.size(); ++c) {
            if (std::strcmp(name, IcuName(candidates[c])) == 0)
                confidences[c] = std::max(confidences[c], confidence);
        }
    }
    return confidences;
}

// Windows-1251, KOI8-R or CP866: each reading of the list's beginning is scored as Russian text,
// with ICU's confidence added, and the best wins; Windows-1251 when none reads as Russian.
TextEncoding GuessSingleByteEncoding(QByteArrayView bytes)
{
    constexpr std::array<TextEncoding, 3> kCandidates = {TextEncoding::Windows1251, TextEncoding::Koi8R,
                                                         TextEncoding::Cp866};
    const QByteArrayView sample = bytes.first(std::min(bytes.size(), kGuessSampleBytes));
    const std::array<int, 3> confidences = IcuConfidences(sample, kCandidates);
    std::array<qint64, 3> scores{};
    size_t best = 0;
    for (size_t c = 0; c < kCandidates.size(); ++c) {
        const Converter converter = OpenConverter(IcuName(kCandidates[c]), false);
        if (!converter)
            continue;
        scores[c] = RussianScore(Convert(converter.get(), sample).Text) + confidences[c];
        if (scores[c] > scores[best])
            best = c;
    }
    return scores[best] > 0 ? kCandidates[best] : TextEncoding::Windows1251;
}

// A character no list holds: NUL, and the C0 controls besides tab, line ends, form feed and the
// Ctrl+Z that old DOS files end with.
bool IsBinaryControl(char16_t c)
{
    return c < 0x20 && c != u'\t' && c != kLf && c != u'\v' && c != u'\f' && c != kCr && c != 0x1A;
}

// Where the text shows it is not text: its first NUL, or its first control character when there
// are several and more than one character in 32 is one. -1 when it reads as text.
qsizetype BinaryAt(QStringView text)
{
    qsizetype controls = 0;
    qsizetype first = -1;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c >= 0x20 || !IsBinaryControl(c))
            continue;
        if (c == 0)
            return i;
        if (first < 0)
            first = i;
        ++controls;
    }
    constexpr qsizetype kFewControls = 4;
    return controls >= kFewControls && controls * 32 > text.size() ? first : -1;
}

// Whether text read as UTF-16 is no text: a surrogate without its pair, or fewer than half of its
// characters (line ends and spaces aside) from the alphabets, digits, punctuation and symbols
// below U+2C00 or outside the Basic Multilingual Plane. Bytes of a one-byte encoding read as
// UTF-16 pair up into CJK ideographs, Hangul syllables and private-use characters.
bool IsGarbledUtf16(QStringView text)
{
    constexpr qsizetype kSample = qsizetype(1) << 16;
    const QStringView sample = text.first(std::min(text.size(), kSample));
    qsizetype counted = 0;
    qsizetype readable = 0;
    for (qsizetype i = 0; i < sample.size(); ++i) {
        const char16_t c = sample[i].unicode();
        if (QChar::isHighSurrogate(c)) {
            if (i + 1 == text.size() || !QChar::isLowSurrogate(text[i + 1].unicode()))
                return true;
            ++counted;
            ++readable;
            ++i;
            continue;
        }
        if (QChar::isLowSurrogate(c))
            return true;
        if (c <= 0x20)
            continue;
        ++counted;
        readable += c < 0x2C00 || c == 0xFEFF ? 1 : 0;
    }
    return readable * 2 < counted;
}

// The Ctrl+Z that old DOS programs end a text file with.
constexpr char16_t kDosEnd = 0x1A;

// A character that a line of no row may hold: white space, or the DOS end-of-file mark.
bool IsBlankOnLine(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\f' || c == u'\v' || c == kDosEnd;
}

bool IsBlank(QStringView text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.isSpace() || c.unicode() == kDosEnd; });
}

// Past the line ends at `p` and the lines holding only blanks (IsBlankOnLine) between them; a
// line end is CR LF, LF or CR. Calls `lineEnd` for each line end passed.
template <typename LineEnd>
const char16_t* SkipEmptyLines(const char16_t* p, const char16_t* end, LineEnd lineEnd)
{
    for (;;) {
        while (p < end && (*p == kCr || *p == kLf)) {
            if (*p == kCr && p + 1 < end && p[1] == kLf)
                ++p;
            ++p;
            lineEnd();
        }
        const char16_t* blank = p;
        while (blank < end && IsBlankOnLine(*blank))
            ++blank;
        if (blank == p || (blank < end && *blank != kCr && *blank != kLf))
            return p;
        p = blank;
    }
}

} // namespace

TDetectedEncoding DetectEncoding(QByteArrayView bytes)
{
    const TByteOrderMark mark = FindByteOrderMark(bytes);
    if (mark.IcuName)
        return {mark.Encoding, true};
    // The first lines tell: a list that is UTF-8 there and not further on is reported as not UTF-8
    // (with the line) when it is read whole, and the person chooses its encoding.
    QByteArrayView start = bytes;
    if (bytes.size() > kUtf8CheckBytes) {
        const qsizetype lineEnd = bytes.first(kUtf8CheckBytes).lastIndexOf('\n');
        start = bytes.first(lineEnd > 0 ? lineEnd + 1 : kUtf8CheckBytes);
    }
    if (IsUtf8(start))
        return {TextEncoding::Utf8, false};
    return {GuessSingleByteEncoding(bytes), false};
}

TDecodedText DecodeText(QByteArrayView bytes, TextEncoding encoding, bool startOfList, bool endOfList)
{
    TDecodedText result;
    const char* icuName = IcuName(encoding);
    const TByteOrderMark mark = startOfList ? FindByteOrderMark(bytes) : TByteOrderMark{};
    if (mark.IcuName && mark.Encoding == encoding) {
        bytes = bytes.sliced(mark.Size);
        icuName = mark.IcuName;
    }
    // The Ctrl+Z marks that end a DOS file are no text (CP866 reads the byte as another control).
    if (endOfList && encoding != TextEncoding::Utf16) {
        while (!bytes.isEmpty() && bytes.back() == char(kDosEnd))
            bytes.chop(1);
    }
    if (bytes.isEmpty()) {
        result.Problem = CsvProblem::Empty;
        return result;
    }

    const bool utf8 = encoding == TextEncoding::Utf8;
    const Converter converter = OpenConverter(icuName, utf8);
    if (!converter) {
        result.Problem = CsvProblem::Binary;
        return result;
    }
    TConversion conversion = Convert(converter.get(), bytes);
    if (conversion.BadByte >= 0) {
        result.Problem = CsvProblem::NotUtf8;
        result.Line = LineAt(bytes.data(), conversion.BadByte);
        return result;
    }
    if (encoding == TextEncoding::Utf16 && IsGarbledUtf16(conversion.Text)) {
        result.Problem = CsvProblem::NotUtf16;
        return result;
    }
    if (const qsizetype binary = BinaryAt(conversion.Text); binary >= 0) {
        result.Problem = CsvProblem::Binary;
        result.Line = LineAt(conversion.Text.utf16(), binary);
        return result;
    }
    if (IsBlank(conversion.Text)) {
        result.Problem = CsvProblem::Empty;
        return result;
    }
    result.Text = std::move(conversion.Text);
    return result;
}

// Reads the rows of one text; see ParseCsv.
class CsvParser {
public:
    // Reads with any of `separators` between fields (a quote or a line end is taken as ";").
    CsvParser(const QString& text, std::initializer_list<char16_t> separators)
        : m_begin(reinterpret_cast<const char16_t*>(text.utf16())), m_p(m_begin), m_end(m_begin + text.size())
    {
        m_table.m_text = text;
        for (char16_t separator : separators) {
            if (separator == kQuote || separator == kCr || separator == kLf)
                separator = u';';
            AddSpecial(separator);
            m_separator = separator;
        }
        AddSpecial(kCr);
        AddSpecial(kLf);
    }

    // Counts, in `rows`, each row's separators among kSeparatorCandidates as they are read; a row
    // the reading stopped in keeps what it had counted.
    void CountSeparators(std::vector<TSeparatorCounts>& rows) { m_counts = &rows; }
    // True when the last row read ran to the end of the text, or a quote the reading stopped in
    // was never closed.
    bool LastRowRanToTheEnd() const { return m_lastRowRanToTheEnd; }

    TCsvTable Parse(qsizetype maxRows)
    {
        TCsvTable& table = m_table;
        for (;;) {
            m_p = SkipEmptyLines(m_p, m_end, [this] { ++m_line; });
            if (m_p == m_end)
                break;
            if (maxRows >= 0 && table.RowCount() >= maxRows) {
                table.Complete = false;
                break;
            }
            table.m_rowStart.push_back(qsizetype(table.m_cells.size()));
            if (m_counts)
                m_counts->push_back({});
            const bool read = ReadRow();
            m_lastRowRanToTheEnd = read ? m_p == m_end : m_problem == CsvProblem::UnbalancedQuote;
            if (!read) {
                table.Problem = m_problem;
                table.Line = m_problemLine;
                table.RowLine = m_rowLine;
                table.Complete = false;
                table.m_cells.resize(size_t(table.m_rowStart.back()));
                table.m_rowStart.pop_back();
                return std::move(table);
            }
            table.m_mostCells = std::max(table.m_mostCells, table.CellCount(table.RowCount() - 1));
        }
        if (table.IsEmpty() && table.Complete)
            table.Problem = CsvProblem::Empty;
        else if (!table.IsEmpty() && table.m_mostCells < 2)
            table.Problem = CsvProblem::OneColumn;
        return std::move(table);
    }

private:
    // One row's fields, leaving m_p at its line end (or the end of the text). A row may not reach
    // past `m_limit`: reading stops there, before any field beyond it is made.
    bool ReadRow()
    {
        const char16_t* const rowStart = m_p;
        m_rowLine = m_line;
        m_limit = m_end - rowStart > kMaxCsvRowChars ? rowStart + kMaxCsvRowChars + 1 : m_end;
        for (;;) {
            const bool quoted = m_p < m_end && *m_p == kQuote;
            if (quoted) {
                if (!ReadQuoted())
                    return false;
                const char16_t* const start = m_p;
                if (!SkipUnquoted())
                    return false;
                if (m_p > start)   // text after a closing quote joins the field, as spreadsheets read it
                    JoinToLastCell(start);
            } else {
                const char16_t* const start = m_p;
                if (!SkipUnquoted())
                    return false;
                m_table.m_cells.push_back({start - m_begin, m_p - start});
            }
            if (m_p == m_end || *m_p == kCr || *m_p == kLf)
                return true;
            if (m_counts)
                CountSeparator(*m_p);
            ++m_p;
        }
    }

    // Moves past an unquoted stretch, to the next separator, line end or the end of the text; a
    // quote in it is taken as it is.
    bool SkipUnquoted()
    {
        const char16_t* p = m_p;
        while (p < m_limit) {
            if (IsSpecial(*p))
                break;
            ++p;
        }
        m_p = p;
        if (p == m_limit && m_limit != m_end)
            return Fail(CsvProblem::LineTooLong, m_rowLine);
        return true;
    }

    // A quoted field from its opening quote to just past its closing one; doubled quotes in it
    // stand for one, and its line ends count lines.
    bool ReadQuoted()
    {
        const qsizetype openLine = m_line;
        const char16_t* const start = ++m_p;
        const char16_t* p = start;
        bool doubled = false;
        for (;;) {
            if (p >= m_limit) {
                if (m_limit == m_end)
                    return Fail(CsvProblem::UnbalancedQuote, openLine);
                // Too long to hold, or never closed: told apart by whether any quote follows.
                if (QStringView(p, m_end).contains(QChar(kQuote)))
                    return Fail(CsvProblem::LineTooLong, m_rowLine);
                return Fail(CsvProblem::UnbalancedQuote, openLine);
            }
            const char16_t c = *p;
            if (c > kQuote) {
                ++p;
                continue;
            }
            if (c == kQuote) {
                if (p + 1 < m_end && p[1] == kQuote) {
                    doubled = true;
                    p += 2;
                    continue;
                }
                break;
            }
            if (c == kLf || (c == kCr && !(p + 1 < m_end && p[1] == kLf)))
                ++m_line;
            ++p;
        }
        if (doubled)
            PushUnescaped(QStringView(start, p));
        else
            m_table.m_cells.push_back({start - m_begin, p - start});
        m_p = p + 1;
        return true;
    }

    // A cell of its own: the quoted text with each doubled quote as one.
    void PushUnescaped(QStringView quoted)
    {
        QString& copies = m_table.m_unescaped;
        const qsizetype first = copies.size();
        for (qsizetype i = 0; i < quoted.size(); ++i) {
            copies.append(quoted[i]);
            if (quoted[i] == QChar(kQuote))
                ++i;
        }
        m_table.m_cells.push_back({-first - 1, copies.size() - first});
    }

    // The last cell, with the text from `start` to m_p after it, becomes a cell of its own.
    void JoinToLastCell(const char16_t* start)
    {
        TCsvTable::Span& last = m_table.m_cells.back();
        QString joined = m_table.Cell(m_table.RowCount() - 1, m_table.CellCount(m_table.RowCount() - 1) - 1).toString();
        joined.append(QStringView(start, m_p));
        const qsizetype first = m_table.m_unescaped.size();
        m_table.m_unescaped.append(joined);
        last = {-first - 1, joined.size()};
    }

    // A character below 64 is special (a separator or a line end) by its bit in m_specials; one
    // above only when it is the separator.
    void AddSpecial(char16_t c)
    {
        if (c < 64)
            m_specials |= std::uint64_t(1) << c;
    }
    bool IsSpecial(char16_t c) const { return c < 64 ? ((m_specials >> c) & 1) != 0 : c == m_separator; }

    void CountSeparator(char16_t separator)
    {
        const auto candidate = std::find(kSeparatorCandidates.begin(), kSeparatorCandidates.end(), separator);
        if (candidate != kSeparatorCandidates.end())
            ++m_counts->back()[size_t(candidate - kSeparatorCandidates.begin())];
    }

    bool Fail(CsvProblem problem, qsizetype line)
    {
        m_problem = problem;
        m_problemLine = line;
        return false;
    }

    TCsvTable m_table;
    const char16_t* const m_begin;
    const char16_t* m_p;
    const char16_t* const m_end;
    const char16_t* m_limit = nullptr;
    char16_t m_separator = u';';     // the separator, or the last of several
    std::uint64_t m_specials = 0;    // the separators and line ends below 64, one bit each
    std::vector<TSeparatorCounts>* m_counts = nullptr;
    bool m_lastRowRanToTheEnd = false;
    qsizetype m_line = 1;
    qsizetype m_rowLine = 1;
    CsvProblem m_problem = CsvProblem::None;
    qsizetype m_problemLine = 0;
};

QChar DetectSeparator(QStringView text)
{
    // Each row's count of each candidate outside quoted fields, the rows read as ParseCsv reads
    // them with any candidate as the separator, so that a quote opens a field only at the start of
    // a row or after a candidate, as it would for whichever separator the list has. A row cut off
    // by the end of the stretch looked at is left out, unless it is the only one.
    const QString stretch = QString::fromRawData(text.data(), std::min(text.size(), kMaxCsvRowChars));
    std::vector<TSeparatorCounts> rows;
    CsvParser parser(stretch, {kSeparatorCandidates[0], kSeparatorCandidates[1], kSeparatorCandidates[2]});
    parser.CountSeparators(rows);
    parser.Parse(kSeparatorSampleRows);
    if (stretch.size() < text.size() && parser.LastRowRanToTheEnd() && rows.size() > 1)
        rows.pop_back();

    // Each candidate's commonest non-zero count and the rows that have it; the candidate most rows
    // agree on wins (then the one that splits into more fields), provided at least half agree.
    QChar best = QLatin1Char(';');
    qsizetype bestRows = 0;
    qsizetype bestCount = 0;
    for (size_t c = 0; c < kSeparatorCandidates.size(); ++c) {
        std::vector<qsizetype> counts;
        for (const TSeparatorCounts& row : rows) {
            if (row[c] > 0)
                counts.push_back(row[c]);
        }
        std::sort(counts.begin(), counts.end());
        for (auto run = counts.begin(); run != counts.end();) {
            const auto runEnd = std::upper_bound(run, counts.end(), *run);
            const qsizetype agreeing = runEnd - run;
            if (agreeing * 2 >= qsizetype(rows.size())
                && (agreeing > bestRows || (agreeing == bestRows && *run > bestCount))) {
                best = QChar(kSeparatorCandidates[c]);
                bestRows = agreeing;
                bestCount = *run;
            }
            run = runEnd;
        }
    }
    return best;
}

QStringView TCsvTable::Cell(qsizetype row, qsizetype column) const
{
    if (column < 0 || column >= CellCount(row))
        return {};
    const Span& cell = m_cells[size_t(m_rowStart[size_t(row)] + column)];
    if (cell.Start >= 0)
        return QStringView(m_text).mid(cell.Start, cell.Length);
    return QStringView(m_unescaped).mid(-cell.Start - 1, cell.Length);
}

QStringList TCsvTable::Row(qsizetype row) const
{
    QStringList cells;
    const qsizetype count = CellCount(row);
    cells.reserve(count);
    for (qsizetype column = 0; column < count; ++column)
        cells.append(Cell(row, column).toString());
    return cells;
}

QList<QStringList> TCsvTable::Rows() const
{
    QList<QStringList> rows;
    rows.reserve(RowCount());
    for (qsizetype row = 0; row < RowCount(); ++row)
        rows.append(Row(row));
    return rows;
}

void TCsvTable::BeginRow()
{
    m_rowStart.push_back(qsizetype(m_cells.size()));
}

void TCsvTable::AppendCell(QStringView text)
{
    m_cells.push_back({m_text.size(), text.size()});
    m_text.append(text);
    m_mostCells = std::max(m_mostCells, CellCount(RowCount() - 1));
}

void TCsvTable::EmptyCell(qsizetype row, qsizetype column)
{
    if (column >= 0 && column < CellCount(row))
        m_cells[size_t(m_rowStart[size_t(row)] + column)].Length = 0;
}

TCsvTable ParseCsv(const QString& text, QChar separator, qsizetype maxRows)
{
    return CsvParser(text, {separator.unicode()}).Parse(maxRows);
}

} // namespace kadrix
