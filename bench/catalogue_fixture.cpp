// SPDX-License-Identifier: GPL-3.0-or-later
#include "catalogue_fixture.h"

#include "settings/ini_file.h"
#include "settings/preferences.h"
#include "settings/program_paths.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace kadrix::bench {

namespace {

// Holds the single live fixture. It is a function-local static, so it is built on first use and
// destroyed at program exit unless Release frees it sooner.
std::unique_ptr<CatalogueFixture>& Current()
{
    static std::unique_ptr<CatalogueFixture> fixture;
    return fixture;
}

} // namespace

CatalogueFixture& CatalogueFixture::For(const QString& dataFolder, std::int64_t films)
{
    std::unique_ptr<CatalogueFixture>& current = Current();
    // Only the film count is compared, so asking again for the same size with another data folder
    // returns the existing fixture unchanged.
    if (!current || current->m_films != films) {
        // Frees the old fixture first. A plain reset(new ...) would build the new fixture, with
        // its window and temporary folder, while the old one still lived.
        current.reset();
        current.reset(new CatalogueFixture(dataFolder, films));
    }
    return *current;
}

void CatalogueFixture::Release()
{
    Current().reset();
}

QString CatalogueFixture::CatalogueName(std::int64_t films)
{
    // For example, 1000 gives "films-1000.dat".
    return QStringLiteral("films-%1.dat").arg(films);
}

CatalogueFixture::CatalogueFixture(const QString& dataFolder, std::int64_t films)
    : m_films(films)
    , m_catalogue(QDir(dataFolder).absoluteFilePath(CatalogueName(films)))
{
    const QFileInfo info(m_catalogue);
    // When the catalogue is missing, m_fileBytes stays 0 and no settings are written. IsReady then
    // reports false with this message.
    if (!info.isFile()) {
        m_error = QStringLiteral("no catalogue %1: make it with kadrix-gen %2 %1").arg(m_catalogue).arg(films);
        return;
    }
    m_fileBytes = info.size();
    if (!m_folder.isValid()) {
        m_error = QStringLiteral("cannot make a temporary program folder");
        return;
    }
    // The program folder is given with a trailing separator, and the settings file path is derived
    // from it.
    m_state.ProgramFolder = m_folder.path() + QDir::separator();
    // Points the temporary folder's settings at the generated catalogue, so the window that Form
    // makes loads it.
    NameCatalogue(m_catalogue);
}

TForm1& CatalogueFixture::Form()
{
    // Built only on the first call: made, shown and given one event pass. Later calls return the
    // same window without reloading it.
    if (!m_form) {
        m_form = std::make_unique<TForm1>(m_state, m_ui);
        m_form->show();
        UpdateView();
    }
    return *m_form;
}

void CatalogueFixture::UpdateView()
{
    QApplication::processEvents();
}

const QString& CatalogueFixture::WorkCopy()
{
    // Cached only after a live middle film is found. An empty result makes the next call redo the
    // remove, copy and scan.
    if (!m_workCopy.isEmpty())
        return m_workCopy;
    const QString copy = OutputPath(QStringLiteral("work.dat"));
    // QFile::copy refuses to overwrite an existing file, so any earlier copy must go first.
    QFile::remove(copy);
    if (!QFile::copy(m_catalogue, copy))
        return m_workCopy;
    QFile file(copy);
    if (!file.open(QIODevice::ReadOnly))
        return m_workCopy;
    // Any trailing partial record is ignored. The scan starts at the middle record and moves
    // toward the end: with 1000 records it tries 500, then 501 if 500 is deleted. If a read fails
    // or every later record is deleted, m_workCopy stays empty.
    const std::int64_t records = file.size() / kFilmRecordSize;
    for (std::int64_t index = records / 2; index < records; ++index) {
        const bool read = file.seek(index * kFilmRecordSize)
            && file.read(m_middleBytes.data(), kFilmRecordSize) == kFilmRecordSize;
        if (!read)
            break;
        if (!IsDeletedRecord(m_middleBytes.data())) {
            m_middleIndex = index;
            // The raw bytes stay in m_middleBytes; RestoreMiddleFilm writes exactly these back.
            m_middleFilm = DecodeFilmRecord(m_middleBytes.data());
            m_workCopy = copy;
            break;
        }
    }
    return m_workCopy;
}

bool CatalogueFixture::RestoreMiddleFilm() const
{
    // Rewrites only the one record at the middle offset and leaves every other record as it is.
    // Returns false if opening, seeking or writing fails.
    QFile file(m_workCopy);
    return file.open(QIODevice::ReadWrite) && file.seek(m_middleIndex * kFilmRecordSize)
        && file.write(m_middleBytes.data(), kFilmRecordSize) == kFilmRecordSize;
}

void CatalogueFixture::NameCatalogue(const QString& path)
{
    // Writes the path into the settings file inside the temporary program folder, not into the
    // user's own settings.
    TIniFile ini(IniPathFor(m_state.ProgramFolder));
    WriteDBPath(ini, path);
}

} // namespace kadrix::bench
