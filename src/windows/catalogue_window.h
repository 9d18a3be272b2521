// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the dialogs need from the main window, and nothing more: the dialogs write films and pages
// through it without knowing the window.
#include "store/file/catalogue_file.h"
#include "store/rows/catalogue_rows.h"
#include "store/record/film_record.h"
#include "windows/shown_films.h"

#include <QString>

namespace kadrix {

class TCatalogueWindow {
public:
    // The catalogue path as the main window's path field holds it now.
    virtual QString CataloguePath() const = 0;
    // The selected row's texts.
    virtual TFilmRow SelectedRow() const = 0;
    // The films the table shows, in the order it shows them.
    virtual const TShownFilms& ShownFilms() const = 0;
    // Hears of every write made to the catalogue, so that changes can be taken back.
    virtual void RecordChange(const QString& path, const TRecordChange& change) = 0;
    // The reload: settings, then the catalogue file, then the sort.
    virtual void Reload() = 0;
    // Before a change to the catalogue at `path`: its backup for this run. False when none could
    // be made and the person chose not to go on; the change is then not made.
    virtual bool BackUpBeforeChange(const QString& path) = 0;

protected:
    ~TCatalogueWindow() = default;
};

} // namespace kadrix
