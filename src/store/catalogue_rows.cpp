#include "store/catalogue_rows.h"

namespace kadrix {

TFilmRow TCatalogueRows::Row(int row) const
{
    TFilmRow texts;
    for (int column = 0; column < kColumnCount; ++column) {
        const std::string_view text = Text(row, column);
        texts[size_t(column)] = QByteArray(text.data(), qsizetype(text.size()));
    }
    return texts;
}

void TCatalogueRows::Append(const TFilmRecord& record)
{
    const TFilmRecordBytes bytes = EncodeFilmRecord(record);
    Append(bytes.data());
}

} // namespace kadrix
