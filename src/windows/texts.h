// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The captions and messages the windows show in message boxes, in one place. Russian literals
// are written as QStringLiteral throughout the windows (the sources are UTF-8).
#include <QString>

namespace kadrix {

inline QString ErrorCaption() { return QStringLiteral("Ошибка"); }
inline QString ConfirmCaption() { return QStringLiteral("Подтверждение"); }

// The delete confirmation.
inline QString AreYouSure() { return QStringLiteral("Вы уверены?"); }

// A file that could not be written whole, read, or created.
inline QString FileNotWritten(const QString& path) { return QStringLiteral("Не удалось записать файл ") + path; }
inline QString FileNotRead(const QString& path) { return QStringLiteral("Не удалось прочитать файл ") + path; }
inline QString FileNotCreated(const QString& path) { return QStringLiteral("Не удалось создать файл ") + path; }

// A conversion whose input and output are one file.
inline QString SameInputAndOutput() { return QStringLiteral("Входной и выходной файл должны быть различны"); }
// A conversion whose new file is the catalogue shown, or the settings file.
inline QString OutputIsShownCatalogue() { return QStringLiteral("Нельзя записать новую базу поверх открытой базы"); }
inline QString OutputIsSettingsFile() { return QStringLiteral("Нельзя записать новую базу поверх файла настроек"); }

// "Обзор" refused: the settings file itself, or a name the settings file cannot hold.
inline QString SettingsFileAsCatalogue(const QString& path)
{
    return QStringLiteral("Файл настроек нельзя выбрать базой: ") + path;
}
inline QString PathNotStorable(const QString& path)
{
    return QStringLiteral("Имя файла \"") + path + QStringLiteral("\" нельзя сохранить в файле настроек");
}

// The record editor's OK with both titles empty.
inline QString NoFilmTitle() { return QStringLiteral("Отсутствует название фильма"); }

// Undo refused: the change was made in another catalogue, or its record has changed since.
inline QString UndoInOtherFile(const QString& path)
{
    return QStringLiteral("Это изменение нельзя отменить: оно сделано в файле ") + path;
}
inline QString UndoRecordChanged(const QString& path)
{
    return QStringLiteral("Это изменение нельзя отменить: запись в файле ") + path + QStringLiteral(" с тех пор изменена");
}

// The context menu's undo item, naming the film the last change would bring back.
inline QString UndoDeleteItem(const QString& title) { return QStringLiteral("Отменить удаление «") + title + QStringLiteral("»"); }
inline QString UndoEditItem(const QString& title) { return QStringLiteral("Отменить изменение «") + title + QStringLiteral("»"); }

} // namespace kadrix
