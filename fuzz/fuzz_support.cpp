// SPDX-License-Identifier: GPL-3.0-or-later
#include "fuzz_support.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace kadrix::fuzz {

namespace {

// The folder is made on the first call and kept for the whole process; every later call returns
// the same one.
const QTemporaryDir& ScratchFolder()
{
    // Never freed: it is removed when the process ends normally and libFuzzer's crash exits
    // skip destructors anyway.
    static QTemporaryDir* folder = new QTemporaryDir(QDir::tempPath() + "/kadrix-fuzz-XXXXXX");
    // The lambda runs once with the static's initialisation, so the removal is registered only one
    // time.
    static const bool removeAtExit = [] {
        std::atexit([] { folder->remove(); });
        return true;
    }();
    (void)removeAtExit;
    Check(folder->isValid(), "cannot make a scratch folder");
    return *folder;
}

} // namespace

QString ScratchFile(const char* name)
{
    return ScratchFolder().filePath(QString::fromUtf8(name));
}

QByteArray Bytes(const std::uint8_t* data, std::size_t size)
{
    return QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
}

void WriteFileBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    Check(file.open(QIODevice::WriteOnly | QIODevice::Truncate), "cannot write a scratch file");
    Check(file.write(bytes) == bytes.size(), "short write to a scratch file");
}

QByteArray ReadFileBytes(const QString& path)
{
    QFile file(path);
    Check(file.open(QIODevice::ReadOnly), "cannot read back a scratch file");
    return file.readAll();
}

std::uint8_t InputReader::Byte()
{
    // Past the end each call returns 0 and leaves the position at the end, so choices fall back to
    // their first option.
    return m_at < m_size ? m_data[m_at++] : 0;
}

QByteArray InputReader::Text(int maxLength)
{
    // The length byte is taken modulo maxLength + 1, giving 0 to maxLength, then capped by the
    // bytes left: with maxLength 10 a byte of 200 gives 200 % 11 = 2, and with 1 byte left only 1
    // is taken.
    const std::size_t wanted = Byte() % std::size_t(maxLength + 1);
    const std::size_t length = std::min(wanted, m_size - m_at);
    const QByteArray text(reinterpret_cast<const char*>(m_data + m_at), qsizetype(length));
    m_at += length;
    return text;
}

QByteArray InputReader::Rest()
{
    // After all input is taken this returns an empty array.
    const QByteArray rest(reinterpret_cast<const char*>(m_data + m_at), qsizetype(m_size - m_at));
    m_at = m_size;
    return rest;
}

void Check(bool condition, const char* what)
{
    if (condition)
        return;
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    // Aborting rather than returning makes libFuzzer treat the input as a crash and keep it.
    std::abort();
}

} // namespace kadrix::fuzz
