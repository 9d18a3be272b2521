#include "windows/ui_services.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QMessageBox>
#include <QUrl>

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

bool ExecuteFileDialog(QWidget* parent, FileDialogState& state, QFileDialog::AcceptMode mode)
{
    QFileDialog dialog(parent);
    dialog.setAcceptMode(mode);
    // Neither dialog insists that the named file exists, asks before overwriting, or adds an extension.
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    const QString filter = state.AddedFilter.isEmpty() ? state.Filter : state.Filter + QLatin1Char('|') + state.AddedFilter;
    dialog.setNameFilter(QtFilter(filter));
    const QStringList types = dialog.nameFilters();
    if (state.FilterIndex > 1 && state.FilterIndex <= types.size())
        dialog.selectNameFilter(types[state.FilterIndex - 1]);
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

class QtUiServices final : public UiServices {
public:
    void ShowMessage(QWidget* parent, const QString& caption, const QString& text) override
    {
        QMessageBox box(QMessageBox::NoIcon, caption, text, QMessageBox::Ok, parent);
        box.exec();
    }

    bool AskYesNo(QWidget* parent, const QString& caption, const QString& text) override
    {
        QMessageBox box(QMessageBox::NoIcon, caption, text, QMessageBox::Yes | QMessageBox::No, parent);
        return box.exec() == QMessageBox::Yes;
    }

    bool ExecuteOpenDialog(QWidget* parent, FileDialogState& dialog) override
    {
        return ExecuteFileDialog(parent, dialog, QFileDialog::AcceptOpen);
    }

    bool ExecuteSaveDialog(QWidget* parent, FileDialogState& dialog) override
    {
        return ExecuteFileDialog(parent, dialog, QFileDialog::AcceptSave);
    }

    void OpenUrl(const QString& url) override { QDesktopServices::openUrl(QUrl(url)); }

    void ShowError(QWidget* parent, const QString& message) override
    {
        QMessageBox box(QMessageBox::Critical, QStringLiteral("Kadrix"), ErrorBoxText(message), QMessageBox::Ok, parent);
        box.exec();
    }

    void Beep() override { QApplication::beep(); }
};

} // namespace

QString ErrorBoxText(const QString& message)
{
    if (!message.isEmpty() && message.back() > QLatin1Char('.'))
        return message + QLatin1Char('.');
    return message;
}

std::unique_ptr<UiServices> MakeQtUiServices()
{
    return std::make_unique<QtUiServices>();
}

} // namespace kadrix
