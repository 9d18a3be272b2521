// SPDX-License-Identifier: GPL-3.0-or-later
#include "windows/import/import_window.h"

#include "settings/import_mappings.h"
#include "store/record/cp1251.h"
#include "windows/controls/form_controls.h"
#include "windows/controls/form_style.h"
#include "windows/handler_guard.h"
#include "windows/import/import_texts.h"
#include "windows/controls/progress_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QScrollBar>
#include <QTableWidget>

#include <algorithm>

namespace kadrix {

namespace {

constexpr int kClientWidth = 800;
constexpr int kClientHeight = 566;
// RowList names at most this many rows; 53 rows give the first 50 numbers followed by " и ещё 3".
constexpr int kMostRowsListed = 50;
// The preview's place below a list's choices; a catalogue has none, and its preview takes their room.
constexpr int kPreviewTop = 252;
constexpr int kPreviewHeight = 196;
// A catalogue's preview starts here and ends where a list's does, at 252 + 196 = 448, so it is 448
// − 48 = 400 pixels high.
constexpr int kCataloguePreviewTop = 48;

// Counts are written with Russian digit grouping, as in every summary of the window.
QString Count(qint64 count)
{
    return QLocale(QLocale::Russian, QLocale::Russia).toString(count);
}

// Each drop-down has the form's height of 21; the constructor fills its items before connecting
// any handler, so filling runs no ChoiceChanged.
QComboBox* AddChoiceBox(QWidget* window, const char* name, const QStringList& items, int left, int top, int width)
{
    auto* box = new QComboBox(window);
    box->setObjectName(QString::fromLatin1(name));
    box->addItems(items);
    Place(box, left, top, width, 21);
    return box;
}

// The tables only show: nothing in them can be selected or edited.
QTableWidget* AddTable(QWidget* window, const char* name, int left, int top, int width, int height)
{
    auto* table = new QTableWidget(window);
    table->setObjectName(QString::fromLatin1(name));
    table->setSelectionMode(QAbstractItemView::NoSelection);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->verticalHeader()->setDefaultSectionSize(20);
    table->horizontalHeader()->setHighlightSections(false);
    table->setWordWrap(false);
    // Tab goes on to the next control, as in every window of the program.
    table->setTabKeyNavigation(false);
    Place(table, left, top, width, height);
    return table;
}

// "2, 5, 7" for the rows of a list, cut after the first few.
QString RowList(const QList<int>& rows)
{
    QStringList shown;
    // Both bounds hold: a list shorter than kMostRowsListed is shown whole.
    for (qsizetype i = 0; i < rows.size() && i < kMostRowsListed; ++i)
        shown << QString::number(rows[i]);
    QString text = shown.join(QStringLiteral(", "));
    if (rows.size() > kMostRowsListed)
        text += QStringLiteral(" и ещё ") + Count(rows.size() - kMostRowsListed);
    return text;
}

} // namespace

// The order matches EncodingBox's items, because the box's index is turned into an encoding here
// (ChoiceChanged) and back (ShowChoices).
QList<TextEncoding> ListedEncodings()
{
    return {TextEncoding::Utf8, TextEncoding::Utf16, TextEncoding::Windows1251, TextEncoding::Koi8R, TextEncoding::Cp866};
}

// The order matches SeparatorBox's items, for the same index lookups both ways as the encodings.
QList<QChar> ListedSeparators()
{
    return {QLatin1Char(';'), QLatin1Char(','), QLatin1Char('\t')};
}

TImportWindow::TImportWindow(const TProgramState& state, const TShownFilms& shown, TUiServices& ui, QWidget* parent)
    : QDialog(parent), m_state(state), m_shown(shown), m_ui(ui)
{
    setObjectName(QStringLiteral("ImportWindow"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowCloseButtonHint);
    setWindowTitle(ImportCaption());
    setFont(FormFont());
    setFixedSize(kClientWidth, kClientHeight);

    PathLabel = AddLabel(this, QStringLiteral("PathLabel"), QString(), 8, 8);
    // The path spans the window less its 8-pixel margins on both sides.
    PathLabel->setFixedWidth(kClientWidth - 16);

    QLabel* encodingLabel = AddLabel(this, QStringLiteral("EncodingLabel"), QStringLiteral("Кодировка:"), 8, 35);
    EncodingBox = AddChoiceBox(this, "EncodingBox",
                               {QStringLiteral("UTF-8"), QStringLiteral("UTF-16"), QStringLiteral("Windows-1251"),
                                QStringLiteral("KOI8-R"), QStringLiteral("CP866")},
                               78, 32, 120);
    QLabel* separatorLabel = AddLabel(this, QStringLiteral("SeparatorLabel"), QStringLiteral("Разделитель:"), 214, 35);
    SeparatorBox = AddChoiceBox(this, "SeparatorBox",
                                {QStringLiteral("точка с запятой (;)"), QStringLiteral("запятая (,)"),
                                 QStringLiteral("табуляция")},
                                290, 32, 150);
    // The sheet choice sits where the encoding choice does and SheetBox spans both text boxes: a
    // workbook shows the sheet, a text file the encoding and separator, never both at once.
    QLabel* sheetLabel = AddLabel(this, QStringLiteral("SheetLabel"), QStringLiteral("Лист:"), 8, 35);
    SheetBox = AddChoiceBox(this, "SheetBox", {}, 78, 32, 362);
    HeaderBox = new QCheckBox(QStringLiteral("Первая строка — названия столбцов"), this);
    HeaderBox->setObjectName(QStringLiteral("HeaderBox"));
    Place(HeaderBox, 458, 33, 330, 19);

    QLabel* mappingLabel
        = AddLabel(this, QStringLiteral("MappingLabel"), QStringLiteral("Столбцы файла и поля, в которые они попадут:"), 8, 62);
    MappingTable = AddTable(this, "MappingTable", 8, 78, kClientWidth - 16, 150);
    MappingTable->setColumnCount(3);
    MappingTable->setHorizontalHeaderLabels(
        {QStringLiteral("Столбец файла"), QStringLiteral("Первый фильм"), QStringLiteral("Поле")});
    MappingTable->setColumnWidth(0, 250);
    MappingTable->setColumnWidth(1, 300);
    MappingTable->horizontalHeader()->setStretchLastSection(true);
    // The keyboard goes through the columns' field choices, not through the table's cells.
    MappingTable->setFocusPolicy(Qt::NoFocus);
    // Field drop-downs exist only for the mapping rows in view; each scroll makes those now shown
    // and drops the rest.
    connect(MappingTable->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { MakeFieldBoxesInView(); });

    m_previewLabel = AddLabel(this, QStringLiteral("PreviewLabel"), QStringLiteral("Так фильмы будут записаны:"), 8,
                              kPreviewTop - 16);
    PreviewTable = AddTable(this, "PreviewTable", 8, kPreviewTop, kClientWidth - 16, kPreviewHeight);
    // One preview column for each catalogue column, captioned from its stored Windows-1251 text.
    PreviewTable->setColumnCount(kColumnCount);
    QStringList captions;
    for (int column = 0; column < kColumnCount; ++column)
        captions << Cp1251ToQString(ColumnCaption(column));
    PreviewTable->setHorizontalHeaderLabels(captions);
    // Each column is at least as wide as its caption, which is then never cut.
    QHeaderView* previewHeader = PreviewTable->horizontalHeader();
    for (int column = 0; column < kColumnCount; ++column)
        previewHeader->resizeSection(column, std::max(previewHeader->defaultSectionSize(), previewHeader->sectionSizeHint(column)));

    SummaryLabel = AddLabel(this, QStringLiteral("SummaryLabel"), QString(), 8, 454);
    SummaryLabel->setWordWrap(true);
    SummaryLabel->setFixedSize(kClientWidth - 16, 30);
    SummaryLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    AddLabel(this, QStringLiteral("ExistingLabel"), QStringLiteral("Фильмы, которые уже есть в базе:"), 8, 493);
    ExistingBox = AddChoiceBox(this, "ExistingBox", {QStringLiteral("пропустить"), QStringLiteral("добавить")}, 190,
                               490, 110);
    QLabel* unstorableLabel
        = AddLabel(this, QStringLiteral("UnstorableLabel"), QStringLiteral("Символы вне кодировки:"), 318, 493);
    UnstorableBox = AddChoiceBox(this, "UnstorableBox",
                                 {QStringLiteral("заменить на «?»"), QStringLiteral("пропустить эти фильмы")}, 450,
                                 490, 170);

    RowsButton = AddButton(this, "RowsButton", QStringLiteral("Какие строки…"), 8, kClientHeight - 33, 110, 25);
    ImportButton = AddButton(this, "ImportButton", QStringLiteral("Импортировать"), kClientWidth - 226, kClientHeight - 33,
                             110, 25);
    CancelButton = AddButton(this, "CancelButton", QStringLiteral("Отмена"), kClientWidth - 110, kClientHeight - 33, 102,
                             25);
    // Enter imports from anywhere in the window (a focused button takes it for itself, an open
    // drop-down for its entry), and Escape cancels, as the dialog's default and cancel buttons.
    ImportButton->setDefault(true);
    SetTabOrder({SheetBox, EncodingBox, SeparatorBox, HeaderBox, MappingTable, PreviewTable, ExistingBox, UnstorableBox,
                 RowsButton, ImportButton, CancelButton});
    // Each control is named by its label for assistive technology.
    NameByLabel(sheetLabel, SheetBox);
    NameByLabel(encodingLabel, EncodingBox);
    NameByLabel(separatorLabel, SeparatorBox);
    NameByLabel(mappingLabel, MappingTable);
    NameByLabel(m_previewLabel, PreviewTable);
    // The label for existing films was not kept in a variable, so it is found by its object name.
    NameByLabel(findChild<QLabel*>(QStringLiteral("ExistingLabel")), ExistingBox);
    NameByLabel(unstorableLabel, UnstorableBox);
    // Controls hidden for a catalogue; the text controls show only for a text list, the sheet
    // controls only for a workbook. ExistingBox, the preview and the buttons are in none of these
    // groups, so they stay shown in every case.
    m_listControls = {encodingLabel, EncodingBox, separatorLabel, SeparatorBox, HeaderBox, mappingLabel, MappingTable,
                      unstorableLabel, UnstorableBox};
    m_textControls = {encodingLabel, EncodingBox, separatorLabel, SeparatorBox};
    m_sheetControls = {sheetLabel, SheetBox};
    // Until a workbook is opened the sheet choice is hidden.
    for (QWidget* control : m_sheetControls)
        control->hide();

    // Each choice leads to ChoiceChanged; changes made by the code itself are stopped there by
    // m_filling.
    for (QComboBox* box : {SheetBox, EncodingBox, SeparatorBox, ExistingBox, UnstorableBox})
        ConnectHandler(box, &QComboBox::currentIndexChanged, this, m_ui, [this] { ChoiceChanged(); });
    ConnectHandler(HeaderBox, &QCheckBox::toggled, this, m_ui, [this] { ChoiceChanged(); });
    ConnectHandler(RowsButton, &QPushButton::clicked, this, m_ui, [this] { RowsClick(); });
    ConnectHandler(ImportButton, &QPushButton::clicked, this, m_ui, [this] { ImportClick(); });
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

void TImportWindow::OpenCatalogue(const QString& path, RecordFormat format, TCatalogueRows other)
{
    // This flag makes Refresh plan from the catalogue's rows instead of reading a list.
    m_fromCatalogue = true;
    m_other = std::move(other);
    // Any list and choices of an earlier import are dropped, so nothing of them shows with the
    // catalogue.
    m_list = TListImport();
    m_choices = TListChoices{};
    ClearMapping();
    for (QWidget* control : m_listControls + m_sheetControls)
        control->hide();
    m_previewLabel->move(8, kCataloguePreviewTop - 16);
    // The preview takes the room the list's choices and mapping had.
    Place(PreviewTable, 8, kCataloguePreviewTop, kClientWidth - 16, kPreviewTop + kPreviewHeight - kCataloguePreviewTop);
    PathLabel->setText((format == RecordFormat::Old ? QStringLiteral("База старого формата: ") : QStringLiteral("База: ")) + path);
    PathLabel->setToolTip(path);
    Refresh();
    // With no choices shown, the keyboard starts in the preview.
    PreviewTable->setFocus(Qt::OtherFocusReason);
}

bool TImportWindow::Open(TListImport list)
{
    m_fromCatalogue = false;
    // The rows of a catalogue opened before are released.
    m_other = TCatalogueRows();
    for (QWidget* control : m_listControls)
        control->show();
    for (QWidget* control : m_textControls)
        control->setVisible(!list.IsWorkbook());
    for (QWidget* control : m_sheetControls)
        control->setVisible(list.IsWorkbook());
    m_previewLabel->move(8, kPreviewTop - 16);
    Place(PreviewTable, 8, kPreviewTop, kClientWidth - 16, kPreviewHeight);
    m_list = std::move(list);
    m_choices = TListChoices{};
    // A list opened again in the same run starts at the top of its columns and films.
    for (QTableWidget* table : {MappingTable, PreviewTable}) {
        table->scrollToTop();
        table->horizontalScrollBar()->setValue(0);
    }
    if (m_list.IsWorkbook()) {
        // A workbook opens at its first sheet that shows something.
        m_filling = true;
        SheetBox->clear();
        SheetBox->addItems(m_list.SheetNames());
        m_filling = false;
        // A negative result from FirstSheetWithData falls back to the first sheet.
        m_choices.Sheet = std::max(0, m_list.FirstSheetWithData());
    } else {
        m_choices.Encoding = m_list.DetectedEncoding().Encoding;
        // The separator is detected in the text as decoded with the encoding just chosen.
        m_choices.Separator = m_list.DetectedSeparator(m_choices.Encoding);
    }
    PathLabel->setText(QStringLiteral("Файл: ") + m_list.Path());
    PathLabel->setToolTip(m_list.Path());
    // False only when the first reading was cancelled; the caller then leaves the window unshown.
    if (!ReadFirstRows())
        return false;
    (m_list.IsWorkbook() ? SheetBox : EncodingBox)->setFocus(Qt::OtherFocusReason);
    return true;
}

bool TImportWindow::ReadFirstRows()
{
    // The header row is taken as one when the first row names fields; read so, the list is shown
    // as it was read.
    m_choices.FirstRowIsHeader = true;
    // The first reading takes each column's default field.
    m_choices.Mapping.clear();
    std::optional<TListReading> first = ReadList(false);
    if (!first)
        return false;
    // A reading that hit a problem keeps the header setting on. When the header is kept, the
    // reading just made is shown as it is; when the first row does not look like a header, Refresh
    // reads again with it as a film.
    m_choices.FirstRowIsHeader = first->Problem != CsvProblem::None || LooksLikeHeader(first->FirstRow);
    return Refresh(m_choices.FirstRowIsHeader ? std::move(first) : std::nullopt);
}

std::optional<TListReading> TImportWindow::ReadList(bool whole)
{
    // Past half a second the reading shows its progress; "Отмена" stops it. Before the window is
    // shown, the progress window belongs to the one that opens it.
    TProgressWindow progress(isVisible() ? this : parentWidget(), ImportCaption(), QStringLiteral("Чтение файла…"));
    const TProgress step = progress.Callback();
    TListReading reading = whole ? m_list.Whole(m_choices, Catalogue(), step) : m_list.Preview(m_choices, Catalogue(), step);
    // Only a cancel gives no reading; a problem such as a bad encoding comes back inside the
    // reading and is shown in the summary.
    if (reading.Cancelled)
        return std::nullopt;
    return reading;
}

void TImportWindow::ChoiceChanged()
{
    // Changes made by ShowChoices, Refresh and Open while filling the boxes are not taken as the
    // person's choices.
    if (m_filling)
        return;
    // Kept so that a cancelled reading can put every choice back.
    const TListChoices before = m_choices;
    // A sheet change is handled alone: the other boxes are not read in this call. An emptied
    // SheetBox has index −1 and is passed over.
    if (m_list.IsWorkbook() && SheetBox->currentIndex() >= 0 && SheetBox->currentIndex() != m_choices.Sheet) {
        // Another sheet is read as another list: its own header row, its own columns.
        m_choices.Sheet = SheetBox->currentIndex();
        if (!ReadFirstRows()) {
            // The sheet and every box go back to what was shown before the cancelled reading.
            m_choices = before;
            ShowChoices();
        }
        return;
    }
    // An index outside the list, such as −1 for an empty box, keeps the current choice.
    const TextEncoding encoding = ListedEncodings().value(EncodingBox->currentIndex(), m_choices.Encoding);
    const QChar separator = ListedSeparators().value(SeparatorBox->currentIndex(), m_choices.Separator);
    const bool header = HeaderBox->isChecked();
    // A new reading of the columns starts from their default fields.
    if (encoding != m_choices.Encoding || separator != m_choices.Separator || header != m_choices.FirstRowIsHeader)
        m_choices.Mapping.clear();
    m_choices.Encoding = encoding;
    m_choices.Separator = separator;
    m_choices.FirstRowIsHeader = header;
    // The drop-down indexes follow the item order made in the constructor: 1 is "добавить" and
    // "пропустить эти фильмы".
    m_choices.AddExisting = ExistingBox->currentIndex() == 1;
    m_choices.Unstorable = UnstorableBox->currentIndex() == 1 ? UnstorableChoice::SkipFilm : UnstorableChoice::Replace;
    // Refresh fails only when its reading was cancelled.
    if (!Refresh()) {
        // The reading was stopped: the list stays shown as it was, under the choices it was read with.
        m_choices = before;
        ShowChoices();
    }
}

void TImportWindow::MappingChanged(int column, int field)
{
    // A drop-down left from a reading with more columns can name a column the current mapping
    // lacks; its change is ignored.
    if (m_filling || column >= m_view.Mapping.size())
        return;
    QList<int> mapping = m_view.Mapping;
    // A field takes one column: the column that had it loads nothing now.
    if (field != kNotLoaded)
        std::replace(mapping.begin(), mapping.end(), field, kNotLoaded);
    mapping[column] = field;
    const QList<int> before = m_choices.Mapping;
    m_choices.Mapping = mapping;
    // A cancelled reading keeps the old mapping, and the drop-downs are set back to it without
    // running this handler again.
    if (!Refresh()) {
        m_choices.Mapping = before;
        m_filling = true;
        ShowMapping();
        m_filling = false;
    }
}

bool TImportWindow::Refresh(std::optional<TListReading> reading)
{
    // A catalogue has no reading: only its plan is made, against the catalogue shown, with the
    // choice for existing films.
    if (m_fromCatalogue) {
        m_view = TListReading{};
        m_view.Plan = PlanCatalogueImport(m_other, Catalogue(), m_choices.AddExisting);
        m_filling = true;
        ExistingBox->setCurrentIndex(m_choices.AddExisting ? 1 : 0);
        ShowPreview();
        ShowSummary();
        m_filling = false;
        return true;
    }
    // A reading handed over by ReadFirstRows is used as it is; otherwise the list is read again
    // with the current choices.
    if (!reading)
        reading = ReadList(false);
    if (!reading)
        return false;
    // A header row seen before takes the fields it was given then; the list is read again only when
    // they differ from its default ones.
    if (m_choices.Mapping.isEmpty() && m_choices.FirstRowIsHeader) {
        const TIniFile ini(m_state.IniPath);
        if (const std::optional<QList<int>> remembered = ReadImportMapping(ini, reading->FirstRow)) {
            m_choices.Mapping = *remembered;
            // When the remembered fields equal the defaults, the reading already made is shown
            // without reading again.
            if (*remembered != reading->Mapping) {
                reading = ReadList(false);
                if (!reading) {
                    // The remembered mapping is dropped with the cancelled reading, so a later
                    // Refresh looks it up again.
                    m_choices.Mapping.clear();
                    return false;
                }
            }
        }
    }
    // From here the window shows this reading until the next Refresh, and ImportClick decides by
    // it whether the list must still be read whole.
    m_view = std::move(*reading);
    ShowChoices();
    // Setting the drop-downs and items below must not run MappingChanged or ChoiceChanged.
    m_filling = true;
    ShowMapping();
    ShowPreview();
    ShowSummary();
    m_filling = false;
    return true;
}

void TImportWindow::ShowChoices()
{
    m_filling = true;
    // No workbook: SheetBox shows no entry.
    SheetBox->setCurrentIndex(m_list.IsWorkbook() ? m_choices.Sheet : -1);
    // An encoding not in ListedEncodings leaves the box with no entry shown.
    EncodingBox->setCurrentIndex(int(ListedEncodings().indexOf(m_choices.Encoding)));
    SeparatorBox->setCurrentIndex(int(ListedSeparators().indexOf(m_choices.Separator)));
    HeaderBox->setChecked(m_choices.FirstRowIsHeader);
    ExistingBox->setCurrentIndex(m_choices.AddExisting ? 1 : 0);
    UnstorableBox->setCurrentIndex(m_choices.Unstorable == UnstorableChoice::SkipFilm ? 1 : 0);
    m_filling = false;
}

void TImportWindow::ShowMapping()
{
    // A reading with a problem shows no mapping rows; the summary tells the problem instead.
    const int columns = m_view.Problem == CsvProblem::None ? int(m_view.Mapping.size()) : 0;
    QStringList names;
    names.reserve(columns);
    for (int column = 0; column < columns; ++column)
        names << (m_choices.FirstRowIsHeader ? m_view.FirstRow.value(column) : QStringLiteral("Столбец %1").arg(column + 1));
    const auto fieldText = [](int field) {
        return field == kNotLoaded ? NotLoadedChoice() : Cp1251ToQString(ColumnCaption(field));
    };

    // The same columns again (another field chosen, another choice for existing films): each row
    // and drop-down made is kept and shows its field now, and the list keeps its place.
    bool same = columns == MappingTable->rowCount() && columns == m_fieldBoxes.size();
    for (int column = 0; same && column < columns; ++column) {
        same = MappingTable->item(column, 0)->text() == names[column]
            && MappingTable->item(column, 1)->text() == m_view.Example.value(column);
    }
    if (!same) {
        // Other columns: the rows and drop-downs are made anew, scrolled to the top, and
        // drop-downs are made only for the rows in view.
        ClearMapping();
        m_fieldBoxes = QList<QComboBox*>(columns, nullptr);
        MappingTable->setRowCount(columns);
        for (int column = 0; column < columns; ++column) {
            MappingTable->setItem(column, 0, new QTableWidgetItem(names[column]));
            MappingTable->setItem(column, 1, new QTableWidgetItem(m_view.Example.value(column)));
            MappingTable->setItem(column, 2, new QTableWidgetItem(fieldText(m_view.Mapping[column])));
        }
        MappingTable->scrollToTop();
        MakeFieldBoxesInView();
        return;
    }
    // Drop-downs not made yet need no update: FieldBox sets each from m_view.Mapping when it is
    // made.
    for (int column = 0; column < columns; ++column) {
        MappingTable->item(column, 2)->setText(fieldText(m_view.Mapping[column]));
        if (QComboBox* box = m_fieldBoxes[column])
            box->setCurrentIndex(box->findData(m_view.Mapping[column]));
    }
}

void TImportWindow::ClearMapping()
{
    m_fieldBoxes.clear();
    MappingTable->setRowCount(0);   // the view lets the drop-downs of its rows go
}

QComboBox* TImportWindow::FieldBox(int column)
{
    // A column outside the current rows, or any column after ClearMapping, has no drop-down.
    if (column < 0 || column >= m_fieldBoxes.size())
        return nullptr;
    if (QComboBox* made = m_fieldBoxes[column])
        return made;
    // FieldBox runs both inside a fill and from scrolling or Tab, so the flag is put back as it
    // was rather than cleared.
    const bool filling = m_filling;
    m_filling = true;
    auto* box = new QComboBox;
    box->addItem(NotLoadedChoice(), kNotLoaded);
    for (int field = 0; field < kColumnCount; ++field)
        box->addItem(Cp1251ToQString(ColumnCaption(field)), field);
    // Its entry is found by the field number kept as item data; a column with no mapping shows
    // "not loaded".
    box->setCurrentIndex(box->findData(m_view.Mapping.value(column, kNotLoaded)));
    box->setAccessibleName(QStringLiteral("Поле столбца ") + MappingTable->item(column, 0)->text());
    MappingTable->setCellWidget(column, 2, box);
    // In the focus chain between the header box and the preview; Tab goes from column to column
    // by focusNextPrevChild.
    QWidget::setTabOrder(HeaderBox, box);
    ConnectHandler(box, &QComboBox::currentIndexChanged, this, m_ui,
                   [this, box, column] { MappingChanged(column, box->currentData().toInt()); });
    m_fieldBoxes[column] = box;
    m_filling = filling;
    return box;
}

void TImportWindow::MakeFieldBoxesInView()
{
    if (m_fieldBoxes.isEmpty())
        return;
    // An empty table gives row −1 at the top; the count starts from 0 then.
    const int first = std::max(0, MappingTable->rowAt(0));
    // At least 1, so the division below never divides by zero.
    const int rowHeight = std::max(1, MappingTable->verticalHeader()->defaultSectionSize());
    // With the table 150 high and rows of 20, 150 / 20 = 7 and one more: rows first to first + 8,
    // cut at the last column.
    const int last = std::min(int(m_fieldBoxes.size()) - 1, first + MappingTable->height() / rowHeight + 1);
    // The drop-downs scrolled out of view go (but the one with the keyboard), so that scrolling,
    // which moves every one of them, stays quick however far the list is scrolled.
    for (int column = 0; column < m_fieldBoxes.size(); ++column) {
        QComboBox* box = m_fieldBoxes[column];
        // The drop-down with the keyboard focus is kept even out of view, so scrolling never takes
        // the focus from it.
        if (box && (column < first || column > last) && box != focusWidget()) {
            // The emptied slot makes FieldBox build the drop-down again when its row comes back
            // into view.
            m_fieldBoxes[column] = nullptr;
            box->hide();
            MappingTable->removeCellWidget(column, 2);
        }
    }
    // Rows in view without a drop-down get one.
    for (int column = first; column <= last; ++column)
        FieldBox(column);
}

int TImportWindow::FieldBoxColumn(const QWidget* widget) const
{
    // The focus may be in a widget inside a drop-down, so its parents are searched too, up to the
    // mapping table.
    for (; widget; widget = widget->parentWidget()) {
        const qsizetype column = m_fieldBoxes.indexOf(widget);
        if (column >= 0)
            return int(column);
        if (widget == MappingTable)
            break;
    }
    return -1;
}

bool TImportWindow::focusNextPrevChild(bool next)
{
    const int columns = int(m_fieldBoxes.size());
    QWidget* focused = focusWidget();
    const int column = FieldBoxColumn(focused);
    int to = -1;
    // Tab from a drop-down goes to the next column, Shift+Tab to the one before; entering the
    // table from the header box starts at the first column, entering back from the preview at the
    // last.
    if (column >= 0)
        to = next ? column + 1 : column - 1;
    else if (columns > 0 && next && focused == HeaderBox)
        to = 0;
    else if (columns > 0 && !next && focused == PreviewTable)
        to = columns - 1;
    // Past either end the table is left: with 3 columns, Tab on column 2 gives 3, so the preview
    // gets the focus; Shift+Tab on column 0 goes to the header box.
    if (column >= 0 && (to < 0 || to >= columns)) {
        QWidget* beyond = next ? static_cast<QWidget*>(PreviewTable) : static_cast<QWidget*>(HeaderBox);
        beyond->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        return true;
    }
    // Focus neither in nor entering the mapping follows the window's tab order.
    if (to < 0)
        return QDialog::focusNextPrevChild(next);
    // Scrolling first makes the target row's drop-down through the scroll handler; FieldBox then
    // returns it, or makes it when the scroll did not move.
    MappingTable->scrollToItem(MappingTable->item(to, 2));
    QComboBox* box = FieldBox(to);
    box->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

void TImportWindow::ShowPreview()
{
    const TCatalogueRows& films = m_view.Plan.Films;
    // The preview shows at most kPreviewRows films, even from a whole reading.
    const int shown = std::min(films.Count(), int(TListImport::kPreviewRows));
    PreviewTable->setRowCount(shown);
    for (int row = 0; row < shown; ++row) {
        const TFilmRow texts = films.Row(row);
        for (int column = 0; column < kColumnCount; ++column)
            PreviewTable->setItem(row, column, new QTableWidgetItem(Cp1251ToQString(texts[size_t(column)])));
    }
}

void TImportWindow::ShowSummary()
{
    const bool problem = m_view.Problem != CsvProblem::None;
    const TImportPlan& plan = m_view.Plan;
    // Import is allowed unless there is a problem or a whole reading found no films; a preview
    // with no films leaves it allowed, since ImportClick reads the whole list and decides then.
    ImportButton->setEnabled(!problem && (!m_view.Whole || !plan.Films.IsEmpty()));
    RowsButton->setEnabled(!problem);
    if (problem) {
        // A problem replaces the whole summary, and no counts are shown.
        SummaryLabel->setText(ListProblemText(m_view.Problem, m_view.Line, m_view.Columns));
        return;
    }
    QString text = m_view.Guessed ? QStringLiteral("Поля столбцов угаданы по их содержимому: проверьте их. ") : QString();
    // A preview's counts cover its first rows only, and the text says so.
    text += m_view.Whole ? QString()
                         : QStringLiteral("В первых %1 строках (файл будет прочитан целиком при импорте): ")
                               .arg(TListImport::kPreviewRows);
    text += QStringLiteral("Будет добавлено: ") + Count(qint64(plan.Films.Count())) + QStringLiteral(". Уже есть в базе: ")
        + Count(plan.Existing) + (m_choices.AddExisting ? QStringLiteral(" (добавить)") : QStringLiteral(" (пропустить)"))
        + QStringLiteral(". Обрезано полей: ") + Count(plan.CutFields) + QStringLiteral(". Символов вне кодировки: ")
        + Count(plan.UnstorableCharacters) + QLatin1Char('.');
    if (!plan.UnstorableList.isEmpty())
        text += QStringLiteral(" (") + plan.UnstorableList + QLatin1Char(')');
    SummaryLabel->setText(text);
    // Enabled while there are characters outside the encoding, or while "skip these films" is
    // chosen, so that choice can still be taken back.
    UnstorableBox->setEnabled(plan.UnstorableCharacters > 0 || m_choices.Unstorable == UnstorableChoice::SkipFilm);
}

void TImportWindow::RowsClick()
{
    const TImportPlan& plan = m_view.Plan;
    QStringList lines;
    if (!plan.ExistingRows.isEmpty())
        lines << QStringLiteral("Уже есть в базе: строки ") + RowList(plan.ExistingRows);
    if (!plan.CutRows.isEmpty())
        lines << QStringLiteral("Обрезаны поля: строки ") + RowList(plan.CutRows);
    if (!plan.UnstorableRows.isEmpty())
        lines << QStringLiteral("Символы вне кодировки (") + plan.UnstorableList + QStringLiteral("): строки ")
                + RowList(plan.UnstorableRows);
    // With nothing to list the message still says that every row is added as it is.
    if (lines.isEmpty())
        lines << QStringLiteral("Все строки будут добавлены как есть.");
    m_ui.ShowMessage(this, ImportCaption(), lines.join(QLatin1Char('\n')));
}

void TImportWindow::ImportClick()
{
    // A preview only: the whole list is read now, under the same choices.
    if (!m_view.Whole) {
        // A large list is read whole only now; past half a second the reading shows its progress
        // and can be cancelled, which leaves the window as it was.
        std::optional<TListReading> whole = ReadList(true);
        if (!whole)
            return;
        m_view = std::move(*whole);
        ShowSummary();
        // A problem or no films in the whole list keeps the window open, its summary telling why.
        if (m_view.Problem != CsvProblem::None || m_view.Plan.Films.IsEmpty())
            return;
    }
    // The mapping is remembered for the next list with this header row; a settings file that cannot
    // be written is said, and the import goes on without it.
    if (!m_fromCatalogue && m_choices.FirstRowIsHeader) {
        try {
            TIniFile ini(m_state.IniPath);
            WriteImportMapping(ini, m_view.FirstRow, m_view.Mapping);
        } catch (const SettingsWriteError& error) {
            // The error is shown and the import goes on; the remembered mapping is simply not
            // updated.
            m_ui.ShowError(this, error.Message());
        }
    }
    // The command then appends View().Plan.Films, the films of the whole reading.
    accept();
}

} // namespace kadrix
