// SPDX-License-Identifier: GPL-3.0-or-later
// Arbitrary chosen names: the page name always ends in ".htm" or ".html" in some letter case,
// and is the chosen name itself exactly when that already ends so, else the name + ".htm".
#include "fuzz_support.h"

#include "export/html_writer.h"

#include <cstring>

using namespace kadrix;
using kadrix::fuzz::Check;

namespace {

bool EndsInHtmlExtension(const QString& name)
{
    return name.endsWith(QLatin1String(".htm"), Qt::CaseInsensitive)
        || name.endsWith(QLatin1String(".html"), Qt::CaseInsensitive);
}

// The name read three ways, so that every kind of character reaches the rule.
QString NameFrom(const QByteArray& bytes)
{
    if (bytes.isEmpty())
        return {};
    const QByteArray rest = bytes.mid(1);
    switch (static_cast<unsigned char>(bytes[0]) % 3) {
    case 0:
        return QString::fromUtf8(rest);
    case 1:
        return QString::fromLatin1(rest);
    default: {
        QString text(rest.size() / 2, Qt::Uninitialized);
        std::memcpy(text.data(), rest.constData(), size_t(text.size()) * sizeof(QChar));
        return text;
    }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString chosen = NameFrom(fuzz::Bytes(data, size));
    const QString name = HtmlFileName(chosen);
    Check(EndsInHtmlExtension(name), "the page name ends in .htm or .html");
    Check(name == (EndsInHtmlExtension(chosen) ? chosen : chosen + ".htm"),
          "the name is kept when it ends so, else .htm is appended");
    return 0;
}
