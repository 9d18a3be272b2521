#include "settings/ini_file.h"

#include "settings/ini_document.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <limits>
#include <optional>

namespace kadrix {

namespace {

IniDocument Load(const QString& path)
{
    if (!QFileInfo(path).isFile())
        return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return IniDocument::Parse(file.readAll());
}

// A line break inside a name or value is written as a space, so no text can start a new line.
QByteArray SingleLine(QByteArray text)
{
    text.replace('\r', ' ');
    text.replace('\n', ' ');
    return text;
}

// The refusals the system would give before any byte is written: the path is a folder or some
// other non-file, an existing file is read-only, or the folder the file would go in is missing.
bool CanWrite(const QString& path)
{
    const QFileInfo info(path);
    if (info.exists())
        return info.isFile() && info.isWritable();
    return QFileInfo(info.absolutePath()).isDir();
}

// Writes the whole new text beside the old file and renames it into place, so the old file stays
// exactly as it was unless the new one is complete.
void Commit(const QString& path, const IniDocument& before, const IniDocument& after)
{
    if (!CanWrite(path))
        throw SettingsWriteError(path);
    if (after == before)
        return;
    const QByteArray bytes = after.ToBytes();
    // Unbuffered, so a short write (a full disk) shows in write()'s count rather than being lost
    // in a buffered flush that commit() does not check.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) || file.write(bytes) != bytes.size()
        || !file.commit())
        throw SettingsWriteError(path);
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Optional sign, then decimal digits or "$"/"0x" and hexadecimal digits, and nothing else.
std::optional<int> ParseInteger(const QByteArray& text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    bool negative = false;
    if (i < n && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    int base = 10;
    if (i < n && text[i] == '$') {
        base = 16;
        ++i;
    } else if (i + 1 < n && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    if (i == n)
        return std::nullopt;
    const qint64 limit = qint64(std::numeric_limits<int>::max()) + 1;
    qint64 magnitude = 0;
    for (; i < n; ++i) {
        const int digit = HexDigit(text[i]);
        if (digit < 0 || digit >= base)
            return std::nullopt;
        magnitude = magnitude * base + digit;
        if (magnitude > limit)
            return std::nullopt;
    }
    const qint64 value = negative ? -magnitude : magnitude;
    if (value > std::numeric_limits<int>::max())
        return std::nullopt;
    return int(value);
}

} // namespace

SettingsWriteError::SettingsWriteError(const QString& path)
    : SettingsWriteError(QStringLiteral("Unable to write to %1").arg(path), 0)
{
}

SettingsWriteError::SettingsWriteError(const QString& message, int)
    : std::runtime_error(message.toStdString()), m_message(message)
{
}

TIniFile::TIniFile(const QString& path)
    : m_path(path)
{
}

QByteArray TIniFile::ReadString(const QByteArray& section, const QByteArray& key,
                                const QByteArray& defaultValue) const
{
    return Load(m_path).Value(section, key).value_or(defaultValue).left(kMaxValueBytes);
}

int TIniFile::ReadInteger(const QByteArray& section, const QByteArray& key, int defaultValue) const
{
    return ParseInteger(ReadString(section, key, {})).value_or(defaultValue);
}

bool TIniFile::ReadBool(const QByteArray& section, const QByteArray& key, bool defaultValue) const
{
    return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

QList<QByteArray> TIniFile::ReadSection(const QByteArray& section) const
{
    // Names that no longer fit whole are left off, so every listed name names a real key.
    QList<QByteArray> names;
    qsizetype used = 0;
    for (const QByteArray& name : Load(m_path).KeyNames(section)) {
        used += name.size() + 1;
        if (used > kMaxKeyListBytes)
            break;
        names.append(name);
    }
    return names;
}

bool TIniFile::ValueExists(const QByteArray& section, const QByteArray& key) const
{
    return Load(m_path).Value(section, key).has_value();
}

void TIniFile::WriteString(const QByteArray& section, const QByteArray& key, const QByteArray& value)
{
    const IniDocument before = Load(m_path);
    IniDocument after = before;
    after.SetValue(SingleLine(section), SingleLine(key), SingleLine(value));
    Commit(m_path, before, after);
}

void TIniFile::WriteStrings(const QByteArray& section,
                            const QList<std::pair<QByteArray, QByteArray>>& keys)
{
    const QByteArray name = SingleLine(section);
    const IniDocument before = Load(m_path);
    IniDocument after = before;
    for (const auto& [key, value] : keys)
        after.SetValue(name, SingleLine(key), SingleLine(value));
    Commit(m_path, before, after);
}

void TIniFile::WriteInteger(const QByteArray& section, const QByteArray& key, int value)
{
    WriteString(section, key, QByteArray::number(value));
}

void TIniFile::WriteBool(const QByteArray& section, const QByteArray& key, bool value)
{
    WriteString(section, key, value ? "1" : "0");
}

void TIniFile::EraseSection(const QByteArray& section)
{
    const IniDocument before = Load(m_path);
    IniDocument after = before;
    after.EraseSection(SingleLine(section));
    Commit(m_path, before, after);
}

void TIniFile::ReplaceSection(const QByteArray& section,
                              const QList<std::pair<QByteArray, QByteArray>>& keys)
{
    const QByteArray name = SingleLine(section);
    const IniDocument before = Load(m_path);
    IniDocument after = before;
    after.EraseSection(name);
    for (const auto& [key, value] : keys)
        after.SetValue(name, SingleLine(key), SingleLine(value));
    Commit(m_path, before, after);
}

} // namespace kadrix
