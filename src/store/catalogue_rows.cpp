#include "store/catalogue_rows.h"

#include "store/record_layout.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace kadrix {

namespace {

// The stored text field of each packed text, in display-column order without the media column.
constexpr std::array<TextField, kColumnCount - 1> kPackedFields = [] {
    std::array<TextField, kColumnCount - 1> fields{};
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
        char* out = StartRow(bytes);
        std::memcpy(out, packed, bytes);
        EndRow(out + bytes);
    }
    return *this;
}

std::vector<TCatalogueRows::Block>::const_iterator TCatalogueRows::findBlock(int row) const
{
    const auto after = std::upper_bound(m_blocks.begin(), m_blocks.end(), row,
                                        [](int r, const Block& block) { return r < block.FirstRow; });
    return after - 1;
}

TFilmRow TCatalogueRows::Row(int row) const
{
    TFilmRow texts;
    for (int column = 0; column < kColumnCount; ++column) {
        const std::string_view text = Text(row, column);
        texts[size_t(column)] = QByteArray(text.data(), qsizetype(text.size()));
    }
    return texts;
}

std::int64_t TCatalogueRows::Position(int row) const
{
    std::int64_t position = 0;
    std::memcpy(&position, PackedRow(row) + kPositionAt, sizeof position);
    return position;
}

void TCatalogueRows::AppendStored(const char* recordBytes, std::int64_t position)
{
    char* out = StartRow(kTextsAt + TextCapacity());
    std::memcpy(out + kPositionAt, &position, sizeof position);
    out[kMediaAt] = recordBytes[kMediaOffset];
    char* text = out + kTextsAt;
    for (size_t slot = 0; slot < kPackedFields.size(); ++slot) {
        const TextField field = kPackedFields[slot];
        const int length = std::min<int>(static_cast<unsigned char>(recordBytes[field.Offset]), field.Capacity);
        out[kLengthsAt + slot] = char(length);
        // The whole field is copied, which is quicker than an exact copy; the bytes past the text
        // stay within the row's room and the next text or row overwrites them.
        std::memcpy(text, recordBytes + field.Offset + 1, size_t(field.Capacity));
        text += length;
    }
    EndRow(text);
}

void TCatalogueRows::Append(const TFilmRecord& record, std::int64_t position)
{
    const TFilmRecordBytes bytes = EncodeFilmRecord(record);
    AppendStored(bytes.data(), position);
}

void TCatalogueRows::Clear()
{
    m_blocks.clear();
    m_rowStart.clear();
}

char* TCatalogueRows::StartRow(size_t most)
{
    if (m_blocks.empty() || m_blocks.back().Used + most > m_blocks.back().Memory.Size()) {
        const size_t bytes = m_blocks.empty() ? kFirstBlockBytes
                                              : std::min(m_blocks.back().Memory.Size() * 2, kLargestBlockBytes);
        Block block;
        block.Memory = ArenaBlock(std::max(bytes, most));
        block.FirstRow = Count();
        m_blocks.push_back(std::move(block));
    }
    Block& block = m_blocks.back();
    m_rowStart.push_back(std::uint32_t(block.Used));
    return block.Memory.Data() + block.Used;
}

void TCatalogueRows::EndRow(const char* end)
{
    Block& block = m_blocks.back();
    block.Used = size_t(end - block.Memory.Data());
}

} // namespace kadrix
