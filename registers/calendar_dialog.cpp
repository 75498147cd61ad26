#include "registers/calendar_dialog.h"

#include "platform/clock.h"
#include "platform/messages.h"
#include "platform/numfmt.h"
#include "platform/widgets/fields.h"
#include "store/tables.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace trv {
namespace {

QPushButton *button(const QString &name, const QString &text, QWidget *parent)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setAutoDefault(false);
    return b;
}

QString kindText(bool working)
{
    return working ? u"Рабочий день"_s : u"Выходной день"_s;
}

} // namespace

TF_kalend::TF_kalend(Tables &tables, Messages &messages, QWidget *parent)
    : QDialog(parent)
    , tables_(tables)
    , messages_(messages)
    , days_(calendarDays(tables.kbm_kalend))
    , loaded_(days_)
{
    setObjectName(u"F_kalend"_s);
    setWindowTitle(u"Производственный календарь"_s);
    setProperty("helpContext", helpContext);
    auto *top = new QVBoxLayout(this);
    auto *note = new QLabel(
        u"Выходные дни — суббота, воскресенье и нерабочие праздничные дни: 1–8 января, 23 февраля, 8 марта, 1 и 9 мая, 12 июня, 4 ноября. Здесь указываются дни, перенесенные на другие даты в данном году: перенесенный выходной день и рабочий день, назначенный на субботу или воскресенье."_s,
        this);
    note->setWordWrap(true);
    top->addWidget(note);
    LV_days = new QTreeWidget(this);
    LV_days->setObjectName(u"LV_days"_s);
    LV_days->setRootIsDecorated(false);
    LV_days->setHeaderLabels({u"Дата"_s, u"День недели"_s, u"Вид дня"_s, u"Примечание"_s});
    LV_days->setMinimumHeight(200);
    top->addWidget(LV_days, 1);

    auto *input = new QGridLayout;
    DTP_day = dateField(u"DTP_day"_s, this, today());
    CB_vid = new QComboBox(this);
    CB_vid->setObjectName(u"CB_vid"_s);
    CB_vid->addItems({kindText(false), kindText(true)});
    Edit_prim = cp1251Field(u"Edit_prim"_s, this, 100);
    B_add = button(u"B_add"_s, u"Добавить"_s, this);
    B_del = button(u"B_del"_s, u"Удалить"_s, this);
    input->addWidget(new QLabel(u"Дата"_s, this), 0, 0);
    input->addWidget(DTP_day, 0, 1);
    auto *kindLabel = new QLabel(u"Вид дня"_s, this);
    kindLabel->setBuddy(CB_vid);
    input->addWidget(kindLabel, 0, 2);
    input->addWidget(CB_vid, 0, 3);
    input->addWidget(new QLabel(u"Примечание"_s, this), 1, 0);
    input->addWidget(Edit_prim, 1, 1, 1, 3);
    auto *ed = new QHBoxLayout;
    ed->addStretch(1);
    ed->addWidget(B_add);
    ed->addWidget(B_del);
    input->addLayout(ed, 2, 0, 1, 4);
    top->addLayout(input);
    auto *buttons = new QHBoxLayout;
    B_ok = button(u"B_ok"_s, u"OK"_s, this);
    B_cancel = button(u"B_cancel"_s, u"Отмена"_s, this);
    buttons->addStretch(1);
    buttons->addWidget(B_ok);
    buttons->addWidget(B_cancel);
    top->addLayout(buttons);

    LV_days->setAccessibleName(u"Перенесенные дни"_s);
    DTP_day->setAccessibleName(u"Дата"_s);
    CB_vid->setAccessibleName(u"Вид дня"_s);
    Edit_prim->setAccessibleName(u"Примечание"_s);
    connect(B_add, &QPushButton::clicked, this, &TF_kalend::B_addClick);
    connect(B_del, &QPushButton::clicked, this, &TF_kalend::B_delClick);
    connect(B_ok, &QPushButton::clicked, this, &TF_kalend::B_okClick);
    connect(B_cancel, &QPushButton::clicked, this, &QDialog::reject);
    showDays();
    resize(qMax(560, sizeHint().width()), qMax(420, sizeHint().height()));
}

void TF_kalend::showDays()
{
    std::stable_sort(days_.begin(), days_.end(),
                     [](const CalendarDay &a, const CalendarDay &b) { return a.date < b.date; });
    LV_days->clear();
    for (const CalendarDay &d : std::as_const(days_))
        new QTreeWidgetItem(LV_days, {formatDate(d.date, u"dd.mm.yyyy"), QLocale().dayName(d.date.dayOfWeek()),
                                      kindText(d.working), d.prim});
    for (int c = 0; c < 3; ++c)
        LV_days->resizeColumnToContents(c);
}

void TF_kalend::B_addClick()
{
    const QDate day = DTP_day->date();
    const bool working = CB_vid->currentIndex() == 1;
    // A day that is already so by the rule needs no entry.
    if (WorkCalendar().isWorkingDay(day) == working) {
        messages_.warning(u"%1 и так %2: отмечать его не нужно."_s.arg(
            formatDate(day, u"dd.mm.yyyy"), working ? u"рабочий день"_s : u"выходной день"_s));
        return;
    }
    days_.removeIf([&](const CalendarDay &d) { return d.date == day; });
    days_.append({day, working, Edit_prim->text().trimmed()});
    Edit_prim->clear();
    showDays();
}

void TF_kalend::B_delClick()
{
    const int i = LV_days->indexOfTopLevelItem(LV_days->currentItem());
    if (i < 0 || i >= days_.size())
        return;
    days_.removeAt(i);
    showDays();
}

void TF_kalend::B_okClick()
{
    if (tables_.isShared()) {
        const QList<CalendarDay> now = calendarDays(tables_.kbm_kalend);
        if (now != loaded_) {
            messages_.error(
                u"Другой пользователь тем временем изменил производственный календарь. Ваше изменение не сохранено; введенные дни остались в окне — проверьте их и сохраните снова."_s);
            loaded_ = now;
            return;
        }
    }
    if (setCalendarDays(tables_.kbm_kalend, days_))
        tables_.MarkTableChanged(TableId::Kalend);
    accept();
}

} // namespace trv
