// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// "Резервные копии": the generations of the catalogue shown, each with its moment, films, size and
// how the catalogue has changed since; one of them written back over the catalogue (after the
// state now is backed up too), or saved to a file of the person's choosing. Enter or a double-click
// on a generation lists the films changed since, by title, with the fields changed.
#include "store/history/catalogue_backups.h"
#include "windows/program_state.h"
#include "windows/ui_services.h"

#include <QDialog>

#include <vector>

class QLabel;
class QPushButton;
class QTreeWidget;

namespace kadrix {

class TChangeBackups;

// The films added, removed and changed since one generation, in record order.
class TGenerationChangesWindow : public QDialog {
    Q_OBJECT
public:
    explicit TGenerationChangesWindow(QWidget* parent);

    // Lists how the catalogue has changed since the generation; false when "Отмена" in the
    // progress of a long comparison stopped it (the window is not to be shown then).
    bool Open(const TGeneration& generation, const QString& cataloguePath);

    QLabel* SummaryLabel = nullptr;
    QTreeWidget* FilmList = nullptr;
    QPushButton* CloseButton = nullptr;
};

class TBackupsWindow : public QDialog {
    Q_OBJECT
public:
    TBackupsWindow(const TProgramState& state, TUiServices& ui, TChangeBackups& backups, QWidget* parent);

    // Lists the catalogue's generations, newest first and selected, comparing each with the file
    // as it is now; then the window is to be shown (exec), unless "Отмена" in the progress of
    // long comparisons stopped them (false).
    bool Open(const QString& cataloguePath);

    // Handlers.
    void RestoreClick();
    void SaveAsClick();
    // Enter or a double-click on a generation: the films changed since, in a window of their own.
    void ShowChangesClick();

    // The generations listed, in the list's order.
    const std::vector<TGeneration>& Generations() const { return m_generations; }

    QLabel* PathLabel = nullptr;
    QTreeWidget* GenerationList = nullptr;
    QLabel* EmptyLabel = nullptr;
    QPushButton* RestoreButton = nullptr;
    QPushButton* SaveAsButton = nullptr;
    QPushButton* CloseButton = nullptr;
    TFileDialogState SaveDialog;
    // The films changed since a generation; null until first asked for.
    TGenerationChangesWindow* ChangesWindow = nullptr;

signals:
    // The generation made at `restored` was written over the catalogue: the main window forgets its
    // changes and reloads. `before` is the generation of the catalogue as it was just before, empty
    // when the restore went on without one.
    void CatalogueReplaced(const QString& before, const QDateTime& restored);

private:
    // The generation of the selected row, or null.
    const TGeneration* Selected() const;

    const TProgramState& m_state;
    TUiServices& m_ui;
    TChangeBackups& m_backups;
    QString m_catalogue;
    std::vector<TGeneration> m_generations;
    QString m_savedGeneration;   // the generation the save dialog's name was made for
};

// A size as the window shows it: bytes, КБ or МБ.
QString ShownSize(std::int64_t bytes);
// How the catalogue has changed since a generation, in words.
QString ShownDifference(const TGenerationSummary& summary);
// The name "Сохранить как…" offers for a generation of a catalogue: the catalogue's name and the
// generation's moment to the second, in `folder`.
QString SuggestedCopyName(const QString& folder, const QString& cataloguePath, const QDateTime& made);

} // namespace kadrix
