#include "app/trip_list.h"

#include "app/trip_rules.h"
#include "platform/widgets/empty_hint.h"
#include "platform/widgets/grid_lines.h"
#include "store/tables.h"

#include <QApplication>
#include <QHeaderView>
#include <QPainter>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace trv {

namespace {

// A row of the list with the record it carries.
class TripItem : public QTreeWidgetItem
{
public:
    static constexpr int kType = QTreeWidgetItem::UserType + 2;
    explicit TripItem(Tkom *trip)
        : QTreeWidgetItem(kType)
        , trip_(trip)
    {
    }
    Tkom *trip() const { return trip_; }
    void setTrip(Tkom *trip) { trip_ = trip; }

    // The order of the column the clerk sorts by, on the records rather than the shown texts.
    bool operator<(const QTreeWidgetItem &other) const override
    {
        const int column = treeWidget() ? treeWidget()->sortColumn() : 0;
        if (other.type() != kType)
            return QTreeWidgetItem::operator<(other);
        return compareTripsByColumn(*trip_, *static_cast<const TripItem &>(other).trip_, column) < 0;
    }

private:
    Tkom *trip_;
};

struct ColumnSpec;
const ColumnSpec (&columnSpecs())[TripList::ColumnCount];

// Grid lines, and each column's alignment given once here instead of in every cell. The text
// is drawn as one elided line: the toolkit's general item text layout (wrapping, rich
// formats) costs several times as much for a list of a hundred and more trips.
class TripRowDelegate : public GridLineDelegate
{
public:
    TripRowDelegate(const QList<Qt::Alignment> &alignments, QObject *parent)
        : GridLineDelegate(parent)
        , alignments_(alignments)
    {
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        const QWidget *widget = opt.widget;
        QStyle *style = widget ? widget->style() : QApplication::style();
        const QString text = opt.text;
        opt.text.clear();
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget); // background, selection

        const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
        const QRect r = opt.rect.adjusted(margin, 0, -margin, 0);
        const QPalette::ColorGroup group = !(opt.state & QStyle::State_Enabled) ? QPalette::Disabled
                                           : (opt.state & QStyle::State_Active) ? QPalette::Normal
                                                                                : QPalette::Inactive;
        painter->save();
        painter->setPen(opt.palette.color(group, (opt.state & QStyle::State_Selected) ? QPalette::HighlightedText
                                                                                      : QPalette::Text));
        painter->setFont(opt.font);
        painter->drawText(r, int(opt.displayAlignment) | Qt::TextSingleLine,
                          opt.fontMetrics.elidedText(text, Qt::ElideRight, r.width()));
        painter->setPen(opt.palette.color(QPalette::Mid));
        painter->drawLine(opt.rect.bottomLeft(), opt.rect.bottomRight());
        painter->drawLine(opt.rect.topRight(), opt.rect.bottomRight());
        painter->restore();
    }

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        GridLineDelegate::initStyleOption(option, index);
        if (index.column() >= 0 && index.column() < alignments_.size())
            option->displayAlignment = alignments_[index.column()];
    }

private:
    QList<Qt::Alignment> alignments_;
};

struct ColumnSpec
{
    QString caption;
    int width; // 0: fills the rest
    Qt::Alignment align;
};

const ColumnSpec (&columnSpecs())[TripList::ColumnCount]
{
    static const ColumnSpec specs[TripList::ColumnCount] = {
        {u"Фамилия, И.О."_s, 150, Qt::AlignLeft},    {u"Дата начала"_s, 85, Qt::AlignHCenter},
        {u"Дата окончания"_s, 95, Qt::AlignHCenter}, {u"Место командирования"_s, 0, Qt::AlignHCenter},
        {u"Сумма"_s, 70, Qt::AlignHCenter},          {u"Дата отч."_s, 70, Qt::AlignHCenter},
        {u"№ командир."_s, 60, Qt::AlignHCenter},
    };
    return specs;
}

} // namespace

TripList::TripList(Tables &tables, QWidget *parent)
    : QTreeWidget(parent)
    , tables_(tables)
    , day_([](const void *a, const void *b) {
        return compareTrips(*static_cast<const Tkom *>(a), *static_cast<const Tkom *>(b));
    })
{
    setObjectName(u"LV2"_s);
    setRootIsDecorated(false);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);

    const auto &columns = columnSpecs();
    setColumnCount(ColumnCount);
    auto *header = new QTreeWidgetItem;
    QList<Qt::Alignment> alignments;
    for (int i = 0; i < ColumnCount; ++i) {
        header->setText(i, columns[i].caption);
        header->setTextAlignment(i, columns[i].align | Qt::AlignVCenter);
        alignments.append(columns[i].align | Qt::AlignVCenter);
    }
    setHeaderItem(header);
    setItemDelegate(new TripRowDelegate(alignments, this));
    QHeaderView *h = this->header();
    h->setStretchLastSection(false);
    h->setSectionsMovable(false);
    for (int i = 0; i < ColumnCount; ++i) {
        if (columns[i].width > 0) {
            h->setSectionResizeMode(i, QHeaderView::Interactive);
            // Never narrower than the caption, so every header reads whole.
            const int caption = h->fontMetrics().horizontalAdvance(columns[i].caption) + 16;
            setColumnWidth(i, std::max(columns[i].width, caption));
        } else {
            h->setSectionResizeMode(i, QHeaderView::Stretch);
        }
    }
    connect(this, &QTreeWidget::itemSelectionChanged, this, [this] { Q_EMIT selectionCountChanged(selectedCount()); });

    // A click on a column head sorts by it, a second click the other way; each filling shows
    // the day's trips in the trip order again.
    h->setSectionsClickable(true);
    h->setSortIndicatorShown(false);
    connect(h, &QHeaderView::sectionClicked, this, &TripList::sortByColumn);
}

void TripList::sortByColumn(int column)
{
    if (column < 0 || column >= ColumnCount)
        return;
    const Qt::SortOrder order =
        column == sortedBy_ && sortOrder_ == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
    sortedBy_ = column;
    sortOrder_ = order;
    header()->setSortIndicatorShown(true);
    header()->setSortIndicator(column, order);
    sortItems(column, order);
    if (QTreeWidgetItem *item = currentItem())
        scrollToItem(item);
}

QList<int> TripList::columnWidths() const
{
    QList<int> out;
    for (int i = 0; i < ColumnCount; ++i)
        out.append(header()->sectionResizeMode(i) == QHeaderView::Stretch ? 0 : columnWidth(i));
    return out;
}

void TripList::setColumnWidths(const QList<int> &widths)
{
    if (widths.size() != ColumnCount)
        return;
    for (int i = 0; i < ColumnCount; ++i)
        if (widths[i] > 0 && header()->sectionResizeMode(i) != QHeaderView::Stretch)
            setColumnWidth(i, widths[i]);
}

void TripList::resetSorting()
{
    sortedBy_ = -1;
    sortOrder_ = Qt::AscendingOrder;
    header()->setSortIndicatorShown(false);
}

TripList::~TripList()
{
    // The rows refer to the records; they go first.
    clear();
}

void TripList::FillTripList(QDate day)
{
    const bool hadSelection = selectedCount() > 0;
    {
        const QSignalBlocker quiet(this);
        clear();
    }
    day_.clear();
    records_.clear();
    forgetCurrent();
    resetSorting();

    // The trips come in the order of the index "first" (start date, then short name). The walk
    // starts at the first trip of the day and stops at the first later one, so a day costs the
    // same in a base of any size.
    MemTable &t = tables_.kbm_kom;
    if (t.indexName() != u"first"_s)
        t.setIndexName(u"first"_s);
    const DayCount d = toDayCount(day);
    const int datn = t.fieldIndex(u"datn");
    if (datn >= 0 && t.findNearest({QVariant(d)})) {
        for (int steps = t.recordCount(); steps > 0 && !t.eof(); --steps, t.next()) {
            const DayCount rowDay = wholeDay(t.asDateTime(datn));
            if (rowDay < d)
                continue;
            if (rowDay > d)
                break;
            records_.push_back(std::make_unique<Tkom>(TripFromRow(t)));
            day_.Add(records_.back().get());
        }
    }

    QList<QTreeWidgetItem *> rows;
    rows.reserve(day_.count());
    for (int i = 0; i < day_.count(); ++i) {
        auto *item = new TripItem(day_.item<Tkom>(i));
        setRowCells(item, *item->trip());
        rows.append(item);
    }
    addTopLevelItems(rows);
    Q_EMIT refilled();
    if (hadSelection)
        Q_EMIT selectionCountChanged(0);
}

QString TripList::emptyHint() const
{
    if (topLevelItemCount() > 0 || tables_.kbm_kom.recordCount() > 0)
        return QString();
    return u"Командировок пока нет.\n\nЗаполните справочники «Пункты назначения», «Предприятия и организации», "
           u"«Цели командирования» и «Учетные темы» (меню «Справочники»). Затем выберите сотрудника в списке "
           u"слева, составьте командировку в полях справа и занесите ее кнопкой занесения справа внизу (Ctrl+Enter)."_s;
}

void TripList::paintEvent(QPaintEvent *event)
{
    QTreeWidget::paintEvent(event);
    paintEmptyHint(this, emptyHint());
}

void TripList::setRowCells(QTreeWidgetItem *item, const Tkom &trip)
{
    const QStringList cells = tripRowCells(trip);
    for (int i = 0; i < ColumnCount; ++i)
        item->setText(i, cells[i]);
    // The order wording may be longer than its column shows.
    item->setToolTip(ColPlace, cells[ColPlace]);
}

QTreeWidgetItem *TripList::addTrip(const Tkom &trip)
{
    records_.push_back(std::make_unique<Tkom>(trip));
    Tkom *record = records_.back().get();
    day_.Add(record);
    auto *item = new TripItem(record);
    setRowCells(item, *record);
    addTopLevelItem(item);
    return item;
}

void TripList::selectOnly(QTreeWidgetItem *item)
{
    if (!item)
        return;
    clearSelection();
    setCurrentItem(item);
    item->setSelected(true);
    scrollToItem(item);
}

Tkom *TripList::tripOf(const QTreeWidgetItem *item) const
{
    if (!item || item->type() != TripItem::kType)
        return nullptr;
    return static_cast<const TripItem *>(item)->trip();
}

void TripList::rewriteRow(QTreeWidgetItem *item, const Tkom &trip)
{
    Tkom *record = tripOf(item);
    if (!record)
        return;
    *record = trip;
    setRowCells(item, *record);
}

void TripList::removeRow(QTreeWidgetItem *item)
{
    if (!item)
        return;
    if (item == currentItem_)
        currentItem_ = nullptr;
    delete takeTopLevelItem(indexOfTopLevelItem(item));
    Q_EMIT selectionCountChanged(selectedCount());
}

QList<QTreeWidgetItem *> TripList::selectedRows() const
{
    QList<QTreeWidgetItem *> out;
    const int n = topLevelItemCount();
    for (int i = 0; i < n; ++i) {
        QTreeWidgetItem *item = topLevelItem(i);
        if (item->isSelected())
            out.append(item);
    }
    return out;
}

void TripList::setCurrent(QTreeWidgetItem *item)
{
    currentItem_ = item;
    current_ = tripOf(item);
}

void TripList::forgetCurrent()
{
    current_ = nullptr;
    currentItem_ = nullptr;
}

int TripList::rowCount() const
{
    return topLevelItemCount();
}

int TripList::selectedCount() const
{
    return int(selectionModel()->selectedRows().size());
}

QList<Tkom> TripList::selectedTrips() const
{
    QList<Tkom> out;
    for (QTreeWidgetItem *item : selectedRows())
        if (const Tkom *t = tripOf(item))
            out.append(*t);
    return out;
}

QList<Tkom> TripList::allTrips() const
{
    QList<Tkom> out;
    const int n = topLevelItemCount();
    for (int i = 0; i < n; ++i)
        if (const Tkom *t = tripOf(topLevelItem(i)))
            out.append(*t);
    return out;
}

bool TripList::setCurrentFromSelection()
{
    const QList<QTreeWidgetItem *> rows = selectedRows();
    if (rows.isEmpty())
        return false;
    setCurrent(rows.first());
    return current_ != nullptr;
}

const Tkom &TripList::currentTrip() const
{
    static const Tkom none;
    return current_ ? *current_ : none;
}

void TripList::rewriteCurrent(const Tkom &trip)
{
    if (!current_)
        return;
    if (currentItem_)
        rewriteRow(currentItem_, trip);
    else
        *current_ = trip;
}

} // namespace trv
