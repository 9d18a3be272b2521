// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The Windows API as the file layer's Windows branches use it: <windows.h> without its min and max
// macros (which break std::min) and its rarely used parts, and paths in the form its wide-character
// calls take (UTF-16, backslashes). Included only where _WIN32 is defined.
#ifdef _WIN32

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <QDir>
#include <QString>

#include <string>

namespace kadrix {

// The path with Windows' separators, as the wide-character calls (CreateFileW, ...) take it.
inline std::wstring WidePath(const QString& path)
{
    return QDir::toNativeSeparators(path).toStdWString();
}

} // namespace kadrix

#endif
