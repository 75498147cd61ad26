#include "backup/backup_dialogs.h"

#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace trv {

QString chooseBackupFolder(QWidget *owner, const QString &startFolder)
{
    QFileDialog d(owner, u"Выбрать каталог для копии"_s);
    d.setObjectName(u"BackupFolderDialog"_s);
    d.setOption(QFileDialog::DontUseNativeDialog);
    d.setFileMode(QFileDialog::Directory);
    d.setOption(QFileDialog::ShowDirsOnly);
    d.setAcceptMode(QFileDialog::AcceptOpen);
    if (!startFolder.isEmpty() && QFileInfo(startFolder).isDir())
        d.setDirectory(startFolder);
    if (d.exec() != QDialog::Accepted || d.selectedFiles().isEmpty())
        return QString();
    return d.selectedFiles().constFirst();
}

QString ArchiveOpenDialog::execute(QWidget *owner, const QString &startFolder)
{
    QFileDialog d(owner, u"Выбрать копию"_s);
    d.setObjectName(u"OD"_s);
    d.setOption(QFileDialog::DontUseNativeDialog);
    d.setFileMode(QFileDialog::ExistingFile);
    d.setAcceptMode(QFileDialog::AcceptOpen);
    d.setNameFilter(u"Файл копии (K20*.cab)"_s);
    if (!startFolder.isEmpty() && QFileInfo(startFolder).isDir())
        d.setDirectory(startFolder);
    else if (!last_.isEmpty())
        d.setDirectory(QFileInfo(last_).absolutePath());
    if (!last_.isEmpty())
        d.selectFile(QFileInfo(last_).fileName());
    if (d.exec() != QDialog::Accepted || d.selectedFiles().isEmpty())
        return QString();
    last_ = d.selectedFiles().constFirst();
    return last_;
}

BusyCursor::BusyCursor()
{
    QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
}

BusyCursor::~BusyCursor()
{
    QApplication::restoreOverrideCursor();
}

} // namespace trv
