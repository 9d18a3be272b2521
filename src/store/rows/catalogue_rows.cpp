// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/rows/catalogue_rows.h"

#include "store/record/record_layout.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>
#include <utility>

namespace kadrix {

namespace {

constexpr int kTexts = kColumnCount - 1;

// The stored text field of each packed text, in display-column order without the media column.
constexpr std::array<TextField, kTexts> kPackedFields = [] {
    std::array<TextField, kTexts> fields{};
    int slot = 0;
    for (int column = 0; column < kColumnCount; ++column) {
        if (column != ColMedia)
            fields[size_t(slot++)] = kColumnFields[size_t(column)];
    }
    return fields;
}();

constexpr int TextCapacity()
{
    int bytes = 0;
    for (const TextField& field : kPackedFields)
        bytes += field.Capacity;
    return bytes;
}

// The sixteen lengths are kept in as few bits as their capacities allow (6 for 60 bytes, 3 for
// 4), 79 bits in all: the first texts' in a 64-bit word, the rest in a 16-bit one.
struct LengthBits {
    int Word;
    int Shift;
    int Width;
};

constexpr int WidthFor(int capacity)
{
    int width = 0;
    while ((1 << width) <= capacity)
        ++width;
    return width;
}

constexpr std::array<LengthBits, kTexts> kLengthBits = [] {
    std::array<LengthBits, kTexts> bits{};
    int word = 0;
    int shift = 0;
    for (int slot = 0; slot < kTexts; ++slot) {
        const int width = WidthFor(kPackedFields[size_t(slot)].Capacity);
        if (shift + width > 64) {
            ++word;
            shift = 0;
        }
        bits[size_t(slot)] = LengthBits{word, shift, width};
        shift += width;
    }
    return bits;
}();
static_assert(kLengthBits.back().Word == 1 && kLengthBits.back().Shift + kLengthBits.back().Width <= 16,
              "the lengths fit 64 + 16 bits");

// A packed row: the lengths (a 64-bit and a 16-bit word), the media byte, the record position as
// an offset from its block's base (all ones for none), then the texts in display-column order.
constexpr int kLowLengthsAt = 0;
constexpr int kHighLengthsAt = 8;
constexpr int kMediaAt = 10;
constexpr int kPositionAt = 11;
constexpr int kTextsAt = 15;
constexpr std::uint32_t kNoPosition = 0xFFFFFFFFu;

struct Lengths {
    std::uint64_t Words[2];

    explicit Lengths(const char* packed)
    {
        std::uint16_t high = 0;
        std::memcpy(&Words[0], packed + kLowLengthsAt, sizeof Words[0]);
        std::memcpy(&high, packed + kHighLengthsAt, sizeof high);
        Words[1] = high;
    }

    size_t Of(int slot) const
    {
        const LengthBits bits = kLengthBits[size_t(slot)];
        return size_t(Words[bits.Word] >> bits.Shift) & ((size_t(1) << bits.Width) - 1);
    }
};

// Packs the text of one field after `text`, adds its length to `words` and returns the end of the
// packed texts. The whole field is copied, a copy of a fixed size being much quicker than one of
// the text's length; the bytes past the text stay within the row's room, and the next text or row
// overwrites them.
template <size_t Slot>
char* PackText(const char* recordBytes, std::uint64_t* words, char* text)
{
    constexpr TextField field = kPackedFields[Slot];
    constexpr LengthBits bits = kLengthBits[Slot];
    const unsigned length = std::min(unsigned(static_cast<unsigned char>(recordBytes[field.Offset])),
                                     unsigned(field.Capacity));
    words[bits.Word] |= std::uint64_t(length) << bits.Shift;
    std::memcpy(text, recordBytes + field.Offset + 1, size_t(field.Capacity));
    return text + length;
}

template <size_t... Slot>
char* PackTexts(const char* recordBytes, std::uint64_t* words, char* text, std::index_sequence<Slot...>)
{
    ((text = PackText<Slot>(recordBytes, words, text)), ...);
    return text;
}

// Blocks start small, so a small catalogue takes little memory, and double up to a size that
// keeps a large one to a few dozen blocks (the large ones are made of huge pages where the system
// has them).
constexpr size_t kFirstBlockBytes = size_t(64) << 10;
constexpr size_t kLargestBlockBytes = size_t(8) << 20;

} // namespace

TCatalogueRows::TCatalogueRows(const TCatalogueRows& other)
{
    *this = other;
}

TCatalogueRows& TCatalogueRows::operator=(const TCatalogueRows& other)
{
    if (this == &other)
        return *this;
    Clear();
    Reserve(other.Count());
    for (int row = 0; row < other.Count(); ++row) {
        const char* packed = other.PackedRow(row);
        const std::string_view lastText = other.Text(row, kColumnCount - 1);
        const size_t bytes = size_t(lastText.data() + lastText.size() - packed);
        char* out = StartRow(bytes, other.Position(row));
        std::memcpy(out, packed, kPositionAt);
        std::memcpy(out + kTextsAt, packed + kTextsAt, bytes - kTextsAt);
        EndRow(out + bytes);
    }
    ReleaseSpare();
    return *this;
}

std::vector<TCatalogueRows::Block>::const_iterator TCatalogueRows::findBlock(int row) const
{
    const auto after = std::upper_bound(m_blocks.begin(), m_blocks.end(), row,
                                        [](int r, const Block& block) { return r < block.FirstRow; });
    return after - 1;
}

std::string_view TCatalogueRows::Text(int row, int column) const
{
    return PackedText(PackedRow(row), column);
}

std::string_view TCatalogueRows::PackedText(const char* packed, int column)
{
    if (column == ColMedia)
        return MediaText(static_cast<unsigned char>(packed[kMediaAt]));
    const int slot = column < ColMedia ? column : column - 1;
    const Lengths lengths(packed);
    size_t offset = 0;
    for (int i = 0; i < slot; ++i)
        offset += lengths.Of(i);
    return std::string_view(packed + kTextsAt + offset, lengths.Of(slot));
}

TRowTexts TCatalogueRows::Texts(int row) const
{
    const char* packed = PackedRow(row);
    const Lengths lengths(packed);
    TRowTexts texts;
    const char* text = packed + kTextsAt;
    for (int slot = 0; slot < kTexts; ++slot) {
        const int column = slot < ColMedia ? slot : slot + 1;
        const size_t length = lengths.Of(slot);
        texts[size_t(column)] = std::string_view(text, length);
        text += length;
    }
    texts[ColMedia] = MediaText(static_cast<unsigned char>(packed[kMediaAt]));
    return texts;
}

TFilmRow TCatalogueRows::Row(int row) const
{
    const TRowTexts texts = Texts(row);
    TFilmRow whole;
    for (int column = 0; column < kColumnCount; ++column) {
        const std::string_view text = texts[size_t(column)];
        whole[size_t(column)] = QByteArray(text.data(), qsizetype(text.size()));
    }
    return whole;
}

TFilmRecordBytes TCatalogueRows::Record(int row) const
{
    TFilmRecordBytes record{};
    const char* packed = PackedRow(row);
    const Lengths lengths(packed);
    const char* text = packed + kTextsAt;
    for (int slot = 0; slot < kTexts; ++slot) {
        const TextField field = kPackedFields[size_t(slot)];
        const size_t length = lengths.Of(slot);
        record[size_t(field.Offset)] = char(length);
        std::memcpy(record.data() + field.Offset + 1, text, length);
        text += length;
    }
    record[kMediaOffset] = packed[kMediaAt];
    return record;
}

std::int64_t TCatalogueRows::Position(int row) const
{
    const Block& block = BlockOfRow(row);
    return PackedPosition(block, block.Memory.Data() + m_rowStart[size_t(row)]);
}

std::int64_t TCatalogueRows::PackedPosition(const Block& block, const char* packed)
{
    std::uint32_t offset = 0;
    std::memcpy(&offset, packed + kPositionAt, sizeof offset);
    return offset == kNoPosition ? -1 : block.PositionBase + offset;
}

void TCatalogueRows::AppendStored(const char* recordBytes, std::int64_t position)
{
    char* out = StartRow(kTextsAt + TextCapacity(), position);
    std::uint64_t words[2] = {0, 0};
    char* end = PackTexts(recordBytes, words, out + kTextsAt, std::make_index_sequence<kTexts>());
    const std::uint16_t high = std::uint16_t(words[1]);
    std::memcpy(out + kLowLengthsAt, &words[0], sizeof words[0]);
    std::memcpy(out + kHighLengthsAt, &high, sizeof high);
    out[kMediaAt] = recordBytes[kMediaOffset];
    EndRow(end);
}

void TCatalogueRows::Append(const TFilmRecord& record, std::int64_t position)
{
    const TFilmRecordBytes bytes = EncodeFilmRecord(record);
    AppendStored(bytes.data(), position);
}

void TCatalogueRows::Clear()
{
    for (auto block = m_blocks.rbegin(); block != m_blocks.rend(); ++block) {
        block->Used = 0;
        m_spare.push_back(std::move(*block));
    }
    m_blocks.clear();
    m_rowStart.clear();
}

void TCatalogueRows::ReleaseSpare()
{
    m_spare.clear();
    if (!m_blocks.empty())
        m_blocks.back().Memory.ReleaseFrom(m_blocks.back().Used);
    if (m_rowStart.capacity() > 2 * m_rowStart.size() + 4096)
        m_rowStart.shrink_to_fit();
}

char* TCatalogueRows::StartRow(size_t most, std::int64_t position)
{
    const auto fits = [most, position](const Block& block) {
        return block.Used + most <= block.Memory.Size()
            && (position < 0 || (position >= block.PositionBase && position - block.PositionBase < kNoPosition));
    };
    if (m_blocks.empty() || !fits(m_blocks.back())) {
        Block block;
        if (!m_spare.empty() && m_spare.back().Memory.Size() >= most) {
            block = std::move(m_spare.back());
            m_spare.pop_back();
        } else {
            const size_t bytes = m_blocks.empty() ? kFirstBlockBytes
                                                  : std::min(m_blocks.back().Memory.Size() * 2, kLargestBlockBytes);
            block.Memory = ArenaBlock(std::max(bytes, most));
        }
        block.FirstRow = Count();
        block.PositionBase = std::max<std::int64_t>(position, 0);
        m_blocks.push_back(std::move(block));
    }
    Block& block = m_blocks.back();
    m_rowStart.push_back(std::uint32_t(block.Used));
    char* out = block.Memory.Data() + block.Used;
    const std::uint32_t offset = position < 0 ? kNoPosition : std::uint32_t(position - block.PositionBase);
    std::memcpy(out + kPositionAt, &offset, sizeof offset);
    return out;
}

void TCatalogueRows::EndRow(const char* end)
{
    Block& block = m_blocks.back();
    block.Used = size_t(end - block.Memory.Data());
}

} // namespace kadrix
