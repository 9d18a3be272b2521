#pragma once
// The settings documents this process last read or wrote, each kept with the file bytes it
// stands for, so that a settings object made over a file whose bytes are unchanged takes the
// document already parsed instead of parsing the whole file again. A file is always read again
// and its bytes compared: a change by anyone, even one that keeps the file's size and time, is
// seen. Only a few files, none of them very large, are kept. The documents are read on one
// thread (their key indexes are built on first use); the lock guards only the list of them.
#include <QByteArray>
#include <QString>

#include <memory>

namespace kadrix {

class IniDocument;

// The document of `bytes`, just read from `path`: the one kept for that file when it stands for
// the same bytes, else a new parse of them, which is then kept.
std::shared_ptr<const IniDocument> ParsedDocument(const QString& path, const QByteArray& bytes);

// Keeps `document`, just written to `path` as `bytes`, for the next reader of that file.
void KeepDocument(const QString& path, const QByteArray& bytes, std::shared_ptr<const IniDocument> document);

// Lets every kept document go: the next read of each file parses it.
void ForgetParsedDocuments();

} // namespace kadrix
