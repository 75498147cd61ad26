#include "expenses/reported_sum_dialog.h"

#include "expenses/reported_sum.h"
#include "platform/daycount.h"
#include "platform/messages.h"
#include "platform/numfmt.h"
#include "platform/widgets/accessible_names.h"
#include "platform/widgets/field_limits.h"
#include "platform/widgets/fields.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace trv {

namespace {

QLineEdit *readOnlyField(const QString &name, QWidget *parent)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(name);
    setReadOnlyLook(e); // the menu colour of a read-only field
    e->setFocusPolicy(Qt::NoFocus);
    return e;
}

QLineEdit *boldField(const QString &name, QWidget *parent)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(name);
    QFont f = e->font();
    f.setBold(true);
    f.setPointSize(10);
    e->setFont(f);
    return e;
}

QLabel *boldLabel(const QString &name, QWidget *parent)
{
    auto *l = new QLabel(parent);
    l->setObjectName(name);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    l->setWordWrap(true);
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return l;
}

bool isEnter(const QKeyEvent *k)
{
    return k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
}

} // namespace

TF_addsum::TF_addsum(Tkom &trip, Messages &messages, QWidget *parent, Store store)
    : QDialog(parent)
    , trip_(trip)
    , messages_(messages)
    , store_(std::move(store))
{
    setObjectName(u"F_addsum"_s);
    setWindowTitle(u"Ввод отчетной суммы"_s);
    setProperty("helpContext", helpContext);

    auto *top = new QVBoxLayout(this);
    auto *grid = new QGridLayout;
    top->addLayout(grid);

    L_fio = boldLabel(u"L_fio"_s, this);
    L_punkt = boldLabel(u"L_punkt"_s, this);
    grid->addWidget(new QLabel(u"Сотрудник"_s, this), 0, 0, Qt::AlignTop);
    grid->addWidget(L_fio, 0, 1);
    grid->addWidget(new QLabel(u"Место командирования"_s, this), 1, 0, Qt::AlignTop);
    grid->addWidget(L_punkt, 1, 1);
    grid->setColumnStretch(1, 1);

    auto *period = new QHBoxLayout;
    Edit1 = readOnlyField(u"Edit1"_s, this);
    Edit2 = readOnlyField(u"Edit2"_s, this);
    Edit3 = readOnlyField(u"Edit3"_s, this);
    Edit1->setAccessibleName(u"Срок командировки, дней"_s);
    Edit2->setAccessibleName(u"Дата начала командировки"_s);
    Edit3->setAccessibleName(u"Дата окончания командировки"_s);
    Edit1->setFixedWidth(fontMetrics().horizontalAdvance(u"0000"_s) + 12);
    const int dateWidth = fontMetrics().horizontalAdvance(u"00.00.0000"_s) + 16;
    Edit2->setFixedWidth(dateWidth);
    Edit3->setFixedWidth(dateWidth);
    period->addWidget(Edit1);
    period->addWidget(new QLabel(u"дн.  с "_s, this));
    period->addWidget(Edit2);
    period->addWidget(new QLabel(u"по"_s, this));
    period->addWidget(Edit3);
    period->addStretch(1);
    top->addLayout(period);

    auto *values = new QHBoxLayout;
    Edit_sum = boldField(u"Edit_sum"_s, this);
    Edit_nom = boldField(u"Edit_nom"_s, this);
    // Four digits, typed, pasted or dropped; a longer number the trip already has (up to six
    // characters) is shown whole and kept. Pasted text keeps to digits too.
    limitInput(Edit_nom, kTripNumberFieldWidth);
    Edit_nom->setValidator(new QRegularExpressionValidator(QRegularExpression(u"[0-9]*"_s), Edit_nom));
    Edit_nom->setFixedWidth(Edit_nom->fontMetrics().horizontalAdvance(u"00000"_s) + 14);
    auto *sumLabel = new QLabel(u"Отчет на сумму: "_s, this);
    nameFromLabel(sumLabel, Edit_sum);
    auto *nomLabel = new QLabel(u"№ командир."_s, this);
    nameFromLabel(nomLabel, Edit_nom);
    values->addWidget(sumLabel);
    values->addWidget(Edit_sum, 1);
    values->addSpacing(12);
    values->addWidget(nomLabel);
    values->addWidget(Edit_nom);
    top->addLayout(values);

    auto *buttons = new QHBoxLayout;
    Button1 = new QPushButton(u"OK"_s, this);
    Button1->setObjectName(u"Button1"_s);
    Button1->setEnabled(false);
    Button1->setAutoDefault(false);
    Button2 = new QPushButton(u"Отмена"_s, this);
    Button2->setObjectName(u"Button2"_s);
    Button2->setAutoDefault(false);
    buttons->addStretch(1);
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    top->addLayout(buttons);

    Edit_sum->installEventFilter(this);
    Edit_nom->installEventFilter(this);
    connect(Edit_sum, &QLineEdit::textChanged, this, &TF_addsum::Edit_sumChange);
    connect(Edit_nom, &QLineEdit::textChanged, this, &TF_addsum::Edit_sumChange);
    connect(Button1, &QPushButton::clicked, this, &TF_addsum::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TF_addsum::Button2Click);

    FormShow();
    // The width of the form; a long destination wraps and the dialog grows downwards.
    setFixedWidth(qMax(396, sizeHint().width()));
    setFixedHeight(qMax(167, layout()->totalHeightForWidth(width())));
}

void TF_addsum::FormShow()
{
    L_fio->setText(trip_.fiokr);
    L_punkt->setText(trip_.punktorgp);
    Edit1->setText(QString::number(trip_.srok));
    Edit2->setText(shortDate(dateFromDayCount(trip_.datn)));
    Edit3->setText(shortDate(dateFromDayCount(trip_.datk)));
    Edit_sum->setText(reportedSumText(trip_.sum));
    setStoredText(Edit_nom, trip_.nomk);
    Edit_sumChange();
}

void TF_addsum::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    Edit_sum->setFocus();
}

bool TF_addsum::bothFilled() const
{
    return !Edit_sum->text().trimmed().isEmpty() && !Edit_nom->text().trimmed().isEmpty();
}

void TF_addsum::Edit_sumChange()
{
    Button1->setEnabled(bothFilled());
}

void TF_addsum::Edit_sumKeyDown()
{
    if (bothFilled())
        Button1Click();
    else if (Edit_nom->text().isEmpty())
        Edit_nom->setFocus();
}

bool TF_addsum::eventFilter(QObject *watched, QEvent *event)
{
    if ((watched == Edit_sum || watched == Edit_nom) && event->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(event);
        if (isEnter(k)) {
            Edit_sumKeyDown();
            return true;
        }
        const QString text = k->text();
        // Keys without a character (arrows, Delete, Backspace, shortcuts) work as usual.
        if (text.isEmpty() || !text.at(0).isPrint() || (k->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
            return QDialog::eventFilter(watched, event);
        auto *edit = static_cast<QLineEdit *>(watched);
        if (watched == Edit_sum) {
            if (const auto c = sumFieldKey(text.at(0)))
                edit->insert(QString(*c));
        } else if (numberFieldKey(text.at(0)) &&
                   edit->text().size() - edit->selectedText().size() < kTripNumberFieldWidth) {
            edit->insert(text.left(1));
        }
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TF_addsum::Button1Click()
{
    if (!bothFilled())
        return;
    const ParsedSum parsed = parseReportedSum(Edit_sum->text());
    if (!parsed.value) {
        messages_.error(parsed.error);
        Edit_sum->setFocus();
        Edit_sum->selectAll();
        return;
    }
    Tkom typed = trip_;
    typed.sum = *parsed.value;
    typed.nomk = Edit_nom->text();
    if (store_ && !store_(typed))
        return; // refused and told: the typed fields stay
    trip_ = typed;
    stored_ = true;
    close();
}

void TF_addsum::Button2Click()
{
    close();
}

bool EnterReportedSum(Tables &tables, Messages &messages, TripListView &tripList, Tkom &trip, QWidget *owner)
{
    TF_addsum dialog(trip, messages, owner,
                     [&](Tkom &typed) { return StoreReportedSum(tables, messages, tripList, typed); });
    dialog.exec();
    return dialog.stored();
}

} // namespace trv
