#include "app/employee_list.h"

#include "platform/widgets/empty_hint.h"
#include "store/tables.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>

using namespace Qt::StringLiterals;

namespace trv {

namespace {
constexpr int kMainHelpContext = 7;
}

EmployeeList::EmployeeList(Tables &tables, QWidget *parent)
    : QTreeWidget(parent)
    , tables_(tables)
    , search_([this](const QString &s, int from, int step) { return findFrom(s, from, step); })
{
    setObjectName(u"LV1"_s);
    setColumnCount(1);
    setHeaderHidden(true);
    setRootIsDecorated(false);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setUniformRowHeights(true);
    setColumnWidth(0, 300);
    // The one column fills the list, so a name wider than the list ends in "…" instead of
    // being cut off at its edge.
    header()->setStretchLastSection(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setProperty("helpContext", kMainHelpContext);
    QFont f(u"Arial"_s, 9, QFont::Bold);
    f.setStyleHint(QFont::SansSerif);
    setFont(f);
    connect(this, &QTreeWidget::itemSelectionChanged, this, &EmployeeList::LV1Change);
    setAccessibleDescription(u"Наберите часть фамилии, чтобы найти сотрудника"_s);
}

void EmployeeList::FillEmployeeList()
{
    const QSignalBlocker quiet(this);
    clear();
    MemTable &t = tables_.kbm_sotr;
    if (t.indexName() != u"first"_s)
        t.setIndexName(u"first"_s);
    const int fiokr = t.fieldIndex(u"fiokr");
    if (fiokr < 0)
        return;
    QList<QTreeWidgetItem *> rows;
    rows.reserve(t.recordCount());
    for (t.first(); !t.eof(); t.next())
        rows.append(new QTreeWidgetItem(QStringList{t.asString(fiokr)}));
    addTopLevelItems(rows);
    QStringList names;
    names.reserve(rows.size());
    for (const QTreeWidgetItem *row : rows)
        names.append(row->text(0));
    names_.setTexts(names);
    search_.end();
}

bool EmployeeList::findFrom(const QString &search, int from, int step)
{
    const int found = names_.count() == topLevelItemCount() ? names_.find(search, from, step) : -1;
    if (found < 0)
        return false;
    QTreeWidgetItem *item = topLevelItem(found);
    if (item != currentItem() || !item->isSelected()) {
        setCurrentItem(item); // selects it in a single-selection list, which chooses it
        item->setSelected(true);
    }
    scrollToItem(item);
    return true;
}

void EmployeeList::keyPressEvent(QKeyEvent *event)
{
    const QModelIndex current = currentIndex();
    if (search_.keyPress(event, current.isValid() ? current.row() : -1)) {
        event->accept();
        return;
    }
    QTreeWidget::keyPressEvent(event);
}

void EmployeeList::focusOutEvent(QFocusEvent *event)
{
    search_.end();
    QTreeWidget::focusOutEvent(event);
}

QString EmployeeList::selectedName() const
{
    const QList<QTreeWidgetItem *> items = selectedItems();
    return items.isEmpty() ? QString() : items.first()->text(0);
}

bool EmployeeList::hasSelection() const
{
    return !selectedItems().isEmpty();
}

bool EmployeeList::selectQuietly(const QString &fiokr)
{
    quiet_ = true;
    const int n = topLevelItemCount();
    QTreeWidgetItem *found = nullptr;
    for (int k = 1; k <= n && !found; ++k) {
        QTreeWidgetItem *item = topLevelItem(k % n);
        if (item->text(0).compare(fiokr, Qt::CaseInsensitive) == 0)
            found = item;
    }
    clearSelection();
    if (found) {
        setCurrentItem(found);
        found->setSelected(true);
        scrollToItem(found);
    }
    quiet_ = false;
    return found != nullptr;
}

void EmployeeList::mousePressEvent(QMouseEvent *event)
{
    // As in a Windows list view, a click where no row is leaves no row selected.
    if (!itemAt(event->position().toPoint())) {
        const QSignalBlocker quiet(this);
        clearSelection();
    }
    QTreeWidget::mousePressEvent(event);
    if (!quiet_)
        Q_EMIT chosen(selectedName());
}

QString EmployeeList::emptyHint() const
{
    if (topLevelItemCount() > 0)
        return QString();
    return u"Сотрудников пока нет.\n\nСначала заполните справочники «Профессии (должности)» и «Структурные "
           u"подразделения», затем внесите сотрудников: меню «Справочники» → «Сотрудники...»."_s;
}

void EmployeeList::paintEvent(QPaintEvent *event)
{
    QTreeWidget::paintEvent(event);
    paintEmptyHint(this, emptyHint());
}

void EmployeeList::LV1Change()
{
    if (!quiet_)
        Q_EMIT chosen(selectedName());
}

} // namespace trv
