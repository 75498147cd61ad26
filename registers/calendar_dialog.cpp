#include "registers/calendar_dialog.h"

#include "platform/clock.h"
#include "platform/messages.h"
#include "platform/numfmt.h"
#include "platform/widgets/accessible_names.h"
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
#include <QSpinBox>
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
        u"Выходные дни — суббота, воскресенье и нерабочие праздничные дни: 1–8 января, 23 февраля, 8 марта, 1 и 9 мая, 12 июня, 4 ноября. Праздник, совпавший с выходным днем, переносит выходной на следующий рабочий день (кроме января) — эти дни и переносы по постановлениям Правительства РФ, известные программе, показаны в списке. Здесь можно ввести переносы года, которых программа не знает, или исправить день: введенный день действует вместо дня программы."_s,
        this);
    note->setWordWrap(true);
    top->addWidget(note);
    auto *yearRow = new QHBoxLayout;
    SE_god = new QSpinBox(this);
    SE_god->setObjectName(u"SE_god"_s);
    SE_god->setRange(1990, 2200);
    SE_god->setValue(today().year());
    auto *yearLabel = new QLabel(u"Год"_s, this);
    nameFromLabel(yearLabel, SE_god);
    yearRow->addWidget(yearLabel);
    yearRow->addWidget(SE_god);
    L_source = new QLabel(this);
    L_source->setObjectName(u"L_source"_s);
    L_source->setWordWrap(true);
    yearRow->addWidget(L_source, 1);
    top->addLayout(yearRow);
    LV_days = new QTreeWidget(this);
    LV_days->setObjectName(u"LV_days"_s);
    LV_days->setRootIsDecorated(false);
    LV_days->setHeaderLabels({u"Дата"_s, u"День недели"_s, u"Вид дня"_s, u"Примечание"_s, u"Источник"_s});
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
    nameFromLabel(kindLabel, CB_vid);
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

    SE_god->setAccessibleName(u"Год"_s);
    LV_days->setAccessibleName(u"Перенесенные дни"_s);
    DTP_day->setAccessibleName(u"Дата"_s);
    CB_vid->setAccessibleName(u"Вид дня"_s);
    Edit_prim->setAccessibleName(u"Примечание"_s);
    connect(SE_god, &QSpinBox::valueChanged, this, &TF_kalend::showDays);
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
    const int year = SE_god->value();
    rows_.clear();
    bool entered = false;
    for (qsizetype i = 0; i < days_.size(); ++i) {
        if (days_[i].date.year() == year) {
            rows_.append({days_[i], u"введено вручную"_s, i});
            entered = true;
        }
    }
    // The program's days that no entry of the same date replaces.
    for (const BuiltInDay &b : builtInDays(year)) {
        if (std::none_of(rows_.cbegin(), rows_.cend(), [&](const Row &r) { return r.day.date == b.day.date; }))
            rows_.append({b.day, b.source, -1});
    }
    std::stable_sort(rows_.begin(), rows_.end(), [](const Row &a, const Row &b) { return a.day.date < b.day.date; });
    LV_days->clear();
    for (const Row &r : std::as_const(rows_))
        new QTreeWidgetItem(LV_days, {formatDate(r.day.date, u"dd.mm.yyyy"), QLocale().dayName(r.day.date.dayOfWeek()),
                                      kindText(r.day.working), r.day.prim, r.source});
    for (int c = 0; c < 3; ++c)
        LV_days->resizeColumnToContents(c);
    if (const PublishedYear *pub = publishedYear(year))
        L_source->setText(u"Переносы выходных дней на %1 год: %2."_s.arg(year).arg(pub->source));
    else if (entered)
        L_source->setText(u"Переносы выходных дней на %1 год введены вручную."_s.arg(year));
    else
        L_source->setText(
            u"Переносы выходных дней на %1 год по постановлению Правительства РФ программе не известны: введите их, когда постановление будет опубликовано."_s
                .arg(year));
}

void TF_kalend::B_addClick()
{
    const QDate day = DTP_day->date();
    const bool working = CB_vid->currentIndex() == 1;
    // A day that is already so in the program's calendar needs no entry; an entry of the same
    // date goes, and the day is the program's again.
    if (WorkCalendar::isBuiltInWorkingDay(day) == working) {
        if (days_.removeIf([&](const CalendarDay &d) { return d.date == day; }) == 0) {
            messages_.warning(u"%1 и так %2: отмечать его не нужно."_s.arg(
                formatDate(day, u"dd.mm.yyyy"), working ? u"рабочий день"_s : u"выходной день"_s));
            return;
        }
    } else {
        days_.removeIf([&](const CalendarDay &d) { return d.date == day; });
        days_.append({day, working, Edit_prim->text().trimmed()});
        Edit_prim->clear();
    }
    if (SE_god->value() != day.year())
        SE_god->setValue(day.year()); // shows the days
    else
        showDays();
}

void TF_kalend::B_delClick()
{
    const int i = LV_days->indexOfTopLevelItem(LV_days->currentItem());
    if (i < 0 || i >= rows_.size())
        return;
    const Row &r = rows_[i];
    if (r.entry < 0) {
        messages_.warning(
            u"День %1 задан программой (%2) и не удаляется. Чтобы изменить его, добавьте эту дату с другим видом дня."_s
                .arg(formatDate(r.day.date, u"dd.mm.yyyy"), r.source));
        return;
    }
    days_.removeAt(r.entry);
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
    // Refused (told once by the commit failure handler): the typed days stay in the window.
    if (!writeCalendarDays(tables_, days_))
        return;
    accept();
}

} // namespace trv
