#include "exchange/find_dialog.h"

#include "exchange/export_dialog.h"
#include "platform/clock.h"
#include "platform/messages.h"
#include "platform/money.h"
#include "platform/numfmt.h"
#include "platform/widgets/fields.h"
#include "store/trip_order.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFont>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <numeric>

using namespace Qt::StringLiterals;

namespace trv {

QString nothingFoundMessage()
{
    return u"Командировки, отвечающие условиям поиска, не найдены."_s;
}

namespace {

enum Column { cFio, cStart, cEnd, cPlace, cSum, cReport, cNomk, cCount };

QString dateText(DayCount d)
{
    return d == 0 ? QString() : shortDate(dateFromDayCount(d));
}

} // namespace

void FoundTripsModel::setTrips(QList<Tkom> trips, QList<bool> archived)
{
    beginResetModel();
    trips_ = std::move(trips);
    archived_ = std::move(archived);
    given_.clear();
    for (int i = 0; i < trips_.size(); ++i)
        given_.append(i);
    endResetModel();
}

void FoundTripsModel::sort(int column, Qt::SortOrder order)
{
    if (trips_.size() < 2)
        return;
    QList<int> rows(trips_.size());
    std::iota(rows.begin(), rows.end(), 0);
    std::stable_sort(rows.begin(), rows.end(), [&](int a, int b) {
        if (column < 0 || column >= cCount)
            return given_[a] < given_[b];
        const int c = compareTripsByColumn(trips_[a], trips_[b], column);
        if (c == 0)
            return given_[a] < given_[b];
        return order == Qt::AscendingOrder ? c < 0 : c > 0;
    });
    Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    QList<int> newRow(trips_.size());
    for (int i = 0; i < rows.size(); ++i)
        newRow[rows[i]] = i;
    QList<Tkom> trips;
    QList<bool> archived;
    QList<int> given;
    for (int r : rows) {
        trips.append(std::move(trips_[r]));
        if (!archived_.isEmpty())
            archived.append(archived_.value(r, false));
        given.append(given_[r]);
    }
    trips_ = std::move(trips);
    archived_ = std::move(archived);
    given_ = std::move(given);
    QModelIndexList after;
    for (const QModelIndex &i : before)
        after.append(index(newRow[i.row()], i.column()));
    changePersistentIndexList(before, after);
    Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

int FoundTripsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(trips_.size());
}

int FoundTripsModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : cCount;
}

QVariant FoundTripsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= trips_.size())
        return {};
    const Tkom &t = trips_[index.row()];
    if (role == Qt::TextAlignmentRole)
        return index.column() == cFio ? int(Qt::AlignLeft | Qt::AlignVCenter) : int(Qt::AlignCenter);
    if (role == Qt::FontRole && isArchived(index.row())) {
        QFont f;
        f.setItalic(true);
        return f;
    }
    if (role == Qt::ToolTipRole && isArchived(index.row()) && index.column() == cFio)
        return u"%1 — из архива: только просмотр и печать"_s.arg(t.fiokr.str());
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole)
        return {};
    switch (index.column()) {
    case cFio:
        return QString(t.fiokr);
    case cStart:
        return dateText(t.datn);
    case cEnd:
        return dateText(t.datk);
    case cPlace:
        return QString(t.punktorgp);
    case cSum:
        return t.sum.isZero() ? QString() : formatMoney(t.sum, u"###0.00");
    case cReport:
        return dateText(wholeDay(t.datot));
    case cNomk:
        return QString(t.nomk);
    }
    return {};
}

QVariant FoundTripsModel::headerData(int section, Qt::Orientation o, int role) const
{
    if (o != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    static const QStringList titles = {u"Фамилия, И.О."_s,        u"Дата начала"_s, u"Дата окончания"_s,
                                       u"Место командирования"_s, u"Сумма"_s,       u"Дата отч."_s,
                                       u"№ командир."_s};
    return titles.value(section);
}

TF_find::TF_find(Tables &tables, Messages &messages, QWidget *parent)
    : QDialog(parent)
    , tables_(tables)
    , messages_(messages)
    , model_(this)
{
    setObjectName(u"TF_find"_s);
    setWindowTitle(u"Поиск командировок"_s);
    setProperty("helpContext", 40);
    resize(980, 600);

    Edit_fio_ = new QLineEdit(this);
    Edit_fio_->setObjectName(u"Edit_fio"_s);
    Edit_fio_->setPlaceholderText(u"часть фамилии или инициалов"_s);
    Edit_place_ = new QLineEdit(this);
    Edit_place_->setObjectName(u"Edit_place"_s);
    Edit_place_->setPlaceholderText(u"часть названия пункта или организации"_s);
    const QDate now = trv::today();
    CB_from_ = new QCheckBox(u"с"_s, this);
    CB_from_->setObjectName(u"CB_from"_s);
    CB_from_->setAccessibleName(u"Дата начала с"_s);
    DTP_from_ = dateField(u"DTP_from"_s, this, now.addMonths(-1));
    DTP_from_->setAccessibleName(u"Начало командировки не раньше"_s);
    DTP_from_->setEnabled(false);
    CB_to_ = new QCheckBox(u"по"_s, this);
    CB_to_->setObjectName(u"CB_to"_s);
    CB_to_->setAccessibleName(u"Дата начала по"_s);
    DTP_to_ = dateField(u"DTP_to"_s, this, now);
    DTP_to_->setAccessibleName(u"Начало командировки не позже"_s);
    DTP_to_->setEnabled(false);
    connect(CB_from_, &QCheckBox::toggled, DTP_from_, &QWidget::setEnabled);
    connect(CB_to_, &QCheckBox::toggled, DTP_to_, &QWidget::setEnabled);
    CB_status_ = new QComboBox(this);
    CB_status_->setObjectName(u"CB_status"_s);
    CB_status_->addItems({u"все"_s, u"без отчетной суммы"_s, u"с отчетной суммой"_s});
    Edit_nomk_ = new QLineEdit(this);
    Edit_nomk_->setObjectName(u"Edit_nomk"_s);
    Edit_nomk_->setMaxLength(6);
    CB_arch_ = new QCheckBox(u"включая архив"_s, this);
    CB_arch_->setObjectName(u"CB_arch"_s);
    CB_arch_->setToolTip(u"Искать и среди командировок старше срока хранения, перенесенных в архив"_s);

    auto *period = new QHBoxLayout;
    period->addWidget(CB_from_);
    period->addWidget(DTP_from_);
    period->addSpacing(12);
    period->addWidget(CB_to_);
    period->addWidget(DTP_to_);
    period->addStretch();
    auto *form = new QFormLayout;
    form->addRow(u"Сотрудник:"_s, Edit_fio_);
    form->addRow(u"Пункт или организация:"_s, Edit_place_);
    form->addRow(u"Дата начала:"_s, period);
    form->addRow(u"Отчетная сумма:"_s, CB_status_);
    form->addRow(u"№ удостоверения:"_s, Edit_nomk_);
    form->addRow(QString(), CB_arch_);

    auto *find = new QPushButton(u"Найти"_s, this);
    find->setObjectName(u"Btn_find"_s);
    find->setDefault(true);
    connect(find, &QPushButton::clicked, this, &TF_find::search);

    LV_found_ = new QTableView(this);
    LV_found_->setObjectName(u"LV_found"_s);
    LV_found_->setAccessibleName(u"Найденные командировки"_s);
    LV_found_->setModel(&model_);
    LV_found_->setSelectionBehavior(QAbstractItemView::SelectRows);
    LV_found_->setSelectionMode(QAbstractItemView::SingleSelection);
    LV_found_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    LV_found_->verticalHeader()->hide();
    LV_found_->verticalHeader()->setDefaultSectionSize(LV_found_->fontMetrics().height() + 6);
    LV_found_->setWordWrap(false);
    QHeaderView *h = LV_found_->horizontalHeader();
    // A click on a column head sorts by it; the trips come by start date and name until then.
    h->setSortIndicator(-1, Qt::AscendingOrder);
    LV_found_->setSortingEnabled(true);
    // Every column but the place as wide as its title and its longest text (measured over the
    // first rows, so a long result stays quick); the place takes the rest.
    h->setResizeContentsPrecision(500);
    for (int c = 0; c < cCount; ++c)
        h->setSectionResizeMode(c, c == cPlace ? QHeaderView::Stretch : QHeaderView::ResizeToContents);
    // Enter and a double-click both activate a row.
    connect(LV_found_, &QTableView::activated, this, [this](const QModelIndex &i) { choose(i.row()); });
    connect(LV_found_, &QTableView::doubleClicked, this, [this](const QModelIndex &i) { choose(i.row()); });

    Lab_count_ = new QLabel(this);
    Lab_count_->setObjectName(u"Lab_count"_s);
    Btn_excel_ = new QPushButton(u"Сохранить в Excel..."_s, this);
    Btn_excel_->setObjectName(u"Btn_excel"_s);
    Btn_excel_->setEnabled(false);
    connect(Btn_excel_, &QPushButton::clicked, this, &TF_find::saveToExcel);
    auto *go = new QPushButton(u"Перейти"_s, this);
    go->setObjectName(u"Btn_go"_s);
    connect(go, &QPushButton::clicked, this, [this] {
        const QModelIndex i = LV_found_->currentIndex();
        if (i.isValid())
            choose(i.row());
    });
    auto *close = new QPushButton(u"Закрыть"_s, this);
    close->setObjectName(u"Btn_close"_s);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);

    auto *top = new QHBoxLayout;
    top->addLayout(form, 1);
    auto *findColumn = new QVBoxLayout;
    findColumn->addWidget(find);
    findColumn->addStretch();
    top->addLayout(findColumn);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(Lab_count_, 1);
    bottom->addWidget(Btn_excel_);
    bottom->addWidget(go);
    bottom->addWidget(close);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(LV_found_, 1);
    layout->addLayout(bottom);
    Edit_fio_->setFocus();
}

TripFilter TF_find::filter() const
{
    TripFilter f;
    f.employee = Edit_fio_->text().trimmed();
    f.place = Edit_place_->text().trimmed();
    if (CB_from_->isChecked())
        f.from = toDayCount(DTP_from_->date());
    if (CB_to_->isChecked())
        f.to = toDayCount(DTP_to_->date());
    f.status = SumStatus(CB_status_->currentIndex());
    f.nomk = Edit_nomk_->text();
    return f;
}

void TF_find::search()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const TripFilter f = filter();
    QList<Tkom> trips = findTrips(tables_.kbm_kom, f);
    QList<bool> archived(trips.size(), false);
    QStringList problems;
    int inArchive = 0;
    if (CB_arch_->isChecked()) {
        QString unread;
        const QString archiveDir = tables_.archiveBaseDir(&unread);
        if (!unread.isEmpty())
            problems << unread;
        QList<Tkom> old = findArchivedTrips(tables_.kbm_kom, archiveDir, f, &problems);
        inArchive = int(old.size());
        // Archived trips are older than the table's as a rule; a merge by start date keeps the
        // order either way.
        QList<Tkom> all;
        QList<bool> flags;
        qsizetype i = 0, j = 0;
        while (i < old.size() || j < trips.size()) {
            if (j >= trips.size() || (i < old.size() && old[i].datn < trips[j].datn)) {
                all.append(std::move(old[i++]));
                flags.append(true);
            } else {
                all.append(std::move(trips[j++]));
                flags.append(false);
            }
        }
        trips = std::move(all);
        archived = std::move(flags);
    }
    model_.setTrips(std::move(trips), std::move(archived));
    // In the order the clerk sorted the previous result by.
    const QHeaderView *h = LV_found_->horizontalHeader();
    if (h->sortIndicatorSection() >= 0)
        model_.sort(h->sortIndicatorSection(), h->sortIndicatorOrder());
    QApplication::restoreOverrideCursor();
    for (const QString &p : problems)
        messages_.warning(p);
    const int n = int(model_.trips().size());
    Btn_excel_->setEnabled(n > 0);
    if (n == 0) {
        Lab_count_->setText(nothingFoundMessage());
        messages_.information(nothingFoundMessage());
        return;
    }
    Lab_count_->setText(inArchive > 0 ? u"Найдено командировок: %1, из них в архиве: %2"_s.arg(n).arg(inArchive)
                                      : u"Найдено командировок: %1"_s.arg(n));
    LV_found_->selectRow(0);
    LV_found_->setFocus();
}

void TF_find::choose(int row)
{
    if (row < 0 || row >= model_.trips().size())
        return;
    chosen_ = model_.trips()[row];
    chosenArchived_ = model_.isArchived(row);
    accept();
}

void TF_find::saveToExcel()
{
    if (model_.trips().isEmpty())
        return;
    exportWithDialog(this, messages_, foundTripsTable(model_.trips(), u"Найденные командировки"_s),
                     u"Найденные командировки"_s);
}

void TF_find::keyPressEvent(QKeyEvent *e)
{
    // Enter on the found trips chose one (activated); it must not press "Найти" as well.
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && LV_found_->hasFocus())
        return;
    QDialog::keyPressEvent(e);
}

} // namespace trv
