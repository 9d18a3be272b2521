#pragma once
// The settings (INI) file engine. Every call reads the file afresh, so nothing is cached; every
// write replaces the whole file atomically (a new file beside the old one, renamed into place).
// Names are compared ignoring letter case; texts are Windows-1251 bytes.
#include <QByteArray>
#include <QList>
#include <QString>

#include <stdexcept>
#include <utility>

namespace kadrix {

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

class TIniFile {
public:
    explicit TIniFile(const QString& path);
    const QString& FileName() const { return m_path; }

    QByteArray ReadString(const QByteArray& section, const QByteArray& key, const QByteArray& defaultValue) const;
    // Decimal with an optional sign, or hexadecimal after "$" or "0x"; otherwise the default.
    int ReadInteger(const QByteArray& section, const QByteArray& key, int defaultValue) const;
    // An integer read with the default 1 or 0; true for anything but 0.
    bool ReadBool(const QByteArray& section, const QByteArray& key, bool defaultValue) const;
    // The key names of a section in file order (empty when the section is missing).
    QList<QByteArray> ReadSection(const QByteArray& section) const;
    // Whether the section holds the key (an empty value counts as present).
    bool ValueExists(const QByteArray& section, const QByteArray& key) const;

    // Writes throw SettingsWriteError before anything changes when the file cannot be replaced.
    void WriteString(const QByteArray& section, const QByteArray& key, const QByteArray& value);
    void WriteInteger(const QByteArray& section, const QByteArray& key, int value);
    void WriteBool(const QByteArray& section, const QByteArray& key, bool value);
    void EraseSection(const QByteArray& section);
    // EraseSection followed by WriteString of each pair in order, as one replacement of the file.
    void ReplaceSection(const QByteArray& section, const QList<std::pair<QByteArray, QByteArray>>& keys);
    // Writes several keys of one section as WriteString one after another would, replacing the
    // file once.
    void WriteStrings(const QByteArray& section, const QList<std::pair<QByteArray, QByteArray>>& keys);

private:
    QString m_path;
};

} // namespace kadrix
