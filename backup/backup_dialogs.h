#pragma once
// The dialogs of backup and restore: the folder-browse dialog of a backup, the open dialog `OD`
// of a restore, and the busy cursor shown while either runs.
#include <QString>

class QWidget;

namespace trv {

// "Выбрать каталог для копии": file-system folders only. Gives the chosen folder, or an empty
// text when cancelled.
QString chooseBackupFolder(QWidget *owner, const QString &startFolder);

// The open dialog "Выбрать копию" with the filter "Файл копии (K20*.cab)". It offers the last
// chosen file again within one run.
class ArchiveOpenDialog
{
public:
    // startFolder: where the dialog opens (empty: where it opened last, or the working folder).
    // Gives the chosen archive, or an empty text when cancelled.
    QString execute(QWidget *owner, const QString &startFolder);
    const QString &lastChosen() const { return last_; }

private:
    QString last_;
};

// The busy (hourglass) cursor for as long as the object lives.
class BusyCursor
{
public:
    BusyCursor();
    ~BusyCursor();
    BusyCursor(const BusyCursor &) = delete;
    BusyCursor &operator=(const BusyCursor &) = delete;
};

} // namespace trv
