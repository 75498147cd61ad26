#include "expenses/advance_dialogs.h"

#include "documents/report_host.h"
#include "platform/clock.h"
#include "platform/daycount.h"
#include "platform/messages.h"
#include "platform/numfmt.h"
#include "platform/report/view.h"
#include "platform/widgets/accessible_names.h"
#include "platform/widgets/enter_key.h"
#include "platform/widgets/fields.h"
#include "store/tables.h"
#include "store/work_calendar.h"
#include "templates/templates.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace trv {
namespace {

QString money(Money m)
{
    return moneyText(m);
}

// An amount field: right-aligned, wide enough for 999 999 999,99.
QLineEdit *amountField(const QString &name, QWidget *parent)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setAlignment(Qt::AlignRight);
    e->setMaxLength(20);
    e->setMinimumWidth(e->fontMetrics().horizontalAdvance(u"999 999 999,99"_s) + 16);
    return e;
}

QPushButton *button(const QString &name, const QString &text, QWidget *parent)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setAutoDefault(false);
    return b;
}

QTreeWidget *list(const QString &name, const QStringList &heads, QWidget *parent)
{
    auto *t = new QTreeWidget(parent);
    t->setObjectName(name);
    t->setRootIsDecorated(false);
    t->setHeaderLabels(heads);
    t->setSelectionMode(QAbstractItemView::SingleSelection);
    t->setAllColumnsShowFocus(true);
    t->header()->setStretchLastSection(false);
    return t;
}

// Reads an amount field; a refusal is shown and the field gets the focus back.
std::optional<Money> readAmount(QLineEdit *field, const QString &what, Messages &messages, bool emptyIsZero = true)
{
    const ParsedAmount p = parseAmount(field->text(), what, emptyIsZero);
    if (!p.value) {
        messages.warning(p.error);
        field->setFocus();
        field->selectAll();
        return std::nullopt;
    }
    return p.value;
}

QString tripLine(const Tkom &trip)
{
    const QString place = trip.punktorgk.str().isEmpty() ? trip.punkts : trip.punktorgk.str();
    return trip.fiokr.str() + u", "_s + formatDate(dateFromDayCount(trip.datn), u"dd.mm.yyyy") + u" – "_s +
           formatDate(dateFromDayCount(trip.datk), u"dd.mm.yyyy") + u" ("_s + QString::number(trip.srok) + u" дн.)"_s +
           (place.isEmpty() ? QString() : u", "_s + place);
}

// A caption that names the field it stands before.
QLabel *buddyLabel(const QString &text, QWidget *field, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    nameFromLabel(l, field);
    return l;
}

QLabel *wrapped(const QString &name, QWidget *parent)
{
    auto *l = new QLabel(parent);
    l->setObjectName(name);
    l->setWordWrap(true);
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return l;
}

// Whether two payments of one trip are the same payment (their place in the list aside).
bool samePayment(const Tavans &a, const Tavans &b)
{
    return a.vid == b.vid && a.sum == b.sum && a.datv == b.datv && a.nomko == b.nomko;
}

// `from` without one payment equal to each of `less`.
QList<Tavans> withoutPayments(QList<Tavans> from, const QList<Tavans> &less)
{
    for (const Tavans &x : less) {
        for (qsizetype i = 0; i < from.size(); ++i) {
            if (samePayment(from[i], x)) {
                from.removeAt(i);
                break;
            }
        }
    }
    return from;
}

} // namespace

QList<Tavans> rebasePayments(const QList<Tavans> &shown, const QList<Tavans> &loaded, const QList<Tavans> &now)
{
    // What the window added and what it deleted, laid over what the base holds now: another
    // clerk's payments stay, the window's own stay as typed.
    const QList<Tavans> added = withoutPayments(shown, loaded);
    const QList<Tavans> deleted = withoutPayments(loaded, shown);
    return withoutPayments(now, deleted) + added;
}

namespace {

QHBoxLayout *okCancel(QPushButton *&ok, QPushButton *&cancel, QWidget *parent)
{
    auto *row = new QHBoxLayout;
    ok = button(u"B_ok"_s, u"OK"_s, parent);
    cancel = button(u"B_cancel"_s, u"Отмена"_s, parent);
    row->addStretch(1);
    row->addWidget(ok);
    row->addWidget(cancel);
    return row;
}

} // namespace

// ---- TF_norm

TF_norm::TF_norm(Tables &tables, Messages &messages, QWidget *parent)
    : QDialog(parent)
    , tables_(tables)
    , messages_(messages)
    , norms_(readNorms(tables))
    , loaded_(norms_)
{
    setObjectName(u"F_norm"_s);
    setWindowTitle(u"Нормы командировочных расходов"_s);
    setProperty("helpContext", helpContext);
    auto *top = new QVBoxLayout(this);

    auto *general = new QGroupBox(u"Общие нормы, руб."_s, this);
    auto *g = new QGridLayout(general);
    Edit_sutr = amountField(u"Edit_sutr"_s, this);
    Edit_sutz = amountField(u"Edit_sutz"_s, this);
    Edit_kvr = amountField(u"Edit_kvr"_s, this);
    Edit_kvz = amountField(u"Edit_kvz"_s, this);
    g->addWidget(new QLabel(u"по России"_s, this), 0, 1, Qt::AlignCenter);
    g->addWidget(new QLabel(u"за границей"_s, this), 0, 2, Qt::AlignCenter);
    g->addWidget(new QLabel(u"Суточные за день"_s, this), 1, 0);
    g->addWidget(Edit_sutr, 1, 1);
    g->addWidget(Edit_sutz, 1, 2);
    g->addWidget(new QLabel(u"Проживание за ночь"_s, this), 2, 0);
    g->addWidget(Edit_kvr, 2, 1);
    g->addWidget(Edit_kvz, 2, 2);
    CB_odnodn = new QCheckBox(u"Выплачивать суточные за однодневную командировку по России"_s, this);
    CB_odnodn->setObjectName(u"CB_odnodn"_s);
    g->addWidget(CB_odnodn, 3, 0, 1, 3);
    SE_odnodnz = new QSpinBox(this);
    SE_odnodnz->setObjectName(u"SE_odnodnz"_s);
    SE_odnodnz->setRange(0, 100);
    SE_odnodnz->setSuffix(u" %"_s);
    QLabel *shareLabel = buddyLabel(
        u"Однодневная командировка за границу (возвращение в тот же день): суточные в размере нормы за границей"_s,
        SE_odnodnz, this);
    shareLabel->setWordWrap(true);
    g->addWidget(shareLabel, 4, 0, 1, 2);
    g->addWidget(SE_odnodnz, 4, 2);
    CB_vozvr =
        new QCheckBox(u"День пересечения границы при возвращении в Россию оплачивать по норме по России"_s, this);
    CB_vozvr->setObjectName(u"CB_vozvr"_s);
    g->addWidget(CB_vozvr, 5, 0, 1, 3);
    auto *limits =
        new QLabel(u"Не облагаются НДФЛ суточные до 700 руб. в день по России и до 2 500 руб. за границей."_s, this);
    limits->setWordWrap(true);
    g->addWidget(limits, 6, 0, 1, 3);
    top->addWidget(general);

    auto *account = new QGroupBox(u"Учет авансов"_s, this);
    auto *ag = new QGridLayout(account);
    CB_avfrom = new QCheckBox(u"Учитывать авансы с"_s, this);
    CB_avfrom->setObjectName(u"CB_avfrom"_s);
    DTP_avfrom = dateField(u"DTP_avfrom"_s, this, today());
    L_avfrom = wrapped(u"L_avfrom"_s, this);
    {
        const StoredAdvancesFrom stored = storedAdvancesFrom(tables);
        const std::optional<DayCount> first = firstAdvanceDay(tables);
        QString hint = u"Командировки, начатые раньше этой даты, долгом сотрудника не считаются. Без даты авансы "
                       u"учитываются с первой командировки, по которой выдан аванс"_s +
                       (first ? u" (%1)."_s.arg(formatDate(dateFromDayCount(*first), u"dd.mm.yyyy"))
                              : u" (авансов еще не выдавали)."_s);
        if (!stored.problem.isEmpty())
            hint = stored.problem + u" "_s + hint;
        L_avfrom->setText(hint);
        if (norms_.advancesFrom != 0)
            DTP_avfrom->setDate(dateFromDayCount(norms_.advancesFrom));
        else if (first)
            DTP_avfrom->setDate(dateFromDayCount(*first));
    }
    CB_avfrom->setChecked(norms_.advancesFrom != 0);
    DTP_avfrom->setEnabled(CB_avfrom->isChecked());
    connect(CB_avfrom, &QCheckBox::toggled, DTP_avfrom, &QWidget::setEnabled);
    ag->addWidget(CB_avfrom, 0, 0);
    ag->addWidget(DTP_avfrom, 0, 1);
    ag->setColumnStretch(2, 1);
    ag->addWidget(L_avfrom, 1, 0, 1, 3);
    top->addWidget(account);

    auto *exc = new QGroupBox(u"Нормы для отдельных пунктов назначения"_s, this);
    auto *e = new QVBoxLayout(exc);
    LV_isk = list(u"LV_isk"_s, {u"Пункт назначения"_s, u"Место"_s, u"Суточные"_s, u"Проживание"_s}, this);
    LV_isk->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    LV_isk->setMinimumHeight(140);
    e->addWidget(LV_isk);
    auto *input = new QGridLayout;
    CB_punkt = new QComboBox(this);
    CB_punkt->setObjectName(u"CB_punkt"_s);
    CB_punkt->setMinimumContentsLength(30);
    CB_punkt->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    MemTable &punkt = tables.kbm_punkt;
    if (punkt.isOpen()) {
        if (punkt.indexName() != u"first"_s)
            punkt.setIndexName(u"first"_s);
        for (punkt.first(); !punkt.eof(); punkt.next())
            CB_punkt->addItem(punkt.asString(u"naim"));
    }
    CB_zagr = new QComboBox(this);
    CB_zagr->setObjectName(u"CB_zagr"_s);
    CB_zagr->addItems({u"по России"_s, u"за границей"_s});
    Edit_sut = amountField(u"Edit_sut"_s, this);
    Edit_kv = amountField(u"Edit_kv"_s, this);
    B_add = button(u"B_add"_s, u"Добавить"_s, this);
    B_del = button(u"B_del"_s, u"Удалить"_s, this);
    input->addWidget(buddyLabel(u"Пункт назначения"_s, CB_punkt, this), 0, 0);
    input->addWidget(CB_punkt, 0, 1, 1, 3);
    input->addWidget(buddyLabel(u"Место"_s, CB_zagr, this), 1, 0);
    input->addWidget(CB_zagr, 1, 1);
    input->addWidget(new QLabel(u"Суточные"_s, this), 2, 0);
    input->addWidget(Edit_sut, 2, 1);
    input->addWidget(new QLabel(u"Проживание"_s, this), 2, 2);
    input->addWidget(Edit_kv, 2, 3);
    auto *ed = new QHBoxLayout;
    ed->addStretch(1);
    ed->addWidget(B_add);
    ed->addWidget(B_del);
    input->addLayout(ed, 3, 0, 1, 4);
    e->addLayout(input);
    top->addWidget(exc, 1);
    top->addLayout(okCancel(B_ok, B_cancel, this));

    Edit_sutr->setText(money(norms_.dailyRussia));
    Edit_sutz->setText(money(norms_.dailyAbroad));
    Edit_kvr->setText(money(norms_.lodgingRussia));
    Edit_kvz->setText(money(norms_.lodgingAbroad));
    CB_odnodn->setChecked(norms_.oneDayDaily);
    SE_odnodnz->setValue(norms_.oneDayAbroadPercent);
    CB_vozvr->setChecked(norms_.returnDayRussia);
    showExceptions();
    const std::pair<QWidget *, QString> names[] = {
        {Edit_sutr, u"Суточные за день по России"_s},
        {Edit_sutz, u"Суточные за день за границей"_s},
        {Edit_kvr, u"Проживание за ночь по России"_s},
        {Edit_kvz, u"Проживание за ночь за границей"_s},
        {SE_odnodnz, u"Суточные за однодневную командировку за границу, % нормы"_s},
        {DTP_avfrom, u"Дата начала учета авансов"_s},
        {LV_isk, u"Нормы для отдельных пунктов назначения"_s},
        {CB_punkt, u"Пункт назначения"_s},
        {CB_zagr, u"Место"_s},
        {Edit_sut, u"Суточные пункта назначения"_s},
        {Edit_kv, u"Проживание пункта назначения"_s}};
    for (const auto &[w, name] : names)
        setControlName(w, name);

    connect(B_add, &QPushButton::clicked, this, &TF_norm::B_addClick);
    connect(B_del, &QPushButton::clicked, this, &TF_norm::B_delClick);
    connect(B_ok, &QPushButton::clicked, this, &TF_norm::B_okClick);
    connect(B_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(LV_isk, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *item) {
        const int i = item ? LV_isk->indexOfTopLevelItem(item) : -1;
        if (i < 0 || i >= norms_.exceptions.size())
            return;
        const NormException &x = norms_.exceptions[i];
        CB_punkt->setCurrentText(x.punkt);
        CB_zagr->setCurrentIndex(x.abroad ? 1 : 0);
        Edit_sut->setText(money(x.daily));
        Edit_kv->setText(money(x.lodging));
    });
    resize(qMax(620, sizeHint().width()), qMax(520, sizeHint().height()));
}

void TF_norm::showExceptions()
{
    LV_isk->clear();
    for (const NormException &x : std::as_const(norms_.exceptions)) {
        auto *item = new QTreeWidgetItem(
            LV_isk, {x.punkt, x.abroad ? u"за границей"_s : u"по России"_s, money(x.daily), money(x.lodging)});
        item->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
        item->setTextAlignment(3, Qt::AlignRight | Qt::AlignVCenter);
        item->setToolTip(0, x.punkt);
    }
    for (int c = 1; c < 4; ++c)
        LV_isk->resizeColumnToContents(c);
}

void TF_norm::B_addClick()
{
    const QString punkt = CB_punkt->currentText().trimmed();
    if (punkt.isEmpty()) {
        messages_.warning(u"Выберите пункт назначения из справочника."_s);
        return;
    }
    const auto daily = readAmount(Edit_sut, u"Суточные"_s, messages_);
    if (!daily)
        return;
    const auto lodging = readAmount(Edit_kv, u"Проживание"_s, messages_);
    if (!lodging)
        return;
    const NormException x{punkt, CB_zagr->currentIndex() == 1, *daily, *lodging};
    bool replaced = false;
    for (NormException &old : norms_.exceptions) {
        if (old.punkt == punkt) {
            old = x;
            replaced = true;
        }
    }
    if (!replaced)
        norms_.exceptions.append(x);
    showExceptions();
}

void TF_norm::B_delClick()
{
    const int i = LV_isk->indexOfTopLevelItem(LV_isk->currentItem());
    if (i < 0 || i >= norms_.exceptions.size())
        return;
    norms_.exceptions.removeAt(i);
    showExceptions();
}

void TF_norm::B_okClick()
{
    const auto sutr = readAmount(Edit_sutr, u"Суточные по России"_s, messages_);
    if (!sutr)
        return;
    const auto sutz = readAmount(Edit_sutz, u"Суточные за границей"_s, messages_);
    if (!sutz)
        return;
    const auto kvr = readAmount(Edit_kvr, u"Проживание по России"_s, messages_);
    if (!kvr)
        return;
    const auto kvz = readAmount(Edit_kvz, u"Проживание за границей"_s, messages_);
    if (!kvz)
        return;
    norms_.dailyRussia = *sutr;
    norms_.dailyAbroad = *sutz;
    norms_.lodgingRussia = *kvr;
    norms_.lodgingAbroad = *kvz;
    norms_.oneDayDaily = CB_odnodn->isChecked();
    norms_.oneDayAbroadPercent = SE_odnodnz->value();
    norms_.returnDayRussia = CB_vozvr->isChecked();
    norms_.advancesFrom = 0;
    if (CB_avfrom->isChecked()) {
        if (DTP_avfrom->date() > today()) {
            messages_.warning(u"Дата начала учета авансов: %1 — позже сегодняшнего дня; укажите прошедшую дату или "
                              u"снимите флажок."_s.arg(formatDate(DTP_avfrom->date(), u"dd.mm.yyyy")));
            DTP_avfrom->setFocus();
            return;
        }
        norms_.advancesFrom = toDayCount(DTP_avfrom->date());
    }
    if (tables_.isShared()) {
        const Norms now = readNorms(tables_);
        if (!(now == loaded_)) {
            messages_.error(
                u"Другой пользователь тем временем изменил нормы возмещения расходов. Ваше изменение не сохранено; введенные нормы остались в окне — проверьте их и сохраните снова."_s);
            loaded_ = now;
            return;
        }
    }
    // Refused (told once by the commit failure handler): the typed norms stay in the window.
    if (!writeNorms(tables_, norms_))
        return;
    accept();
}

// ---- TF_vydacha

TF_vydacha::TF_vydacha(Tables &tables, Messages &messages, const Tkom &trip, Money proposed, QWidget *parent)
    : QDialog(parent)
    , tables_(tables)
    , messages_(messages)
    , trip_(trip)
    , payments_(tripAdvancesWithArchive(tables, trip.fiokr, trip.datn))
    , loaded_(payments_)
    , carried_(previousBalance(tables, trip.fiokr, trip.datn))
    , storedFrom_(storedAdvancesFrom(tables).day)
    , recordedFrom_(advancesRecordedFrom(tables))
{
    setObjectName(u"F_vydacha"_s);
    setWindowTitle(u"Выдача аванса"_s);
    setProperty("helpContext", helpContext);
    auto *top = new QVBoxLayout(this);
    L_trip = wrapped(u"L_trip"_s, this);
    L_trip->setText(tripLine(trip));
    QFont bold = L_trip->font();
    bold.setBold(true);
    L_trip->setFont(bold);
    top->addWidget(L_trip);

    LV_pl = list(u"LV_pl"_s, {u"№"_s, u"Вид"_s, u"Дата"_s, u"Кассовый ордер"_s, u"Сумма, руб."_s}, this);
    LV_pl->setMinimumHeight(130);
    top->addWidget(LV_pl, 1);

    auto *input = new QGridLayout;
    CB_vid = new QComboBox(this);
    CB_vid->setObjectName(u"CB_vid"_s);
    for (AdvanceKind k : {AdvanceKind::Issued, AdvanceKind::Returned, AdvanceKind::PaidOut})
        CB_vid->addItem(advanceKindName(k), int(k));
    DTP_pl = dateField(u"DTP_pl"_s, this, today());
    Edit_nomko = cp1251Field(u"Edit_nomko"_s, this, 10);
    Edit_sum = amountField(u"Edit_sum"_s, this);
    if (!proposed.isZero())
        Edit_sum->setText(money(proposed));
    B_add = button(u"B_add"_s, u"Добавить"_s, this);
    B_del = button(u"B_del"_s, u"Удалить"_s, this);
    input->addWidget(buddyLabel(u"Вид"_s, CB_vid, this), 0, 0);
    input->addWidget(CB_vid, 0, 1);
    input->addWidget(new QLabel(u"Дата"_s, this), 0, 2);
    input->addWidget(DTP_pl, 0, 3);
    input->addWidget(new QLabel(u"Кассовый ордер №"_s, this), 1, 0);
    input->addWidget(Edit_nomko, 1, 1);
    input->addWidget(new QLabel(u"Сумма, руб."_s, this), 1, 2);
    input->addWidget(Edit_sum, 1, 3);
    auto *ed = new QHBoxLayout;
    ed->addStretch(1);
    ed->addWidget(B_add);
    ed->addWidget(B_del);
    input->addLayout(ed, 2, 0, 1, 4);
    top->addLayout(input);
    L_itog = wrapped(u"L_itog"_s, this);
    top->addWidget(L_itog);
    top->addLayout(okCancel(B_ok, B_cancel, this));

    connect(B_add, &QPushButton::clicked, this, &TF_vydacha::B_addClick);
    // Enter in the payment's fields adds it, as «Добавить» does.
    enterClicks(B_add, {CB_vid, DTP_pl, Edit_nomko, Edit_sum});
    LV_pl->setAccessibleName(u"Выплаты по командировке"_s);
    CB_vid->setAccessibleName(u"Вид выплаты"_s);
    DTP_pl->setAccessibleName(u"Дата выплаты"_s);
    Edit_nomko->setAccessibleName(u"Кассовый ордер №"_s);
    Edit_sum->setAccessibleName(u"Сумма, руб."_s);
    connect(B_del, &QPushButton::clicked, this, &TF_vydacha::B_delClick);
    connect(B_ok, &QPushButton::clicked, this, &TF_vydacha::B_okClick);
    connect(B_cancel, &QPushButton::clicked, this, &QDialog::reject);
    showPayments();
    resize(qMax(560, sizeHint().width()), qMax(400, sizeHint().height()));
}

void TF_vydacha::showPayments()
{
    LV_pl->clear();
    for (qsizetype i = 0; i < payments_.size(); ++i) {
        const Tavans &a = payments_[i];
        auto *item =
            new QTreeWidgetItem(LV_pl, {QString::number(i + 1), advanceKindName(a.vid),
                                        a.datv != 0 ? formatDate(dateFromDayCount(a.datv), u"dd.mm.yyyy") : QString(),
                                        a.nomko.str(), money(a.sum)});
        item->setTextAlignment(4, Qt::AlignRight | Qt::AlignVCenter);
    }
    for (int c = 0; c < 5; ++c)
        LV_pl->resizeColumnToContents(c);
    // The employee's account of advances: what earlier trips leave, and this trip's own balance
    // when it starts on or after the date from which advances are recorded (which, while none is
    // set and none was entered before, is this trip once its first payment is saved).
    const TripAdvance sum = summarize(payments_);
    std::optional<DayCount> from = recordedFrom_;
    if (!storedFrom_ && !payments_.isEmpty() && (!from || trip_.datn < *from))
        from = wholeDay(trip_.datn);
    const bool counted = from && wholeDay(trip_.datn) >= *from;
    const Money balance = carried_ + (counted ? tripBalance(sum, trip_.sum) : Money());
    QString text;
    if (carried_.units > 0)
        text += u"С прежних командировок остаток: %1 руб.  "_s.arg(money(carried_));
    else if (carried_.units < 0)
        text += u"С прежних командировок перерасход: %1 руб.  "_s.arg(money(Money() - carried_));
    text += u"Выдано: %1 руб."_s.arg(money(sum.issued));
    if (!counted && !payments_.isEmpty() && from)
        text += u"  Командировка начата до начала учета авансов (%1): ее выплаты в расчетах не учитываются."_s.arg(
            formatDate(dateFromDayCount(*from), u"dd.mm.yyyy"));
    if (!trip_.sum.isZero() || trip_.datot != 0) {
        text += u"  Израсходовано по отчету: %1 руб."_s.arg(money(trip_.sum));
        if (balance.units > 0)
            text += u"  Остаток к возврату: %1 руб."_s.arg(money(balance));
        else if (balance.units < 0)
            text += u"  Перерасход к выдаче: %1 руб."_s.arg(money(Money() - balance));
        else
            text += u"  Расчет закрыт."_s;
    }
    L_itog->setText(text);
}

void TF_vydacha::B_addClick()
{
    const auto sum = readAmount(Edit_sum, u"Сумма"_s, messages_, false);
    if (!sum)
        return;
    if (sum->isZero()) {
        messages_.warning(u"Сумма: укажите сумму больше нуля."_s);
        Edit_sum->setFocus();
        return;
    }
    Tavans a;
    a.vid = AdvanceKind(CB_vid->currentData().toInt());
    a.datv = toDayCount(DTP_pl->date());
    a.nomko = Edit_nomko->text().trimmed();
    a.sum = *sum;
    payments_.append(a);
    Edit_sum->clear();
    Edit_nomko->clear();
    showPayments();
}

void TF_vydacha::B_delClick()
{
    const int i = LV_pl->indexOfTopLevelItem(LV_pl->currentItem());
    if (i < 0 || i >= payments_.size())
        return;
    payments_.removeAt(i);
    showPayments();
}

void TF_vydacha::reloadPayments()
{
    const QList<Tavans> now = tripAdvancesWithArchive(tables_, trip_.fiokr, trip_.datn);
    payments_ = rebasePayments(payments_, loaded_, now);
    loaded_ = now;
    showPayments();
}

void TF_vydacha::B_okClick()
{
    if (tables_.isShared() && tripAdvancesWithArchive(tables_, trip_.fiokr, trip_.datn) != loaded_) {
        messages_.error(
            u"Другой пользователь тем временем изменил выплаты по командировке сотрудника %1 с %2. Ваше изменение не сохранено; в окне теперь его выплаты и введенные вами — проверьте их и сохраните снова."_s
                .arg(trip_.fiokr.str(), dateFromDayCount(trip_.datn).toString(u"dd.MM.yyyy"_s)));
        reloadPayments();
        return;
    }
    // Only the payments the window shows are replaced: every row of the trip it holds was loaded
    // into it (on a shared base the server refuses a change of a row it did not load).
    if (!setTripAdvances(tables_, trip_.fiokr, trip_.datn, payments_)) {
        // Refused and told; the server's payments are read, the typed ones stay beside them.
        reloadPayments();
        return;
    }
    accept();
}

// ---- TF_raschet

TF_raschet::TF_raschet(Tables &tables, Messages &messages, const Tkom &trip, TF_fr *host, QWidget *parent)
    : QDialog(parent)
    , tables_(tables)
    , messages_(messages)
    , trip_(trip)
    , host_(host)
    , norms_(readNorms(tables))
    , estimate_(estimateAdvance(norms_, trip))
    , rep_raschet_(std::make_unique<report::Report>(u"rep_raschet"_s, templates::resourcePath(u"rep_raschet"_s)))
{
    setObjectName(u"F_raschet"_s);
    setWindowTitle(u"Расчет аванса"_s);
    setProperty("helpContext", helpContext);
    auto *top = new QVBoxLayout(this);
    L_trip = wrapped(u"L_trip"_s, this);
    L_trip->setText(tripLine(trip));
    QFont bold = L_trip->font();
    bold.setBold(true);
    L_trip->setFont(bold);
    top->addWidget(L_trip);

    auto *place = new QHBoxLayout;
    CB_mesto = new QComboBox(this);
    CB_mesto->setObjectName(u"CB_mesto"_s);
    CB_mesto->addItems({u"по России"_s, u"за границей"_s});
    CB_mesto->setCurrentIndex(estimate_.norm.abroad ? 1 : 0);
    // A destination with its own norm decides the place.
    CB_mesto->setEnabled(estimate_.norm.punkt.isEmpty());
    place->addWidget(buddyLabel(u"Командировка"_s, CB_mesto, this));
    place->addWidget(CB_mesto);
    if (!estimate_.norm.punkt.isEmpty())
        place->addWidget(new QLabel(u"норма для пункта «%1»"_s.arg(estimate_.norm.punkt), this), 1);
    place->addStretch(1);
    top->addLayout(place);

    auto *grid = new QGridLayout;
    Edit_sut = amountField(u"Edit_sut"_s, this);
    Edit_kv = amountField(u"Edit_kv"_s, this);
    Edit_pr = amountField(u"Edit_pr"_s, this);
    Edit_dr = amountField(u"Edit_dr"_s, this);
    L_sut = wrapped(u"L_sut"_s, this);
    L_kv = wrapped(u"L_kv"_s, this);
    grid->addWidget(new QLabel(u"Статья"_s, this), 0, 0);
    grid->addWidget(new QLabel(u"Расчет"_s, this), 0, 1);
    grid->addWidget(new QLabel(u"Сумма, руб."_s, this), 0, 2);
    grid->addWidget(new QLabel(u"Суточные"_s, this), 1, 0);
    grid->addWidget(L_sut, 1, 1);
    grid->addWidget(Edit_sut, 1, 2);
    grid->addWidget(new QLabel(u"Проживание"_s, this), 2, 0);
    grid->addWidget(L_kv, 2, 1);
    grid->addWidget(Edit_kv, 2, 2);
    grid->addWidget(new QLabel(u"Проезд"_s, this), 3, 0);
    grid->addWidget(new QLabel(u"по билетам (указывается)"_s, this), 3, 1);
    grid->addWidget(Edit_pr, 3, 2);
    grid->addWidget(new QLabel(u"Прочие расходы"_s, this), 4, 0);
    grid->addWidget(new QLabel(u"указываются"_s, this), 4, 1);
    grid->addWidget(Edit_dr, 4, 2);
    grid->setColumnStretch(1, 1);
    top->addLayout(grid);
    L_itog = wrapped(u"L_itog"_s, this);
    L_itog->setFont(bold);
    top->addWidget(L_itog);
    L_srok = wrapped(u"L_srok"_s, this);
    if (trip.datk != 0) {
        const WorkCalendar calendar(calendarDays(tables.kbm_kalend));
        const QDate end = dateFromDayCount(trip.datk);
        QList<int> unknown;
        addUnknownYears(unknown, calendar, end, QDate());
        const QString note = unknownCalendarNote(unknown);
        L_srok->setText(u"Авансовый отчет — не позднее %1 (три рабочих дня после возвращения)."_s.arg(
                            formatDate(reportDueDate(calendar, end), u"dd.mm.yyyy")) +
                        (note.isEmpty() ? QString() : u"\n"_s + note));
    }
    top->addWidget(L_srok);

    auto *buttons = new QHBoxLayout;
    B_print = button(u"B_print"_s, u"Печать..."_s, this);
    B_vyd = button(u"B_vyd"_s, u"Выдать аванс..."_s, this);
    B_close = button(u"B_close"_s, u"Закрыть"_s, this);
    B_print->setEnabled(host_ != nullptr);
    buttons->addWidget(B_print);
    buttons->addWidget(B_vyd);
    buttons->addStretch(1);
    buttons->addWidget(B_close);
    top->addLayout(buttons);

    showLines();
    CB_mesto->setAccessibleName(u"Командировка по России или за границей"_s);
    Edit_sut->setAccessibleName(u"Суточные, руб."_s);
    Edit_kv->setAccessibleName(u"Проживание, руб."_s);
    Edit_pr->setAccessibleName(u"Проезд, руб."_s);
    Edit_dr->setAccessibleName(u"Прочие расходы, руб."_s);
    connect(CB_mesto, &QComboBox::currentIndexChanged, this, &TF_raschet::CB_mestoChange);
    for (QLineEdit *e : {Edit_sut, Edit_kv, Edit_pr, Edit_dr})
        connect(e, &QLineEdit::textEdited, this, &TF_raschet::showTotal);
    connect(B_print, &QPushButton::clicked, this, &TF_raschet::B_printClick);
    connect(B_vyd, &QPushButton::clicked, this, &TF_raschet::B_vydClick);
    connect(B_close, &QPushButton::clicked, this, &QDialog::accept);
    resize(qMax(620, sizeHint().width()), sizeHint().height());
}

void TF_raschet::showLines()
{
    const AdvanceEstimate &e = estimate_;
    if (e.days == 0 && trip_.srok == 1) {
        L_sut->setText(u"однодневная командировка по России: суточные не выплачиваются"_s);
    } else {
        QString s = u"%1 руб. × %2 дн."_s.arg(money(e.dailyRate())).arg(e.normDays());
        if (e.dailyPercent != 100)
            s += u" (%1 % нормы %2 руб.: однодневная командировка за границу)"_s.arg(e.dailyPercent)
                     .arg(money(e.norm.daily));
        if (e.returnDays > 0)
            s += u"; %1 руб. × %2 дн. — день возвращения в Россию по норме по России"_s.arg(money(e.returnDaily))
                     .arg(e.returnDays);
        if (!e.taxableDaily().isZero())
            s += u"; сверх необлагаемого размера %1 руб."_s.arg(money(e.taxableDaily()));
        L_sut->setText(s);
    }
    L_kv->setText(e.norm.lodging.isZero() ? u"норма не задана; %1 ноч."_s.arg(e.nights)
                                          : u"%1 руб. × %2 ноч."_s.arg(money(e.norm.lodging)).arg(e.nights));
    Edit_sut->setText(money(e.daily));
    Edit_kv->setText(money(e.lodging));
    Edit_pr->setText(money(e.travel));
    Edit_dr->setText(money(e.other));
    showTotal();
}

void TF_raschet::showTotal()
{
    Money total;
    bool ok = true;
    for (QLineEdit *f : {Edit_sut, Edit_kv, Edit_pr, Edit_dr}) {
        const ParsedAmount p = parseAmount(f->text(), QString());
        ok = ok && p.value.has_value();
        if (p.value)
            total += *p.value;
    }
    L_itog->setText(ok ? u"Итого аванс к выдаче: %1 руб. (%2)"_s.arg(money(total), amountInWordsWithKopecks(total))
                       : u"Итого аванс к выдаче: исправьте суммы."_s);
}

bool TF_raschet::readEstimate()
{
    const auto sut = readAmount(Edit_sut, u"Суточные"_s, messages_);
    if (!sut)
        return false;
    const auto kv = readAmount(Edit_kv, u"Проживание"_s, messages_);
    if (!kv)
        return false;
    const auto pr = readAmount(Edit_pr, u"Проезд"_s, messages_);
    if (!pr)
        return false;
    const auto dr = readAmount(Edit_dr, u"Прочие расходы"_s, messages_);
    if (!dr)
        return false;
    estimate_.daily = *sut;
    estimate_.lodging = *kv;
    estimate_.travel = *pr;
    estimate_.other = *dr;
    return true;
}

void TF_raschet::CB_mestoChange()
{
    const auto pr = parseAmount(Edit_pr->text(), QString()).value;
    const auto dr = parseAmount(Edit_dr->text(), QString()).value;
    estimate_ = estimateAdvance(norms_, trip_, CB_mesto->currentIndex() == 1);
    estimate_.travel = pr.value_or(Money());
    estimate_.other = dr.value_or(Money());
    showLines();
}

void TF_raschet::B_printClick()
{
    if (!host_ || !readEstimate())
        return;
    AdvanceEstimateReport values(estimate_, trip_, tables_, host_->settings());
    rep_raschet_->setValueProvider(values.valueProvider());
    report::show(*rep_raschet_, messages_, this);
    rep_raschet_->setValueProvider({});
}

void TF_raschet::B_vydClick()
{
    if (!readEstimate())
        return;
    TF_vydacha dialog(tables_, messages_, trip_, estimate_.total(), this);
    dialog.exec();
}

} // namespace trv
