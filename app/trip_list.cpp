#include "app/trip_list.h"

#include "app/trip_rules.h"
#include "platform/clock.h"
#include "platform/widgets/empty_hint.h"
#include "platform/widgets/fields.h"
#include "platform/widgets/grid_lines.h"
#include "store/tables.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QTimer>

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

// A trip's key in the trips table: the start (as stored) and the short name.
QString tripKey(const QString &fiokr, DayCount datn)
{
    return QString::number(datn, 'g', 17) + QChar(u'\x1f') + fiokr;
}

QString tripKey(const Tkom &trip)
{
    return tripKey(trip.fiokr.str(), trip.datn);
}

// The memory table's cursor as a command walking it left it: put back after the list has read
// the table, so that following an announcement never moves a walk in progress.
class CursorKeeper
{
public:
    explicit CursorKeeper(MemTable &t)
        : t_(t)
        , index_(t.indexName())
        , recNo_(t.recNo())
    {
    }
    ~CursorKeeper()
    {
        if (t_.indexName() != index_)
            t_.setIndexName(index_);
        if (recNo_ > 0) {
            t_.setRecNo(recNo_);
        } else if (t_.recordCount() > 0) {
            t_.setRecNo(t_.recordCount());
            t_.next();
        }
    }
    CursorKeeper(const CursorKeeper &) = delete;
    CursorKeeper &operator=(const CursorKeeper &) = delete;

private:
    MemTable &t_;
    QString index_;
    int recNo_;
};

// Walks the trips starting in `range` in the order of the index "first" (start date, then
// short name): from the first trip of the first day to the first later one, so that the days
// cost the same in a base of any size.
template<class Visit> void walkRange(MemTable &t, const DayRange &range, Visit visit)
{
    if (t.indexName() != u"first"_s)
        t.setIndexName(u"first"_s);
    const DayCount from = toDayCount(range.from);
    const DayCount to = toDayCount(range.to);
    const int datn = t.fieldIndex(u"datn");
    if (datn < 0 || !t.findNearest({QVariant(from)}))
        return;
    for (int steps = t.recordCount(); steps > 0 && !t.eof(); --steps, t.next()) {
        const DayCount rowDay = wholeDay(t.asDateTime(datn));
        if (rowDay < from)
            continue;
        if (rowDay > to)
            break;
        visit();
    }
}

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
    // the trips in the trip order again (following the table keeps the clerk's order).
    h->setSectionsClickable(true);
    h->setSortIndicatorShown(false);
    connect(h, &QHeaderView::sectionClicked, this, &TripList::sortByColumn);

    const QDate tomorrow = trv::today().addDays(1);
    range_ = {tomorrow, tomorrow};
    tables_.changes().addListener(this);
    following_ = true;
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
    stopFollowing();
    // The rows refer to the records; they go first.
    clear();
}

void TripList::stopFollowing()
{
    if (following_)
        tables_.changes().removeListener(this);
    following_ = false;
}

void TripList::FillTripList(QDate day)
{
    FillTripList(TripListPeriod::Day, DayRange{day, day});
}

void TripList::FillTripList(TripListPeriod period, const DayRange &range)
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
    period_ = period;
    range_ = range;

    MemTable &t = tables_.kbm_kom;
    walkRange(t, range, [&] {
        records_.push_back(std::make_unique<Tkom>(TripFromRow(t)));
        day_.Add(records_.back().get());
    });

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

void TripList::tableChanged(TableId id)
{
    if (id != TableId::Kom || followDue_)
        return;
    // Once the event that announced it is done: a command that writes several rows, or walks
    // the table while it writes, is never interrupted, and many announcements follow once.
    followDue_ = true;
    QTimer::singleShot(0, this, [this] {
        followDue_ = false;
        followTable();
    });
}

void TripList::followTable()
{
    MemTable &t = tables_.kbm_kom;
    if (!t.isOpen())
        return;
    if (t.state() != MemTable::State::Browse) {
        // A row is being written: the list follows once it is done.
        if (!followDue_) {
            followDue_ = true;
            QTimer::singleShot(20, this, [this] {
                followDue_ = false;
                followTable();
            });
        }
        return;
    }
    const CursorKeeper keep(t);

    QHash<QString, QTreeWidgetItem *> rows;
    const int n = topLevelItemCount();
    rows.reserve(n);
    for (int i = 0; i < n; ++i)
        if (const Tkom *trip = tripOf(topLevelItem(i)))
            rows.insert(tripKey(*trip), topLevelItem(i));

    bool reordered = false;
    std::vector<Tkom> arrived;
    walkRange(t, range_, [&] {
        Tkom trip = TripFromRow(t);
        const auto found = rows.find(tripKey(trip));
        if (found == rows.end()) {
            arrived.push_back(std::move(trip));
            return;
        }
        if (*tripOf(found.value()) != trip) {
            rewriteRow(found.value(), trip);
            reordered = true;
        }
        rows.erase(found);
    });

    // The rows left are of trips gone, or outside the shown days: those stay while their trip
    // is there.
    QList<QTreeWidgetItem *> gone;
    for (auto it = rows.cbegin(); it != rows.cend(); ++it) {
        const Tkom &trip = *tripOf(it.value());
        if (!range_.contains(wholeDay(trip.datn)) && FindTrip(tables_, trip.fiokr.str(), trip.datn) >= 0) {
            const Tkom now = TripFromRow(t);
            if (now != trip) {
                rewriteRow(it.value(), now);
                reordered = true;
            }
        } else {
            gone.append(it.value());
        }
    }

    QTreeWidgetItem *top = gone.isEmpty() && arrived.empty() ? nullptr : itemAt(0, 0);
    for (QTreeWidgetItem *row : gone) {
        if (row == top)
            top = nullptr;
        Q_EMIT rowRemoved(row);
        removeRow(row);
    }

    if (!arrived.empty()) {
        std::sort(arrived.begin(), arrived.end(), [](const Tkom &a, const Tkom &b) { return compareTrips(a, b) < 0; });
        if (sortedBy_ >= 0) {
            QList<QTreeWidgetItem *> items;
            for (const Tkom &trip : arrived)
                items.append(newRow(trip));
            addTopLevelItems(items);
            reordered = true;
        } else {
            // Merged into the trip order of the rows shown: each run of new trips goes before
            // the first row that comes after it.
            size_t next = 0;
            for (int i = 0; i < topLevelItemCount() && next < arrived.size(); ++i) {
                const Tkom &shown = *tripOf(topLevelItem(i));
                QList<QTreeWidgetItem *> run;
                while (next < arrived.size() && compareTrips(arrived[next], shown) < 0)
                    run.append(newRow(arrived[next++]));
                if (!run.isEmpty()) {
                    insertTopLevelItems(i, run);
                    i += int(run.size());
                }
            }
            QList<QTreeWidgetItem *> rest;
            while (next < arrived.size())
                rest.append(newRow(arrived[next++]));
            addTopLevelItems(rest);
        }
    }
    if (reordered && sortedBy_ >= 0)
        sortItems(sortedBy_, sortOrder_);
    if (top)
        scrollToItem(top, QAbstractItemView::PositionAtTop);
}

QString TripList::emptyHint() const
{
    if (topLevelItemCount() > 0)
        return QString();
    if (tables_.kbm_kom.recordCount() > 0)
        return emptyTripListHint(period_, range_);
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

QTreeWidgetItem *TripList::newRow(const Tkom &trip)
{
    records_.push_back(std::make_unique<Tkom>(trip));
    Tkom *record = records_.back().get();
    day_.Add(record);
    auto *item = new TripItem(record);
    setRowCells(item, *record);
    return item;
}

QTreeWidgetItem *TripList::addTrip(const Tkom &trip)
{
    if (QTreeWidgetItem *shown = findRow(trip.fiokr.str(), trip.datn)) {
        rewriteRow(shown, trip);
        return shown;
    }
    QTreeWidgetItem *item = newRow(trip);
    addTopLevelItem(item);
    return item;
}

QTreeWidgetItem *TripList::findRow(const QString &fiokr, DayCount datn) const
{
    const int n = topLevelItemCount();
    for (int i = 0; i < n; ++i) {
        const Tkom *t = tripOf(topLevelItem(i));
        if (t && t->datn == datn && t->fiokr == fiokr)
            return topLevelItem(i);
    }
    return nullptr;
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

// ---- the choice above the list

TripPeriodBar::TripPeriodBar(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(u"PeriodBar"_s);
    auto *caption = new QLabel(u"Командировки:"_s, this);
    CB_period = new QComboBox(this);
    CB_period->setObjectName(u"CB_period"_s);
    CB_period->addItems(tripListPeriodTexts());
    CB_period->setAccessibleName(u"Какие командировки показывает список"_s);
    CB_period->setToolTip(u"На дату панели инструментов или за период"_s);
    caption->setBuddy(CB_period);
    const QDate now = trv::today();
    const QDate first(now.year(), now.month(), 1);
    DTP4 = dateField(u"DTP4"_s, this, first);
    DTP4->setAccessibleName(u"Начало периода списка"_s);
    DTP5 = dateField(u"DTP5"_s, this, first.addDays(now.daysInMonth() - 1));
    DTP5->setAccessibleName(u"Конец периода списка"_s);
    auto *from = new QLabel(u"с"_s, this);
    from->setObjectName(u"Lab_from"_s);
    from->setBuddy(DTP4);
    auto *to = new QLabel(u"по"_s, this);
    to->setObjectName(u"Lab_to"_s);
    to->setBuddy(DTP5);
    Lab_period = new QLabel(this);
    Lab_period->setObjectName(u"Lab_period"_s);
    Lab_period->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 2, 4, 0);
    layout->addWidget(caption);
    layout->addWidget(CB_period);
    layout->addWidget(from);
    layout->addWidget(DTP4);
    layout->addWidget(to);
    layout->addWidget(DTP5);
    layout->addWidget(Lab_period, 1);
    updateTypedFields();

    connect(CB_period, &QComboBox::currentIndexChanged, this, [this] {
        updateTypedFields();
        if (!quiet_)
            Q_EMIT changed();
    });
    // The last day is never before the first: the other date follows the one typed.
    connect(DTP4, &QDateEdit::dateChanged, this, [this](QDate d) {
        if (DTP5->date() < d) {
            const QSignalBlocker b(DTP5);
            DTP5->setDate(d);
        }
        if (!quiet_)
            Q_EMIT changed();
    });
    connect(DTP5, &QDateEdit::dateChanged, this, [this](QDate d) {
        if (DTP4->date() > d) {
            const QSignalBlocker b(DTP4);
            DTP4->setDate(d);
        }
        if (!quiet_)
            Q_EMIT changed();
    });
}

void TripPeriodBar::updateTypedFields()
{
    const bool typed = period() == TripListPeriod::Typed;
    for (QWidget *w : {static_cast<QWidget *>(DTP4), static_cast<QWidget *>(DTP5)})
        w->setVisible(typed);
    for (const char *name : {"Lab_from", "Lab_to"})
        if (auto *l = findChild<QLabel *>(QString::fromLatin1(name)))
            l->setVisible(typed);
}

TripListPeriod TripPeriodBar::period() const
{
    const int i = CB_period->currentIndex();
    return i >= 0 && i < kTripListPeriodCount ? TripListPeriod(i) : TripListPeriod::Day;
}

QDate TripPeriodBar::typedFrom() const
{
    return DTP4->date();
}

QDate TripPeriodBar::typedTo() const
{
    return DTP5->date();
}

void TripPeriodBar::setChoice(TripListPeriod period, QDate from, QDate to)
{
    quiet_ = true;
    if (from.isValid() && to.isValid() && from > to)
        std::swap(from, to);
    if (from.isValid()) {
        const QSignalBlocker b(DTP4);
        DTP4->setDate(from);
    }
    if (to.isValid()) {
        const QSignalBlocker b(DTP5);
        DTP5->setDate(to);
    }
    if (DTP5->date() < DTP4->date()) {
        const QSignalBlocker b(DTP5);
        DTP5->setDate(DTP4->date());
    }
    CB_period->setCurrentIndex(int(period));
    quiet_ = false;
}

void TripPeriodBar::showRange(const DayRange &range)
{
    Lab_period->setText(tripListRangeText(range));
}

} // namespace trv
