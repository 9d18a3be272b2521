#include "import/csv_reader.h"

namespace kadrix {

TDetectedEncoding DetectEncoding(QByteArrayView)
{
    return {};
}

TDecodedText DecodeText(QByteArrayView, TextEncoding)
{
    return {};
}

QChar DetectSeparator(QStringView)
{
    return QLatin1Char(';');
}

TCsvTable ParseCsv(QStringView, QChar, qsizetype)
{
    return {};
}

} // namespace kadrix
