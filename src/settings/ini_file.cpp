// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/ini_file.h"

#include "settings/ini_document.h"
#include "settings/settings_log.h"
#include "store/file/file_paths.h"
#include "store/file/save_file.h"

#include <QFile>

#include <algorithm>
#include <limits>
#include <optional>

namespace kadrix {

namespace {

// A line break inside a name or value is written as a space, so no text can start a new line.
QByteArray SingleLine(QByteArray text)
{
    // Each CR and LF becomes one space, so "a\r\nb" becomes "a  b".
    text.replace('\r', ' ');
    text.replace('\n', ' ');
    return text;
}

bool HasLineBreak(const QByteArray& text)
{
    return text.contains('\r') || text.contains('\n');
}

QList<std::pair<QByteArray, QByteArray>> SingleLines(const QList<std::pair<QByteArray, QByteArray>>& keys)
{
    // When no pair holds a break the list is returned as it is, with no new list built.
    const bool allSingle = std::none_of(keys.begin(), keys.end(), [&](const auto& pair) {
        return HasLineBreak(pair.first) || HasLineBreak(pair.second);
    });
    if (allSingle)
        return keys;
    QList<std::pair<QByteArray, QByteArray>> lines;
    lines.reserve(keys.size());
    for (const auto& [key, value] : keys)
        lines.append({SingleLine(key), SingleLine(value)});
    return lines;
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
    // For "-$80" the sign sets negative, "$" selects base 16 and the digits give 128, so the
    // result is -128; "", "-", "0x" and " 5" all give nullopt.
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
    // The limit is INT_MAX + 1 so that "-2147483648" parses to INT_MIN, while "2147483648" passes
    // the loop and is refused after it; stopping once the magnitude passes the limit keeps
    // magnitude * 16 + 15 within qint64.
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

bool ReadsBackUnchanged(const QByteArray& value)
{
    const auto isBlank = [](char c) { return c == ' ' || c == '\t'; };
    // A value reads back the same only if ReadString's cut at kMaxValueBytes leaves it whole,
    // SingleLine leaves it alone, and Value's trimming finds no blank at either end.
    if (value.size() > kMaxValueBytes || value.contains('\r') || value.contains('\n'))
        return false;
    return value.isEmpty() || (!isBlank(value.front()) && !isBlank(value.back()));
}

// Delegates to the message form; the int only tells the two constructors apart.
SettingsWriteError::SettingsWriteError(const QString& path)
    : SettingsWriteError(QStringLiteral("Unable to write to %1").arg(path), 0)
{
}

SettingsWriteError::SettingsWriteError(const QString& message, int)
    : std::runtime_error(message.toStdString()), m_message(message)
{
}

struct TIniFile::Snapshot {
    // A snapshot whose file is not read keeps this empty document, so it reads as a file with no
    // sections.
    std::shared_ptr<const IniDocument> Document = std::make_shared<const IniDocument>();
    TFileStamp Stamp;
    bool Unreadable = false;   // the file exists but could not be read
    QString Reason;            // why, when Unreadable
};

TIniFile::TIniFile(const QString& path)
    : m_path(path)
{
}

TIniFile::~TIniFile() = default;

std::shared_ptr<const TIniFile::Snapshot> TIniFile::Current() const
{
    const TFileStamp stamp = ReadFileStamp(m_path);
    // The file is read again only when its stamp differs from the cached one.
    if (m_snapshot && m_snapshot->Stamp == stamp)
        return m_snapshot;
    auto snapshot = std::make_shared<Snapshot>();
    snapshot->Stamp = stamp;
    // Only a regular file is read: a pipe would wait for a writer. Anything else reads as empty
    // and cannot be written (CanWriteFile). A file too large to be the program's settings reads as
    // one that cannot be read.
    if (stamp.Regular) {
        QFile file(m_path);
        QByteArray bytes;
        // The stamp's size is checked before reading so an oversized file is not loaded, and the
        // bytes read are checked after, since the file can grow between the two.
        if (stamp.Size <= kMaxSettingsFileBytes && file.open(QIODevice::ReadOnly))
            bytes = file.readAll();
        if (file.isOpen() && file.error() == QFileDevice::NoError && bytes.size() <= kMaxSettingsFileBytes) {
            snapshot->Document = std::make_shared<const IniDocument>(IniDocument::Parse(bytes));
        } else {
            snapshot->Unreadable = true;
            // The size reason is given when either the stamped size or the bytes read pass the
            // limit; the shift by 20 turns the byte limit into MiB.
            snapshot->Reason = std::max<std::int64_t>(stamp.Size, bytes.size()) > kMaxSettingsFileBytes
                ? QStringLiteral("The file is larger than %1 MiB").arg(kMaxSettingsFileBytes >> 20)
                : file.errorString();
        }
    }
    m_snapshot = std::move(snapshot);
    return m_snapshot;
}

std::shared_ptr<const IniDocument> TIniFile::ReadDocument() const
{
    if (m_pending)
        return std::shared_ptr<const IniDocument>(std::shared_ptr<void>(), m_pending.get());
    return Current()->Document;
}

QByteArray TIniFile::ReadString(const QByteArray& section, const QByteArray& key,
                                const QByteArray& defaultValue) const
{
    return ReadDocument()->Value(section, key).value_or(defaultValue).left(kMaxValueBytes);
}

int TIniFile::ReadInteger(const QByteArray& section, const QByteArray& key, int defaultValue) const
{
    // A missing key reads as empty, which ParseInteger refuses, so missing and unparsable values
    // both give defaultValue.
    return ParseInteger(ReadString(section, key, {})).value_or(defaultValue);
}

bool TIniFile::ReadBool(const QByteArray& section, const QByteArray& key, bool defaultValue) const
{
    // Any nonzero integer is true; the default goes in as 1 or 0 so it comes back through the same
    // test.
    return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

QList<QByteArray> TIniFile::ReadSection(const QByteArray& section) const
{
    // Names that no longer fit whole are left off, so every listed name names a real key.
    const std::shared_ptr<const IniDocument> document = ReadDocument();
    QList<QByteArray> names;
    qsizetype used = 0;
    for (const QByteArray& name : document->KeyNames(section)) {
        used += name.size() + 1;
        if (used > kMaxKeyListBytes)
            break;
        names.append(name);
    }
    return names;
}

QList<QByteArray> TIniFile::ReadSectionValues(const QByteArray& section) const
{
    // Cut at the same kMaxKeyListBytes as ReadSection, so these values line up with its names by
    // index.
    QList<QByteArray> values = ReadDocument()->SectionValues(section, kMaxKeyListBytes);
    for (QByteArray& value : values) {
        if (value.size() > kMaxValueBytes)
            value.truncate(kMaxValueBytes);
    }
    return values;
}

bool TIniFile::ValueExists(const QByteArray& section, const QByteArray& key) const
{
    return ReadDocument()->Value(section, key).has_value();
}

QString TIniFile::UnreadableReason() const
{
    return Current()->Reason;
}

template <typename Edit>
void TIniFile::Change(const Edit& edit)
{
    // Between BeginUpdate and EndUpdate the edit changes only the pending document, and nothing is
    // written until EndUpdate.
    if (m_pending) {
        edit(*m_pending);
        return;
    }
    // The edit works on a copy, so when Commit throws the cached snapshot still holds the file as
    // read.
    IniDocument after = *Current()->Document;
    edit(after);
    Commit(std::move(after));
}

void TIniFile::Commit(IniDocument after)
{
    const std::shared_ptr<const Snapshot> before = Current();
    // Refused ahead of the comparison below, so even an edit that changed nothing throws, and an
    // unreadable file is never replaced by edits made to the empty document it read as.
    if (before->Unreadable || !CanWriteFile(m_path)) {
        qCWarning(lcSettings).noquote() << "refused to write the settings file" << m_path
                                        << (before->Unreadable ? ": it could not be read" : ": it cannot be written");
        throw SettingsWriteError(m_path);
    }
    // Writing a value that is already there, for one, changes no line and leaves the file
    // untouched.
    if (after == *before->Document)
        return;
    // The document written is kept as the bytes on disk hold it. A file too large to read back
    // is not written.
    const QByteArray bytes = after.Compact();
    const auto write = [&](QIODevice& file) { return file.write(bytes) == bytes.size(); };
    if (bytes.size() > kMaxSettingsFileBytes) {
        qCWarning(lcSettings).noquote() << "refused to write the settings file" << m_path << ": too large," << bytes.size()
                                        << "bytes";
        throw SettingsWriteError(m_path);
    }
    if (const TWriteResult saved = SaveWholeFile(m_path, write); !saved) {
        qCWarning(lcSettings).noquote() << "could not write the settings file" << m_path << ":" << saved.Reason();
        throw SettingsWriteError(m_path);
    }
    auto written = std::make_shared<Snapshot>();
    written->Document = std::make_shared<const IniDocument>(std::move(after));
    // The stamp is taken after the write, so the next Current matches it and reuses this document
    // instead of reading the file back.
    written->Stamp = ReadFileStamp(m_path);
    m_snapshot = std::move(written);
}

void TIniFile::BeginUpdate()
{
    // A second BeginUpdate keeps the pending edits, and one EndUpdate ends the update however many
    // began it.
    if (!m_pending)
        m_pending = std::make_unique<IniDocument>(*Current()->Document);
}

void TIniFile::EndUpdate()
{
    if (!m_pending)
        return;
    // m_pending is cleared before Commit, so when Commit throws the pending edits are dropped and
    // reads go back to the file.
    const std::unique_ptr<IniDocument> pending = std::move(m_pending);
    Commit(std::move(*pending));
}

void TIniFile::WriteString(const QByteArray& section, const QByteArray& key, const QByteArray& value)
{
    // Line breaks are replaced here because IniDocument needs names and values on single lines.
    Change([&](IniDocument& document) { document.SetValue(SingleLine(section), SingleLine(key), SingleLine(value)); });
}

void TIniFile::WriteStrings(const QByteArray& section,
                            const QList<std::pair<QByteArray, QByteArray>>& keys)
{
    Change([&](IniDocument& document) { document.SetValues(SingleLine(section), SingleLines(keys)); });
}

void TIniFile::WriteInteger(const QByteArray& section, const QByteArray& key, int value)
{
    WriteString(section, key, QByteArray::number(value));
}

void TIniFile::WriteBool(const QByteArray& section, const QByteArray& key, bool value)
{
    // Written as "1" or "0", which ReadBool reads back.
    WriteString(section, key, value ? "1" : "0");
}

void TIniFile::EraseSection(const QByteArray& section)
{
    Change([&](IniDocument& document) { document.EraseSection(SingleLine(section)); });
}

void TIniFile::ReplaceSection(const QByteArray& section,
                              const QList<std::pair<QByteArray, QByteArray>>& keys)
{
    Change([&](IniDocument& document) { document.ReplaceSection(SingleLine(section), SingleLines(keys)); });
}

} // namespace kadrix
