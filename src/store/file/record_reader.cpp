// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/file/record_reader.h"

#include <algorithm>

namespace kadrix {

// The block size is fixed here from the records left after the file's position (at least 1, at
// most mostBlockRecords), and the buffer holds that many records.
RecordReader::RecordReader(RecordFile& file, int recordSize, std::int64_t mostBlockRecords, std::int64_t end)
    : m_file(file)
    , m_recordSize(recordSize)
    , m_blockRecords(file.BlockRecords(mostBlockRecords))
    , m_end(end)
    , m_block(size_t(m_blockRecords) * size_t(m_recordSize))
    , m_first(file.Position())
{
}

bool RecordReader::Next()
{
    m_first = m_file.Position();
    m_count = 0;
    // With kToTheEnd, the file's current record count bounds the reading; otherwise `end` does.
    // For example, end 10 at position 8 leaves 2.
    const std::int64_t left = m_end == kToTheEnd ? m_file.RecordCount() - m_first : m_end - m_first;
    if (m_failed || left <= 0)
        return false;
    m_count = m_file.Read(m_block.data(), std::min(m_blockRecords, left));
    // After a failed read, m_failed makes every later Next return false.
    if (m_count < 0) {
        m_count = 0;
        m_failed = true;
    }
    return m_count > 0;
}

} // namespace kadrix
