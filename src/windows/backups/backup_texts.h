// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The texts of the backups: the question when a backup cannot be made, and the restore window's.
#include <QDateTime>
#include <QString>

namespace kadrix {

// Asked (captioned "Подтверждение", as the program's other questions) when a catalogue could not
// be backed up before a change; "Нет" cancels the change.
inline QString BackupFailedQuestion(const QString& path, const QString& reason)
{
    return QStringLiteral("Не удалось сделать резервную копию базы ") + path + QStringLiteral(": ") + reason
        + QStringLiteral(". Продолжить без копии?");
}

// A generation's moment as the restore window shows it.
inline QString GenerationDate(const QDateTime& made)
{
    return made.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
}

inline QString RestoreQuestion(const QString& path, const QDateTime& made)
{
    return QStringLiteral("Заменить базу ") + path + QStringLiteral(" копией от ") + GenerationDate(made)
        + QStringLiteral("? Текущее состояние тоже будет сохранено.");
}

inline QString BackupsCaption() { return QStringLiteral("Резервные копии"); }

// The progress windows of a long copy: a backup, a restore, a copy saved elsewhere.
inline QString BackingUpText() { return QStringLiteral("Резервная копия базы…"); }
inline QString RestoringText() { return QStringLiteral("Восстановление копии…"); }
inline QString SavingCopyText() { return QStringLiteral("Запись копии…"); }
inline QString ComparingText() { return QStringLiteral("Сравнение копий с базой…"); }

// The label of a generation that holds the catalogue as it was just before a restore.
inline QString MadeBeforeRestoreLabel() { return QStringLiteral("перед восстановлением"); }

// The window listing the films changed since a generation.
inline QString ChangesCaption(const QDateTime& made)
{
    return QStringLiteral("Изменения после копии от ") + GenerationDate(made);
}

// The context menu's undo item after a restore, and its refusal.
inline QString UndoRestoreItem(const QDateTime& made)
{
    return QStringLiteral("Отменить восстановление копии от ") + GenerationDate(made);
}
inline QString UndoRestoreChanged(const QString& path)
{
    return QStringLiteral("Восстановление нельзя отменить: база ") + path
        + QStringLiteral(" или ее копия, сделанная перед восстановлением, с тех пор изменена");
}

} // namespace kadrix
