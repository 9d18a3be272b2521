// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// "Возможные дубликаты": the groups of shown films that are probably one film entered twice (see
// likely_duplicates.h), each group's films side by side with all their fields, the fields that
// differ marked. Not modal: selecting a film selects it in the main table, where it can be
// changed; "Удалить" deletes it through the main window, as Del there does, and the keyboard
// stays here, on the next film of the groups.
#include "store/rows/catalogue_rows.h"
#include "store/reports/likely_duplicates.h"
#include "windows/shown_films.h"
#include "windows/ui_services.h"

#include <QAbstractItemModel>
#include <QDialog>

#include <cstdint>
#include <optional>
#include <vector>

class QLabel;
class QPushButton;
class QTreeView;

namespace kadrix {

// The groups as a tree: a line for each group, its films below it with their seventeen texts,
// read from the shown films' rows when shown. The groups go as soon as the rows are about to be
// replaced: their row indices would name other films then.
class TDuplicatesModel : public QAbstractItemModel {
    Q_OBJECT
public:
    explicit TDuplicatesModel(const TShownFilms& shown, QObject* parent = nullptr);

    // Shows groups of the shown films' rows.
    void Reset(std::vector<TDuplicateGroup> groups);
    // Shows no group.
    void Clear();
    const std::vector<TDuplicateGroup>& Groups() const { return m_groups; }
    // The record index (in the catalogue file) of a film of a group.
    std::int64_t Position(int row) const { return Rows().Position(row); }
    // The row of the film at an index; -1 for a group's line.
    int RowAt(const QModelIndex& index) const;
    // The index of the film of a record, invalid when no group holds it.
    QModelIndex IndexOfFilm(std::int64_t position) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    // A differing field's tooltip: the whole texts of the group's films in that column, one a
    // line and each in guillemets, so that texts cut off alike ("Матрица" and "Матрица.") show
    // where they differ.
    QString DifferingTexts(const TDuplicateGroup& group, int column) const;
    const TCatalogueRows& Rows() const { return m_shown.Rows().Rows; }

    const TShownFilms& m_shown;
    std::vector<TDuplicateGroup> m_groups;
};

class TDuplicatesWindow : public QDialog {
    Q_OBJECT
public:
    // The groups are of `shown`; while the window is open, they are found again whenever the
    // films change (a reload, a delete).
    TDuplicatesWindow(TUiServices& ui, const TShownFilms& shown, QWidget* owner);

    // Finds the groups among the shown films and shows the window beside its owner. A search
    // that takes long shows its progress; "Отмена" there leaves the window closed.
    void Open();
    // A widget of the owner the window is placed not to cover where the screen allows (the
    // main table, where the films chosen here are shown).
    void KeepInSight(const QWidget* widget) { m_keptInSight = widget; }
    // Finds the groups again after the catalogue changed; the film selected stays selected while
    // it is still in a group. "Отмена" in the progress of a long search closes the window, which
    // has no groups to show then; false so.
    bool Refresh();

    TDuplicatesModel& Model() { return m_model; }
    // The record of the film selected, if one is.
    std::optional<std::int64_t> SelectedFilm() const;
    // Selects a film's line, as a click would.
    bool SelectFilm(std::int64_t position);

    // Handlers.
    void DeleteClick();

    QLabel* SummaryLabel = nullptr;
    QTreeView* GroupView = nullptr;
    QLabel* EmptyLabel = nullptr;
    QPushButton* DeleteButton = nullptr;
    QPushButton* CloseButton = nullptr;

signals:
    // A film was selected: the main table is to select it and show it.
    void FilmSelected(qint64 position);
    // Enter or a double-click on a film: the main table is to take the keyboard with it selected.
    void FilmActivated(qint64 position);
    // "Удалить" or Del on a film: the main window is to delete it as its own Del does.
    void DeleteAsked(qint64 position);
    // Ctrl+Z here takes back the last change, as in the main window.
    void UndoAsked();

private:
    // The shown films' rows are about to go: the groups are let go of until the next Refresh.
    void ForgetGroups();
    void SelectionChanged();
    // The films of the groups after a film, in the tree's order, then those before it, nearest
    // first: where the selection goes when the film is deleted.
    std::vector<std::int64_t> FilmsAround(std::int64_t position) const;
    // Stands below the owner, or above it where the screen has no room below; with no room
    // above either, below the widget kept in sight, made shorter; else at the screen's foot.
    void PlaceBesideOwner();
    // Sets the window's height and lays the list and buttons out in it.
    void SetClientHeight(int height);

    TUiServices& m_ui;
    const TShownFilms& m_shown;
    TDuplicatesModel m_model;
    QLabel* m_hint = nullptr;
    const QWidget* m_keptInSight = nullptr;
    bool m_filling = false;   // the tree is being filled, not clicked
    std::optional<std::int64_t> m_selectedBefore;   // from ForgetGroups to Refresh
};

} // namespace kadrix
