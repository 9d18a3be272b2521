// SPDX-License-Identifier: GPL-3.0-or-later
#include "windows/ui_services.h"

#include "windows/texts.h"
#include "windows/windows_log.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QIdentityProxyModel>
#include <QGridLayout>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QSpacerItem>
#include <QTranslator>
#include <QUrl>

#include <iterator>

namespace kadrix {

namespace {

// "Все файлы|*.*" becomes Qt's "Все файлы (*.*)"; patterns separated by ";" become spaces.
QString QtFilter(const QString& filter)
{
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList filters;
    for (int i = 0; i + 1 < parts.size(); i += 2)
        filters << parts[i] + QStringLiteral(" (") + QString(parts[i + 1]).replace(QLatin1Char(';'), QLatin1Char(' ')) + QLatin1Char(')');
    return filters.join(QStringLiteral(";;"));
}

// Room in a window manager's title bar besides the caption: the window's icon and up to three
// buttons.
constexpr int kTitleBarAllowance = 4 * 24;

// A box is shown over its window; before that window is first shown (the start-up reload's
// messages), in the middle of the screen.
QWidget* BoxOwner(QWidget* parent)
{
    return parent && parent->window()->isVisible() ? parent : nullptr;
}

// Widens a box so that its caption shows whole in the title bar, whose font is often bold.
void FitCaption(QMessageBox& box)
{
    QFont titleFont = QApplication::font();
    titleFont.setBold(true);
    const int width = QFontMetrics(titleFont).horizontalAdvance(box.windowTitle()) + kTitleBarAllowance;
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
        grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Minimum), grid->rowCount(), 0, 1,
                      grid->columnCount());
}

int ExecuteBox(QMessageBox::Icon icon, const QString& caption, const QString& text,
               QMessageBox::StandardButtons buttons, QWidget* parent, const QString& details = QString())
{
    QMessageBox box(icon, caption, text, buttons, BoxOwner(parent));
    if (!details.isEmpty())
        box.setDetailedText(details);
    FitCaption(box);
    return box.exec();
}

QLocale RussianLocale()
{
    return QLocale(QLocale::Russian, QLocale::Russia);
}

// A file's size as a Russian file manager shows it: "10 байт", "1,5 КБ", "12,3 МБ", "2,0 ГБ".
QString RussianFileSize(qint64 bytes)
{
    if (bytes < 1024)
        return RussianLocale().toString(bytes) + QStringLiteral(" байт");
    static const char* const kUnits[] = {"КБ", "МБ", "ГБ", "ТБ"};
    double size = double(bytes) / 1024;
    int unit = 0;
    for (; size >= 1024 && unit + 1 < int(std::size(kUnits)); ++unit)
        size /= 1024;
    return RussianLocale().toString(size, 'f', 1) + QLatin1Char(' ') + QString::fromUtf8(kUnits[unit]);
}

// The file dialog's details in Russian whatever the system language: Qt's file list formats sizes
// and dates for the system's locale and names folders with a text its Russian translation lacks.
// Sorting stays the file list's own (by size, by moment).
class RussianFileDetails final : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex& index, int role) const override
    {
        const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
        if (!files || role != Qt::DisplayRole || !index.isValid())
            return QIdentityProxyModel::data(index, role);
        const QModelIndex file = mapToSource(index);
        switch (index.column()) {
        case kSizeColumn:
            if (!files->isDir(file))
                return RussianFileSize(files->size(file));
            break;
        case kTypeColumn:
            if (files->isDir(file))
                return files->fileInfo(file).isRoot() ? QStringLiteral("Диск") : QStringLiteral("Папка");
            break;
        case kModifiedColumn:
            return RussianLocale().toString(files->lastModified(file), QLocale::ShortFormat);
        default:
            break;
        }
        return QIdentityProxyModel::data(index, role);
    }

private:
    // QFileSystemModel's columns: name, size, type, date modified.
    static constexpr int kSizeColumn = 1;
    static constexpr int kTypeColumn = 2;
    static constexpr int kModifiedColumn = 3;
};

bool ExecuteFileDialog(QWidget* parent, TFileDialogState& state, QFileDialog::AcceptMode mode)
{
    QFileDialog dialog(parent);
    // The dialog owns the model it shows through.
    dialog.setProxyModel(new RussianFileDetails(&dialog));
    dialog.setAcceptMode(mode);
    // Neither dialog insists that the named file exists, asks before overwriting, or adds an extension.
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    const QString filter = state.AddedFilter.isEmpty() ? state.Filter : state.Filter + QLatin1Char('|') + state.AddedFilter;
    dialog.setNameFilter(QtFilter(filter));
    const QStringList types = dialog.nameFilters();
    if (state.FilterIndex > 1 && state.FilterIndex <= types.size())
        dialog.selectNameFilter(types[state.FilterIndex - 1]);
    // The caption names the file type chosen, and follows when another is chosen.
    const auto nameType = [&dialog, &state, types](const QString& type) {
        const qsizetype index = types.indexOf(type);
        if (index >= 0 && index < state.TypeCaptions.size())
            dialog.setWindowTitle(state.TypeCaptions[index]);
    };
    nameType(dialog.selectedNameFilter());
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, nameType);
    if (!state.FileName.isEmpty())
        dialog.selectFile(state.FileName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    state.FileName = QDir::toNativeSeparators(dialog.selectedFiles().constFirst());
    state.FilterIndex = int(types.indexOf(dialog.selectedNameFilter())) + 1;
    if (state.FilterIndex < 1)
        state.FilterIndex = 1;
    return true;
}

class TQtUiServices final : public TUiServices {
public:
    void ShowMessage(QWidget* parent, const QString& caption, const QString& text) override
    {
        ShowDetailedMessage(parent, caption, text, QString());
    }

    void ShowDetailedMessage(QWidget* parent, const QString& caption, const QString& text,
                             const QString& details) override
    {
        ExecuteBox(QMessageBox::NoIcon, caption, text, QMessageBox::Ok, parent, details);
    }

    bool AskYesNo(QWidget* parent, const QString& caption, const QString& text) override
    {
        return ExecuteBox(QMessageBox::NoIcon, caption, text, QMessageBox::Yes | QMessageBox::No, parent)
            == QMessageBox::Yes;
    }

    bool ExecuteOpenDialog(QWidget* parent, TFileDialogState& dialog) override
    {
        return ExecuteFileDialog(parent, dialog, QFileDialog::AcceptOpen);
    }

    bool ExecuteSaveDialog(QWidget* parent, TFileDialogState& dialog) override
    {
        return ExecuteFileDialog(parent, dialog, QFileDialog::AcceptSave);
    }

    void OpenUrl(const QString& url) override { QDesktopServices::openUrl(QUrl(url)); }

    void ShowError(QWidget* parent, const QString& message) override
    {
        ExecuteBox(QMessageBox::Critical, QStringLiteral("Kadrix"), ErrorBoxText(message), QMessageBox::Ok, parent);
    }

    void Beep() override { QApplication::beep(); }
};

} // namespace

void ShowFailure(TUiServices& ui, QWidget* parent, const QString& text, const QString& details)
{
    if (!details.isEmpty())
        qCWarning(lcWindows).noquote() << text << "-" << details;
    ui.ShowDetailedMessage(parent, ErrorCaption(), text, details);
}

QString ErrorBoxText(const QString& message)
{
    if (!message.isEmpty() && message.back() > QLatin1Char('.'))
        return message + QLatin1Char('.');
    return message;
}

std::unique_ptr<TUiServices> MakeQtUiServices()
{
    return std::make_unique<TQtUiServices>();
}

bool LoadQtTranslations()
{
    auto* translator = new QTranslator(QCoreApplication::instance());
    // Built into the program first (the portable Windows program carries them), then Qt's own
    // folder, then a "translations" folder beside a program deployed with its Qt.
    const QStringList folders = {QStringLiteral(":/translations"),
                                 QLibraryInfo::path(QLibraryInfo::TranslationsPath),
                                 QCoreApplication::applicationDirPath() + QStringLiteral("/translations")};
    for (const QString& folder : folders) {
        if (translator->load(QStringLiteral("qtbase_ru"), folder))
            return QCoreApplication::installTranslator(translator);
    }
    delete translator;
    return false;
}

void UseRussianFormats()
{
    QLocale::setDefault(RussianLocale());
}

} // namespace kadrix
