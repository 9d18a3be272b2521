#include "settings/parsed_documents.h"

#include "settings/ini_document.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace kadrix {

namespace {

constexpr size_t kKeptFiles = 4;
// A larger file is parsed again when next read rather than held for the life of the process.
constexpr qsizetype kMostKeptBytes = qsizetype(8) << 20;

struct Kept {
    QString Path;
    QByteArray Bytes;   // the file's bytes the document stands for
    std::shared_ptr<const IniDocument> Document;
};

struct KeptDocuments {
    std::mutex Lock;
    std::vector<Kept> Files;   // the most recently used first

    // Puts `kept` first, in place of any earlier document of its file.
    void Keep(Kept kept)
    {
        const auto same = std::find_if(Files.begin(), Files.end(), [&](const Kept& k) { return k.Path == kept.Path; });
        if (same != Files.end())
            Files.erase(same);
        if (kept.Bytes.size() > kMostKeptBytes)
            return;
        if (Files.size() == kKeptFiles)
            Files.pop_back();
        Files.insert(Files.begin(), std::move(kept));
    }
};

KeptDocuments& Documents()
{
    static KeptDocuments documents;
    return documents;
}

} // namespace

std::shared_ptr<const IniDocument> ParsedDocument(const QString& path, const QByteArray& bytes)
{
    KeptDocuments& documents = Documents();
    {
        const std::lock_guard<std::mutex> lock(documents.Lock);
        for (const Kept& kept : documents.Files) {
            if (kept.Path == path && kept.Bytes == bytes)
                return kept.Document;
        }
    }
    auto document = std::make_shared<const IniDocument>(IniDocument::Parse(bytes));
    const std::lock_guard<std::mutex> lock(documents.Lock);
    documents.Keep({path, bytes, document});
    return document;
}

void KeepDocument(const QString& path, const QByteArray& bytes, std::shared_ptr<const IniDocument> document)
{
    KeptDocuments& documents = Documents();
    const std::lock_guard<std::mutex> lock(documents.Lock);
    documents.Keep({path, bytes, std::move(document)});
}

void ForgetParsedDocuments()
{
    KeptDocuments& documents = Documents();
    const std::lock_guard<std::mutex> lock(documents.Lock);
    documents.Files.clear();
}

} // namespace kadrix
