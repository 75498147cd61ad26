#include "expenses/expense_dialog.h"

#include "documents/report_host.h"
#include "expenses/advance_report.h"
#include "expenses/reported_sum_dialog.h"
#include "platform/clock.h"
#include "platform/daycount.h"
#include "platform/messages.h"
#include "platform/numfmt.h"
#include "platform/report/view.h"
#include "platform/text.h"
#include "platform/widgets/accessible_names.h"
#include "platform/widgets/enter_key.h"
#include "platform/widgets/fields.h"
#include "platform/widgets/grid_lines.h"
#include "store/tables.h"
#include "store/trip_list.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSplitter>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace trv {

CurrencyEdit::CurrencyEdit(QWidget *parent)
    : QLineEdit(parent)
{
    setValidator(new QRegularExpressionValidator(QRegularExpression(u"[0-9]{0,9}([.,][0-9]{0,2})?"_s), this));
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

Money CurrencyEdit::value() const
{
    const auto m = parseMoney(text());
    return m ? *m : Money();
}

void CurrencyEdit::setValue(Money m)
{
    setText(formatMoney(m, u"0.00"));
}

namespace {

// The sums of both lists.
const QString kListMoneyFormat = u"### ##0.00"_s;

// The longest name kbm_rash keeps.
constexpr int kTypicalNameWidth = 200;

QFont boldFont(const QWidget *w)
{
    QFont f = w->font();
    f.setBold(true);
    return f;
}

QLineEdit *textField(const QString &name, int maxLength, QWidget *parent)
{
    QLineEdit *e = cp1251Field(name, parent, maxLength);
    e->setFont(boldFont(e));
    return e;
}

QToolButton *barButton(const QString &name, const QString &text, const QString &hint, QWidget *parent)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(name);
    b->setText(text);
    b->setToolTip(hint);
    b->setAutoRaise(true);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    return b;
}

QFrame *group(QWidget *parent, std::initializer_list<QToolButton *> buttons)
{
    auto *f = new QFrame(parent);
    f->setFrameShape(QFrame::StyledPanel);
    auto *l = new QHBoxLayout(f);
    l->setContentsMargins(2, 2, 2, 2);
    l->setSpacing(0);
    for (QToolButton *b : buttons)
        l->addWidget(b);
    return f;
}

QTreeWidget *listView(const QString &name, const QStringList &headers, QWidget *parent)
{
    auto *v = new QTreeWidget(parent);
    v->setObjectName(name);
    v->setHeaderLabels(headers);
    v->setRootIsDecorated(false);
    v->setUniformRowHeights(true);
    v->setSelectionMode(QAbstractItemView::SingleSelection);
    v->setSelectionBehavior(QAbstractItemView::SelectRows);
    v->setEditTriggers(QAbstractItemView::NoEditTriggers);
    v->setAllColumnsShowFocus(true);
    v->setItemDelegate(new GridLineDelegate(v));
    // The selection stays visible while the focus is in a field.
    QPalette pal = v->palette();
    for (auto role : {QPalette::Highlight, QPalette::HighlightedText})
        pal.setColor(QPalette::Inactive, role, pal.color(QPalette::Active, role));
    v->setPalette(pal);
    return v;
}

// A column as wide as its widest cell (the head included), never narrower than `minimum`: dates,
// numbers and sums are never cut; the name column takes what is left.
void fitColumn(QTreeWidget *list, int column, int minimum)
{
    list->resizeColumnToContents(column);
    const int head = list->header()->fontMetrics().horizontalAdvance(list->headerItem()->text(column)) + 16;
    list->header()->resizeSection(column, qMax(qMax(minimum, head), list->header()->sectionSize(column)));
}

QString listSum(Money m, bool emptyWhenZero)
{
    if (emptyWhenZero && m.isZero())
        return QString();
    return formatMoney(m, kListMoneyFormat);
}

// Digits only, as the report's numbers are whole numbers.
bool countKey(const QKeyEvent *k)
{
    const QString t = k->text();
    return t.size() == 1 && t.at(0) >= u'0' && t.at(0) <= u'9';
}

} // namespace

TF_avans::TF_avans(Tables &tables, Messages &messages, ExpenseList &expenses, TripListView &tripList, TF_fr &host,
                   const Settings &settings, QWidget *parent)
    : QDialog(parent)
    , tables_(tables)
    , messages_(messages)
    , expenses_(expenses)
    , tripList_(tripList)
    , host_(host)
    , settings_(settings)
{
    setObjectName(u"F_avans"_s);
    setWindowTitle(u"Формирование данных для авансового отчета"_s);
    setProperty("helpContext", helpContext);
    buildWidgets();
    FormShow();
    const QSize hint = sizeHint();
    setFixedSize(qMax(706, hint.width()), qMax(341, hint.height()));
}

TF_avans::~TF_avans() = default;

void TF_avans::buildWidgets()
{
    auto *top = new QVBoxLayout(this);

    // The document's fields.
    auto *fields = new QGridLayout;
    top->addLayout(fields);
    Lab_fiokr = new QLabel(this);
    Lab_fiokr->setObjectName(u"Lab_fiokr"_s);
    Lab_fiokr->setFont(boldFont(Lab_fiokr));
    Lab_fiokr->setMinimumWidth(Lab_fiokr->fontMetrics().horizontalAdvance(QString(30, u'Ш')) / 2);

    DTP_check = new QCheckBox(this);
    DTP_check->setObjectName(u"DTP_check"_s);
    DTP_check->setToolTip(u"Без отметки документ не имеет даты"_s);
    DTP_check->setAccessibleName(u"Документ с датой"_s);
    DTP = dateField(u"DTP"_s, this);
    DTP->setAccessibleName(u"Дата документа"_s);
    DTP->setDisplayFormat(QLocale().dateFormat(QLocale::LongFormat).remove(u"dddd, "_s));
    DTP->setFont(boldFont(DTP));
    DTP->setMinimumDate(QDate(1900, 1, 1));
    connect(DTP, &QDateEdit::dateChanged, this, [this] { DTP_check->setChecked(true); });
    connect(DTP_check, &QCheckBox::toggled, DTP, [this](bool on) { DTP->setEnabled(on); });
    auto *dateBox = new QHBoxLayout;
    dateBox->setSpacing(2);
    dateBox->addWidget(DTP_check);
    dateBox->addWidget(DTP, 1);

    Ed_nomd = textField(u"Ed_nomd"_s, 30, this);
    Ed_naim = textField(u"Ed_naim"_s, kTypicalNameWidth, this);
    CE_sum = new CurrencyEdit(this);
    CE_sum->setObjectName(u"CE_sum"_s);
    CE_sum->setFont(boldFont(CE_sum));

    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(u"Edit1"_s);
    Edit2 = new QLineEdit(this);
    Edit2->setObjectName(u"Edit2"_s);
    for (QLineEdit *e : {Edit1, Edit2}) {
        QFont f = boldFont(e);
        e->setFont(f);
        e->setMaxLength(5);
        e->setFixedWidth(e->fontMetrics().horizontalAdvance(u"000000"_s) + 12);
        e->setStyleSheet(e == Edit1 ? u"background: white; color: navy;"_s : u"background: white;"_s);
        e->setValidator(new QRegularExpressionValidator(QRegularExpression(u"[0-9]*"_s), e));
        e->installEventFilter(this);
    }
    connect(Edit1, &QLineEdit::textEdited, this, [this] { countEdited(Edit1, u"Количество документов"_s); });
    connect(Edit2, &QLineEdit::textEdited, this, [this] { countEdited(Edit2, u"Количество листов"_s); });

    CE_all = new QLineEdit(this);
    CE_all->setObjectName(u"CE_all"_s);
    CE_all->setReadOnly(true);
    CE_all->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    CE_all->setFocusPolicy(Qt::NoFocus);
    {
        QFont f(u"Arial"_s, 10);
        f.setBold(true);
        CE_all->setFont(f);
        CE_all->setStyleSheet(u"background: #d8d8d8; color: navy;"_s);
        CE_all->setMinimumWidth(QFontMetrics(f).horizontalAdvance(u"9 999 999 999,99"_s) + 12);
    }

    auto caption = [this](const QString &text, QWidget *buddy) {
        auto *l = new QLabel(text, this);
        nameFromLabel(l, buddy);
        return l;
    };
    fields->addWidget(new QLabel(u"Фамилия, и.о."_s, this), 0, 0);
    fields->addWidget(Lab_fiokr, 1, 0);
    fields->addWidget(caption(u"Дата документа"_s, DTP), 0, 1);
    fields->addLayout(dateBox, 1, 1);
    fields->addWidget(caption(u"Номер документа"_s, Ed_nomd), 0, 2);
    fields->addWidget(Ed_nomd, 1, 2);
    fields->addWidget(caption(u"Количество\r\nдокументов"_s.replace(u"\r\n"_s, u"\n"_s), Edit1), 0, 3, 2, 1,
                      Qt::AlignBottom);
    fields->addWidget(Edit1, 1, 4);
    fields->addWidget(caption(u"Количество\r\nлистов"_s.replace(u"\r\n"_s, u"\n"_s), Edit2), 0, 5, 2, 1,
                      Qt::AlignBottom);
    fields->addWidget(Edit2, 1, 6);
    fields->addWidget(caption(u"Наименование расхода"_s, Ed_naim), 2, 0, 1, 3);
    fields->addWidget(Ed_naim, 3, 0, 1, 3);
    fields->addWidget(caption(u"Сумма"_s, CE_sum), 2, 3, 1, 2);
    fields->addWidget(CE_sum, 3, 3, 1, 2);
    fields->addWidget(caption(u"ВСЕГО:"_s, CE_all), 2, 5, 1, 2);
    fields->addWidget(CE_all, 3, 5, 1, 2);
    fields->setColumnStretch(0, 3);
    fields->setColumnStretch(1, 2);
    fields->setColumnStretch(2, 1);

    // The two lists.
    auto *splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setObjectName(u"Splitter1"_s);
    auto *left = new QWidget(splitter);
    auto *leftBox = new QVBoxLayout(left);
    leftBox->setContentsMargins(0, 0, 0, 0);
    leftBox->addWidget(new QLabel(u"Список типичных расходов"_s, left));
    LV_rash = listView(u"LV_rash"_s, {u"Наименование"_s, u"Сумма"_s}, left);
    LV_rash->header()->setFont(LV_rash->font());
    LV_rash->setFont(boldFont(LV_rash));
    LV_rash->header()->setStretchLastSection(false);
    LV_rash->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    LV_rash->header()->resizeSection(1, 80);
    leftBox->addWidget(LV_rash);

    auto *right = new QWidget(splitter);
    auto *rightBox = new QVBoxLayout(right);
    rightBox->setContentsMargins(0, 0, 0, 0);
    rightBox->addWidget(new QLabel(u"Текущие расходы"_s, right));
    LV_trash = listView(u"LV_trash"_s, {u"Дата"_s, u"№ док."_s, u"Наименование"_s, u"Сумма"_s}, right);
    LV_trash->header()->setStretchLastSection(false);
    LV_trash->header()->resizeSection(0, 96);
    LV_trash->header()->resizeSection(1, 60);
    LV_trash->header()->setSectionResizeMode(2, QHeaderView::Stretch);
    LV_trash->header()->resizeSection(3, 80);
    LV_trash->headerItem()->setTextAlignment(1, Qt::AlignCenter);
    rightBox->addWidget(LV_trash);
    splitter->addWidget(left);
    splitter->addWidget(right);
    splitter->setStretchFactor(0, 2);
    splitter->setStretchFactor(1, 3);
    top->addWidget(splitter, 1);

    // The button bar.
    SpeedButton1 = barButton(u"SpeedButton1"_s, u"В базу"_s, u"Добавить текущий расход в базу"_s, this);
    SpeedButton2 = barButton(u"SpeedButton2"_s, u"Исправить"_s, u"Корректировать расход"_s, this);
    SpeedButton3 = barButton(u"SpeedButton3"_s, u"Удалить"_s, u"Удалить выделенную запись"_s, this);
    SpeedButton5 = barButton(u"SpeedButton5"_s, u"В список"_s, u"Добавить в список текущих расходов"_s, this);
    SpeedButton4 = barButton(u"SpeedButton4"_s, u"Исправить"_s, u"Корректировать текущую запись"_s, this);
    SpeedButton9 = barButton(u"SpeedButton9"_s, u"Удалить"_s, u"Удалить запись"_s, this);
    SpeedButton10 = barButton(u"SpeedButton10"_s, u"Очистить"_s, u"Очистить весь список"_s, this);
    SpeedButton6 = barButton(u"SpeedButton6"_s, u"Вверх"_s, u"Переместить строку вверх"_s, this);
    SpeedButton7 = barButton(u"SpeedButton7"_s, u"Вниз"_s, u"Перенести строку вниз"_s, this);
    SpeedButton11 = barButton(u"SpeedButton11"_s, u"Печать"_s, u"Печатать авансовый отчет"_s, this);
    Button2 = new QPushButton(u"Выход"_s, this);
    Button2->setObjectName(u"Button2"_s);
    Button2->setAutoDefault(false);

    auto *bar = new QHBoxLayout;
    // The two lists have buttons of the same captions: a screen reader says which list each is for.
    const std::pair<QWidget *, QString> names[] = {
        {SpeedButton1, u"В базу типовых расходов"_s},
        {SpeedButton2, u"Исправить типовой расход"_s},
        {SpeedButton3, u"Удалить типовой расход"_s},
        {SpeedButton5, u"В список расходов отчета"_s},
        {SpeedButton4, u"Исправить расход в списке отчета"_s},
        {SpeedButton9, u"Удалить расход из списка отчета"_s},
        {SpeedButton10, u"Очистить список расходов отчета"_s},
        {LV_rash, u"Типовые расходы"_s},
        {LV_trash, u"Расходы авансового отчета"_s},
    };
    for (const auto &[w, name] : names)
        setControlName(w, name);

    bar->addWidget(group(this, {SpeedButton1, SpeedButton2, SpeedButton3}));
    bar->addWidget(group(this, {SpeedButton5, SpeedButton4, SpeedButton9, SpeedButton10}));
    bar->addWidget(group(this, {SpeedButton6, SpeedButton7}));
    bar->addWidget(group(this, {SpeedButton11}));
    bar->addStretch(1);
    bar->addWidget(Button2);
    top->addLayout(bar);

    connect(SpeedButton1, &QToolButton::clicked, this, &TF_avans::SpeedButton1Click);
    connect(SpeedButton2, &QToolButton::clicked, this, &TF_avans::SpeedButton2Click);
    connect(SpeedButton3, &QToolButton::clicked, this, &TF_avans::SpeedButton3Click);
    connect(SpeedButton5, &QToolButton::clicked, this, &TF_avans::SpeedButton5Click);
    // Enter in the fields of the expense being entered puts it into the list, as «В список» does.
    enterClicks(SpeedButton5, {DTP, Ed_nomd, Ed_naim, CE_sum});
    // Tab goes as the fields stand: the document's line left to right, then the expense's, then
    // the lists and the buttons.
    const QList<QWidget *> order = {DTP_check, DTP,     Ed_nomd,  Edit1,        Edit2,       Ed_naim,
                                    CE_sum,    LV_rash, LV_trash, SpeedButton1, SpeedButton2};
    for (qsizetype i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);
    connect(SpeedButton4, &QToolButton::clicked, this, &TF_avans::SpeedButton4Click);
    connect(SpeedButton9, &QToolButton::clicked, this, &TF_avans::SpeedButton9Click);
    connect(SpeedButton10, &QToolButton::clicked, this, &TF_avans::SpeedButton10Click);
    connect(SpeedButton6, &QToolButton::clicked, this, &TF_avans::SpeedButton6Click);
    connect(SpeedButton7, &QToolButton::clicked, this, &TF_avans::SpeedButton7Click);
    connect(SpeedButton11, &QToolButton::clicked, this, &TF_avans::SpeedButton11Click);
    connect(Button2, &QPushButton::clicked, this, &QDialog::close);
    connect(LV_rash, &QTreeWidget::itemSelectionChanged, this, &TF_avans::LV_rashSelectItem);
    connect(LV_trash, &QTreeWidget::itemSelectionChanged, this, &TF_avans::LV_trashSelectItem);
    connect(LV_trash, &QTreeWidget::itemChanged, this, &TF_avans::LV_trashItemChanged);
}

void TF_avans::FormShow()
{
    FillTypicalList();
    FillPositionList();
    RecalcTotal();
    DTP->setDate(today().addDays(-1));
    DTP_check->setChecked(true);
    if (tripList_.setCurrentFromSelection())
        trip_ = tripList_.currentTrip();
    Lab_fiokr->setText(trip_.fiokr);
}

Money TF_avans::sumField() const
{
    return CE_sum->value();
}

int TF_avans::selectedRow(QTreeWidget *list) const
{
    const QList<QTreeWidgetItem *> items = list->selectedItems();
    if (items.isEmpty())
        return -1;
    return list->indexOfTopLevelItem(items.first());
}

void TF_avans::FillTypicalList()
{
    LV_rash->clear();
    QList<QTreeWidgetItem *> rows;
    for (const TypicalExpense &e : typicalExpenses(tables_)) {
        auto *item = new QTreeWidgetItem({e.naim, listSum(e.sum, false)});
        item->setToolTip(0, e.naim);
        item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
        item->setData(1, Qt::UserRole, QVariant::fromValue(e.sum.units));
        rows.append(item);
    }
    LV_rash->addTopLevelItems(rows);
    fitColumn(LV_rash, 1, 65);
}

void TF_avans::showPositionRow(QTreeWidgetItem *item, const Tpos &p)
{
    item->setText(0, p.datd != 0 ? shortDate(dateFromDayCount(p.datd)) : QString());
    item->setText(1, p.nomd);
    item->setText(2, p.naimd);
    item->setToolTip(2, p.naimd);
    item->setText(3, listSum(p.sumd, true));
    item->setTextAlignment(1, Qt::AlignCenter);
    item->setTextAlignment(3, Qt::AlignRight | Qt::AlignVCenter);
    item->setCheckState(0, p.counted ? Qt::Checked : Qt::Unchecked);
}

void TF_avans::fitColumns()
{
    fitColumn(LV_trash, 0, 80);
    fitColumn(LV_trash, 1, 50);
    fitColumn(LV_trash, 3, 65);
}

void TF_avans::FillPositionList()
{
    filling_ = true;
    LV_trash->clear();
    for (const Tpos &p : expenses_.ExpensePositions()) {
        auto *item = new QTreeWidgetItem(LV_trash);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        showPositionRow(item, p);
    }
    filling_ = false;
    fitColumns();
    if (expenses_.count() > 0)
        RecalcTotal();
}

void TF_avans::RecalcTotal()
{
    expenses_.RecalcTotal();
    CE_all->setText(formatMoney(expenses_.ExpenseTotal(), u"#,##0.00"));
}

Tpos TF_avans::positionFromFields(bool counted) const
{
    Tpos p;
    p.datd = DTP_check->isChecked() ? toDayCount(DTP->date()) : 0;
    p.nomd = Ed_nomd->text();
    p.naimd = Ed_naim->text();
    p.sumd = CE_sum->value();
    p.counted = counted;
    return p;
}

// ---- typical expenses

void TF_avans::SpeedButton1Click()
{
    if (addTypicalExpense(tables_, messages_, Ed_naim->text(), CE_sum->value()))
        FillTypicalList();
}

void TF_avans::SpeedButton2Click()
{
    const int i = selectedRow(LV_rash);
    if (i < 0 || Ed_naim->text().trimmed().isEmpty())
        return;
    if (!correctTypicalExpense(tables_, messages_, i, Ed_naim->text(), CE_sum->value()))
        return;
    FillTypicalList();
    if (QTreeWidgetItem *item = LV_rash->topLevelItem(i)) {
        LV_rash->setCurrentItem(item);
        LV_rash->setFocus();
    }
}

void TF_avans::SpeedButton3Click()
{
    const int i = selectedRow(LV_rash);
    if (i < 0)
        return;
    if (!messages_.question(deleteTypicalExpenseQuestion(), captionQuery()))
        return;
    if (deleteTypicalExpense(tables_, i))
        FillTypicalList();
}

void TF_avans::LV_rashSelectItem()
{
    const int i = selectedRow(LV_rash);
    if (i < 0)
        return;
    QTreeWidgetItem *item = LV_rash->topLevelItem(i);
    Ed_naim->setText(item->text(0));
    CE_sum->setValue(Money::fromUnits(item->data(1, Qt::UserRole).toLongLong()));
    Ed_nomd->clear();
}

// ---- current expenses

void TF_avans::SpeedButton5Click()
{
    if (Ed_naim->text().trimmed().isEmpty())
        return;
    if (!expenses_.append(positionFromFields(true))) {
        messages_.warning(u"В списке уже "_s + QString::number(ExpenseList::kMaxPositions) +
                          u" документов: больше отчет не вмещает."_s);
        return;
    }
    FillPositionList();
}

void TF_avans::SpeedButton4Click()
{
    const int i = selectedRow(LV_trash);
    if (i < 0)
        return;
    QTreeWidgetItem *item = LV_trash->topLevelItem(i);
    const Tpos p = positionFromFields(item->checkState(0) == Qt::Checked);
    expenses_.replace(i, p);
    filling_ = true;
    showPositionRow(item, p);
    filling_ = false;
    fitColumns();
    RecalcTotal();
}

void TF_avans::SpeedButton9Click()
{
    const int i = selectedRow(LV_trash);
    if (i < 0)
        return;
    expenses_.remove(i);
    delete LV_trash->takeTopLevelItem(i);
    RecalcTotal();
}

void TF_avans::SpeedButton10Click()
{
    expenses_.clear();
    LV_trash->clear();
    RecalcTotal();
}

void TF_avans::SpeedButton6Click()
{
    const int i = selectedRow(LV_trash);
    if (!expenses_.moveUp(i))
        return;
    FillPositionList();
    LV_trash->setFocus();
    LV_trash->setCurrentItem(LV_trash->topLevelItem(i - 1), 0, QItemSelectionModel::NoUpdate);
}

void TF_avans::SpeedButton7Click()
{
    const int i = selectedRow(LV_trash);
    if (!expenses_.moveDown(i))
        return;
    FillPositionList();
    LV_trash->setFocus();
    LV_trash->setCurrentItem(LV_trash->topLevelItem(i + 1), 0, QItemSelectionModel::NoUpdate);
}

void TF_avans::LV_trashItemChanged(QTreeWidgetItem *item, int column)
{
    if (filling_ || column != 0)
        return;
    const int i = LV_trash->indexOfTopLevelItem(item);
    if (expenses_.setCounted(i, item->checkState(0) == Qt::Checked))
        RecalcTotal();
}

void TF_avans::LV_trashSelectItem()
{
    const int i = selectedRow(LV_trash);
    if (i < 0 || i >= expenses_.count())
        return;
    const Tpos &p = expenses_.at(i);
    if (p.datd != 0) {
        DTP->setDate(dateFromDayCount(p.datd));
        DTP_check->setChecked(true);
    } else {
        DTP_check->setChecked(false);
    }
    Ed_nomd->setText(p.nomd);
    Ed_naim->setText(p.naimd);
    CE_sum->setValue(p.sumd);
}

// ---- the report's numbers

bool TF_avans::eventFilter(QObject *watched, QEvent *event)
{
    if ((watched == Edit1 || watched == Edit2) && event->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(event);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            if (watched == Edit1)
                Edit2->setFocus();
            return true;
        }
        const QString t = k->text();
        if (t.isEmpty() || !t.at(0).isPrint() || (k->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
            return QDialog::eventFilter(watched, event);
        return !countKey(k); // a letter is dropped, a digit goes in
    }
    return QDialog::eventFilter(watched, event);
}

void TF_avans::countEdited(QLineEdit *field, const QString &what)
{
    quint16 probe = 0;
    const CountField r = readCountField(field->text(), what, probe);
    if (r.ok)
        return;
    field->setText(field->text().chopped(1));
    messages_.warning(r.error);
    field->setFocus();
}

// ---- printing

void TF_avans::SpeedButton11Click()
{
    quint16 docs = expenses_.DocCount;
    quint16 sheets = expenses_.SheetCount;
    for (auto [field, what, value] :
         {std::tuple{Edit1, u"Количество документов"_s, &docs}, std::tuple{Edit2, u"Количество листов"_s, &sheets}}) {
        const CountField r = readCountField(field->text(), what, *value);
        if (!r.ok) {
            messages_.error(r.error);
            field->setFocus();
            return;
        }
    }
    expenses_.DocCount = docs;
    expenses_.SheetCount = sheets;

    if (tripList_.hasCurrentTrip() && trip_.sum != expenses_.ExpenseTotal()) {
        // A sum entered already is replaced only when the clerk says so; the list may be
        // empty or hold the positions of another trip.
        bool offer = true;
        if (!trip_.sum.isZero())
            offer = messages_.question(
                u"У командировки уже внесена другая отчетная сумма.\nВнесено: %1; по списку расходов: %2.\nЗаменить внесенную сумму суммой по списку расходов?"_s
                    .arg(formatMoney(trip_.sum, kListMoneyFormat),
                         formatMoney(expenses_.ExpenseTotal(), kListMoneyFormat)),
                captionQuery());
        if (offer) {
            const Tkom before = trip_;
            trip_.sum = expenses_.ExpenseTotal();
            tripList_.setCurrentFromSelection();
            if (!EnterReportedSum(tables_, messages_, tripList_, trip_, this))
                trip_ = before; // "Отмена": the trip keeps its sum, number and report date
        }
    }

    AdvanceReport values(expenses_, trip_, tables_, settings_);
    host_.fr_avansvar.setValueProvider(values.valueProvider());
    host_.fr_avansvar.setDataset(advanceReportDatasetName(), values.dataset());
    report::show(host_.fr_avansvar, messages_, this); // a report that cannot be prepared is reported to messages_
    // The component outlives these values: it keeps no reference to them.
    host_.fr_avansvar.setValueProvider({});
    host_.fr_avansvar.setDataset(advanceReportDatasetName(), {});
}

} // namespace trv
