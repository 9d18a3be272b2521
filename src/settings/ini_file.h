// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The settings (INI) file engine. An object reads the file when first asked and keeps what it
// parsed only while the file stays unchanged on disk (same file, size and modification time, told
// by one status request per read), so a handler's many reads cost one parse and a value written
// by anyone is still seen by the next read. Every write replaces the whole file atomically (a new
// file beside the old one, renamed into place). Names are compared ignoring letter case; texts
// are Windows-1251 bytes.
#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>
#include <stdexcept>
#include <utility>

namespace kadrix {

class IniDocument;

// A write the system refused: "Unable to write to " + the settings file's full path.
class SettingsWriteError : public std::runtime_error {
public:
    explicit SettingsWriteError(const QString& path);
    QString Message() const { return m_message; }

private:
    SettingsWriteError(const QString& message, int);

    QString m_message;
};

constexpr int kMaxValueBytes = 2047;        // a value is read back at most this long
constexpr int kMaxKeyListBytes = 16384;     // a key list, one terminating byte per name
// A larger settings file is never read (it reads as one that cannot be read) nor written: the
// program's own settings take a few kilobytes, and the lines of a file hundreds of megabytes
// long would not fit in memory.
constexpr qint64 kMaxSettingsFileBytes = qint64(64) << 20;

// True when a value written to the file reads back byte for byte: no line break (written as a
// space), no blank at either end (trimmed on reading) and no longer than a value is read back.
bool ReadsBackUnchanged(const QByteArray& value);

class TIniFile {
public:
    explicit TIniFile(const QString& path);
    ~TIniFile();
    TIniFile(const TIniFile&) = delete;
    TIniFile& operator=(const TIniFile&) = delete;
    const QString& FileName() const { return m_path; }

    QByteArray ReadString(const QByteArray& section, const QByteArray& key, const QByteArray& defaultValue) const;
    // Decimal with an optional sign, or hexadecimal after "$" or "0x"; otherwise the default.
    int ReadInteger(const QByteArray& section, const QByteArray& key, int defaultValue) const;
    // An integer read with the default 1 or 0; true for anything but 0.
    bool ReadBool(const QByteArray& section, const QByteArray& key, bool defaultValue) const;
    // The key names of a section in file order (empty when the section is missing).
    QList<QByteArray> ReadSection(const QByteArray& section) const;
    // ReadString of every name ReadSection lists, in that order, from one reading of the file.
    QList<QByteArray> ReadSectionValues(const QByteArray& section) const;
    // Whether the section holds the key (an empty value counts as present).
    bool ValueExists(const QByteArray& section, const QByteArray& key) const;
    // Why the file, which exists, cannot be read (every read then gives the default and every write
    // is refused); empty when it can be read or is missing.
    QString UnreadableReason() const;

    // Writes throw SettingsWriteError before anything changes when the file cannot be replaced,
    // and also when it exists but cannot be read (or is larger than kMaxSettingsFileBytes), so
    // that settings no one could read are never replaced by the few keys of one write.
    void WriteString(const QByteArray& section, const QByteArray& key, const QByteArray& value);
    void WriteInteger(const QByteArray& section, const QByteArray& key, int value);
    void WriteBool(const QByteArray& section, const QByteArray& key, bool value);
    void EraseSection(const QByteArray& section);
    // EraseSection followed by WriteString of each pair in order, as one replacement of the file.
    void ReplaceSection(const QByteArray& section, const QList<std::pair<QByteArray, QByteArray>>& keys);
    // Writes several keys of one section as WriteString one after another would, replacing the
    // file once.
    void WriteStrings(const QByteArray& section, const QList<std::pair<QByteArray, QByteArray>>& keys);

    // Between BeginUpdate and EndUpdate writes only change the document in memory (reads see
    // them); EndUpdate replaces the file once with all of them, or throws and changes nothing.
    void BeginUpdate();
    void EndUpdate();

private:
    struct Snapshot;
    // The file as it is now, read again only when it changed since last read or written.
    std::shared_ptr<const Snapshot> Current() const;
    // What reads answer from: the pending document inside an update, else the file.
    std::shared_ptr<const IniDocument> ReadDocument() const;
    // Applies one edit: to the pending document inside an update, else to the file at once.
    template <typename Edit>
    void Change(const Edit& edit);
    void Commit(IniDocument after);

    QString m_path;
    mutable std::shared_ptr<const Snapshot> m_snapshot;   // the file as last read or written
    std::unique_ptr<IniDocument> m_pending;               // inside BeginUpdate/EndUpdate
};

} // namespace kadrix
