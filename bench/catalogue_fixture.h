// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the benchmarks of one catalogue size share: the generated catalogue, a temporary program
// folder whose settings name it, the main window over that folder, and a copy of the catalogue
// that the delete and update benchmarks change and put back.
#include "store/record/film_record.h"
#include "windows/main/Unit1.h"
#include "windows/program_state.h"
#include "windows/ui_services.h"

#include <QTemporaryDir>

#include <cstdint>
#include <memory>

namespace kadrix::bench {

// Answers nothing and shows nothing: the commands measured never ask the user.
class SilentUi : public TUiServices {
public:
    void ShowMessage(QWidget*, const QString&, const QString&) override {}
    void ShowDetailedMessage(QWidget*, const QString&, const QString&, const QString&) override {}
    bool AskYesNo(QWidget*, const QString&, const QString&) override { return false; }
    bool ExecuteOpenDialog(QWidget*, TFileDialogState&) override { return false; }
    bool ExecuteSaveDialog(QWidget*, TFileDialogState&) override { return false; }
    void OpenUrl(const QString&) override {}
    void ShowError(QWidget*, const QString&) override {}
    void Beep() override {}
};

class CatalogueFixture {
public:
    // The fixture of `films` films, whose catalogue is films-N.dat in `dataFolder`. One size is
    // kept at a time: asking for another size frees the one before.
    static CatalogueFixture& For(const QString& dataFolder, std::int64_t films);
    static void Release();

    // The name of the catalogue of `films` films in a data folder.
    static QString CatalogueName(std::int64_t films);

    // False (with a reason) when the catalogue is missing or the folder cannot be made.
    bool IsReady() const { return m_error.isEmpty(); }
    const QString& Error() const { return m_error; }
    const QString& CataloguePath() const { return m_catalogue; }
    std::int64_t FileBytes() const { return m_fileBytes; }
    QString OutputPath(const QString& name) const { return m_folder.filePath(name); }

    // The main window over the program folder, shown; made (and so loaded) when first asked.
    TForm1& Form();
    // Lets the window catch up with what the last command changed (layout and painting).
    static void UpdateView();

    // A copy of the catalogue for commands that change it, with the live film nearest its middle.
    const QString& WorkCopy();
    std::int64_t MiddleIndex() const { return m_middleIndex; }
    const TFilmRecord& MiddleFilm() const { return m_middleFilm; }
    // Writes the middle film's original bytes back to the work copy.
    bool RestoreMiddleFilm() const;
    // Names the catalogue the main window loads on its next reload (the settings' path).
    void NameCatalogue(const QString& path);

private:
    CatalogueFixture(const QString& dataFolder, std::int64_t films);

    std::int64_t m_films;
    QString m_catalogue;
    std::int64_t m_fileBytes = 0;
    QString m_error;
    QTemporaryDir m_folder;
    TProgramState m_state;
    SilentUi m_ui;
    std::unique_ptr<TForm1> m_form;
    QString m_workCopy;
    std::int64_t m_middleIndex = -1;
    TFilmRecord m_middleFilm;
    TFilmRecordBytes m_middleBytes{};
};

} // namespace kadrix::bench
