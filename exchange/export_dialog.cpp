#include "exchange/export_dialog.h"

#include "platform/messages.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>

using namespace Qt::StringLiterals;

namespace trv {

namespace {

std::function<QString(const QString &)> &pathChooser()
{
    static std::function<QString(const QString &)> chooser;
    return chooser;
}

} // namespace

void setExportPathForTests(std::function<QString(const QString &suggested)> chooser)
{
    pathChooser() = std::move(chooser);
}

bool exportWithDialog(QWidget *parent, Messages &messages, const ExportTable &table, const QString &suggestedName)
{
    QString name = suggestedName;
    for (QChar &c : name)
        if (QStringView(u"\\/:*?\"<>|").contains(c))
            c = u'_';
    const QString xlsx = u"Книга Excel (*.xlsx)"_s;
    const QString csv = u"CSV, разделитель «;» (*.csv)"_s;
    QString path;
    QString filter = xlsx;
    if (pathChooser()) {
        path = pathChooser()(name + u".xlsx"_s);
    } else {
        path = QFileDialog::getSaveFileName(parent, u"Сохранить в Excel"_s, QDir::home().filePath(name + u".xlsx"_s),
                                            xlsx + u";;"_s + csv, &filter);
    }
    if (path.isEmpty())
        return false;
    const bool asCsv = path.endsWith(u".csv"_s, Qt::CaseInsensitive) || (filter == csv && !path.contains(u'.'));
    if (!path.endsWith(u".xlsx"_s, Qt::CaseInsensitive) && !path.endsWith(u".csv"_s, Qt::CaseInsensitive))
        path += asCsv ? u".csv"_s : u".xlsx"_s;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const SaveResult r = exportTable(table, path);
    QApplication::restoreOverrideCursor();
    if (!r.ok) {
        messages.error(r.error);
        return false;
    }
    if (r.notDurable)
        messages.warning(r.error);
    return true;
}

} // namespace trv
