#include "app/trip_editor.h"
#include "platform/widgets/cp1251_validator.h"
#include "platform/widgets/search_combo.h"

#include "app/employee_list.h"
#include "app/trip_list.h"
#include "platform/clock.h"
#include "platform/messages.h"
#include "platform/text.h"
#include "platform/widgets/accessible_names.h"
#include "platform/widgets/fields.h"
#include "settings/settings.h"
#include "store/server_base.h"
#include "store/tables.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QCompleter>
#include <QDateEdit>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QShortcut>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QToolButton>
#include <QValidator>

using namespace Qt::StringLiterals;

namespace trv {

namespace {

// The days field: at most two digits may be typed, and any such text (or none) is taken; the
// editor then holds the value to 1..31 and shows the held value.
class DaysSpinBox : public QSpinBox
{
public:
    explicit DaysSpinBox(QWidget *parent)
        : QSpinBox(parent)
    {
        setRange(kMinTripDays, kMaxTripDays);
        setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
    }

protected:
    // Replaces the range check of QSpinBox: an empty text, "0" and "99" all count as acceptable
    // while being typed, "100" and "1a" do not. The range is enforced afterwards, in
    // valueFromText().
    QValidator::State validate(QString &input, int &) const override
    {
        if (input.size() > 2)
            return QValidator::Invalid;
        for (QChar c : input)
            if (!c.isDigit())
                return QValidator::Invalid;
        return QValidator::Acceptable;
    }
    // Keeps the value within the range for every text validate() lets through: one read as 45
    // gives kMaxTripDays, one read as 0 gives kMinTripDays.
    int valueFromText(const QString &text) const override
    {
        return std::clamp(daysFromText(text), kMinTripDays, kMaxTripDays);
    }
};

QLineEdit *makeEdit(const QString &name, QWidget *parent, bool readOnly, int maxLength = 0)
{
    if (!readOnly)
        return cp1251Field(name, parent, maxLength);
    auto *e = new QLineEdit(parent);
    e->setObjectName(name);
    setReadOnlyLook(e);
    // Shown, not typed into: Tab passes them by, a click still selects their text.
    e->setFocusPolicy(Qt::ClickFocus);
    return e;
}

// With an icon name such as "clear" the button shows :/icons/clear.svg and `text` is not used;
// with an empty name it shows `text` in bold.
QToolButton *makeButton(const QString &name, const QString &text, const QString &icon, const QString &hint,
                        QWidget *parent)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(name);
    if (!icon.isEmpty()) {
        b->setIcon(QIcon(u":/icons/"_s + icon + u".svg"_s));
        b->setIconSize(QSize(20, 20));
    } else {
        b->setText(text);
        QFont f = b->font();
        f.setBold(true);
        b->setFont(f);
    }
    b->setToolTip(hint);
    b->setAutoRaise(false);
    b->setFixedSize(26, 24);
    return b;
}

QLabel *makeLabel(const QString &text, QWidget *buddy, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    nameFromLabel(l, buddy);
    return l;
}

QDateEdit *makeDate(const QString &name, QWidget *parent)
{
    QDateEdit *d = dateField(name, parent);
    d->setDisplayFormat(QLocale().dateFormat(QLocale::ShortFormat));
    // The printed forms carry the year as "20" and two digits: a trip's dates are held to
    // the years 2000 to 2099, typed or picked.
    d->setDateRange(QDate(2000, 1, 1), QDate(2099, 12, 31));
    return d;
}

// The completion of an editable list puts in the entry as the list spells it: "уча" becomes
// "Участие в выставке", the part not typed selected, as Qt would complete but keeping the
// typed letters' case.
void completeWithListSpelling(QComboBox *cb)
{
    QCompleter *completer = cb->completer();
    if (!completer)
        return;
    completer->setCaseSensitivity(Qt::CaseInsensitive);
    QObject::connect(completer, qOverload<const QString &>(&QCompleter::highlighted), cb, [cb](const QString &entry) {
        QLineEdit *e = cb->lineEdit();
        if (!e || e->text() == entry)
            return;
        const int typed = e->hasSelectedText() ? e->selectionStart() : e->cursorPosition();
        if (!entry.startsWith(e->text().left(typed), Qt::CaseInsensitive))
            return;
        e->setText(entry);
        e->setSelection(int(entry.size()), typed - int(entry.size()));
    });
}

QComboBox *makePickList(const QString &name, QWidget *parent, bool editable, int maxLength)
{
    // A pick-only list finds its entries by any part of their text as the clerk types.
    QComboBox *cb = editable ? new QComboBox(parent) : new SearchComboBox(parent);
    cb->setObjectName(name);
    cb->setEditable(editable);
    if (editable) {
        cb->setInsertPolicy(QComboBox::NoInsert);
        cb->lineEdit()->setMaxLength(maxLength);
        cb->lineEdit()->setValidator(new Cp1251Validator(cb->lineEdit()));
    }
    cb->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    cb->setMinimumContentsLength(20);
    if (editable)
        completeWithListSpelling(cb);
    return cb;
}

// Puts a text into a field showing its beginning; a read-only field also shows the whole text
// as its hint, since it cannot be scrolled with the keyboard when it is too long to fit.
void showText(QLineEdit *e, const QString &text)
{
    e->setText(text);
    e->setCursorPosition(0);
    if (e->isReadOnly())
        e->setToolTip(text);
}

} // namespace

TripEditor::TripEditor(Tables &tables, Messages &messages, Settings &settings, Tsotr &cur_sotr, EmployeeList &employees,
                       TripList &trips, QWidget *parent)
    : QWidget(parent)
    , tables_(tables)
    , messages_(messages)
    , cur_sotr_(cur_sotr)
    , employees_(employees)
    , trips_(trips)
    , settings_(settings)
{
    setObjectName(u"Panel2"_s);
    buildLayout();

    connect(SpeedButton3, &QToolButton::clicked, this, &TripEditor::SpeedButton3Click);
    connect(SB10, &QToolButton::clicked, this, &TripEditor::SB10Click);
    connect(SpeedButton19, &QToolButton::clicked, this, &TripEditor::SpeedButton19Click);
    connect(SB12, &QToolButton::clicked, this, &TripEditor::SB12Click);
    connect(SpeedButton25, &QToolButton::clicked, this, &TripEditor::SpeedButton25Click);
    connect(SpeedButton30, &QToolButton::clicked, this, &TripEditor::SpeedButton30Click);
    connect(SpeedButton17, &QToolButton::clicked, this, &TripEditor::SpeedButton17Click);
    // Ctrl+Enter stores from anywhere in the window, as the store button does.
    for (QKeySequence keys : {QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)}) {
        auto *store = new QShortcut(keys, this);
        store->setContext(Qt::WindowShortcut);
        connect(store, &QShortcut::activated, SpeedButton17, &QToolButton::click);
    }
    // Typing changes the field's text, the arrows and setValue() its value.
    connect(SE1->findChild<QLineEdit *>(), &QLineEdit::textChanged, this, &TripEditor::SE1Change);
    connect(SE1, &QSpinBox::valueChanged, this, &TripEditor::SE1Change);
    connect(SE1, &QSpinBox::editingFinished, this, [this] {
        if (SE1->text().isEmpty())
            SE1->findChild<QLineEdit *>()->setText(QString::number(SE1->value()));
    });
    connect(DTP1, &QDateEdit::dateChanged, this, &TripEditor::DTP1Change);
    // Edit_prKeyDown: once the clerk changes the wording's text by hand — typing, deleting,
    // pasting, cutting, undoing — the wording is the clerk's own and both place lists start
    // again with the next "П". Keys that change no text (Ctrl of the store shortcut, Shift, Tab
    // out of the field, the arrows) keep them; the buttons' own changes are not the clerk's.
    connect(Edit_pr, &QLineEdit::textEdited, this, &TripEditor::Edit_prKeyDown);
    // The end date's calendar closing (DTP2CloseUp): the calendar's pop-up hides.
    if (QCalendarWidget *calendar = DTP2->calendarWidget())
        calendar->window()->installEventFilter(this);
}

void TripEditor::buildLayout()
{
    auto *g = new QGridLayout(this);
    g->setContentsMargins(6, 4, 6, 4);
    g->setHorizontalSpacing(6);
    g->setVerticalSpacing(4);

    Edit_sotr = makeEdit(u"Edit_sotr"_s, this, true);
    Edit_tn = makeEdit(u"Edit_tn"_s, this, true);
    Edit_tn->setMaximumWidth(110);
    Edit_prof = makeEdit(u"Edit_prof"_s, this, true);
    Edit_otdel = makeEdit(u"Edit_otdel"_s, this, true);
    Edit_pr = makeEdit(u"Edit_pr"_s, this, false, decltype(Tkom::punktorgp)::capacity);
    Edit_kom = makeEdit(u"Edit_kom"_s, this, false, decltype(Tkom::punktorgk)::capacity);
    SpeedButton25 = makeButton(u"SpeedButton25"_s, {}, u"clear"_s, u"Очистка поля в приказе"_s, this);
    SpeedButton30 = makeButton(u"SpeedButton30"_s, {}, u"clear"_s, u"Очистка поля в командировке"_s, this);

    CB1 = makePickList(u"CB1"_s, this, false, 0);
    CB2 = makePickList(u"CB2"_s, this, false, 0);
    SpeedButton3 = makeButton(u"SpeedButton3"_s, u"П"_s, {}, u"Занесение пункта назначения \nв приказ"_s, this);
    SB10 = makeButton(u"SB10"_s, u"К"_s, {}, u"Занесение пункта назначения\nв командировку"_s, this);
    SpeedButton19 =
        makeButton(u"SpeedButton19"_s, u"П"_s, {}, u"Занесение наименования \nорганизации в приказ"_s, this);
    SB12 = makeButton(u"SB12"_s, u"К"_s, {}, u"Занесение наименования \nорганизации в командировку"_s, this);

    SE1 = new DaysSpinBox(this);
    SE1->setObjectName(u"SE1"_s);
    SE1->setValue(2);
    SE1->setMinimumWidth(56);
    DTP1 = makeDate(u"DTP1"_s, this);
    DTP2 = makeDate(u"DTP2"_s, this);

    CB3 = makePickList(u"CB3"_s, this, true, decltype(Tkom::cel)::capacity);
    CB4 = makePickList(u"CB4"_s, this, true, decltype(Tkom::tema)::capacity);
    SpeedButton17 = makeButton(u"SpeedButton17"_s, {}, u"store"_s,
                               u"Занесение новой или \nскорректированной\nкомандировки в список (Ctrl+Enter)"_s, this);
    SpeedButton17->setFixedSize(34, 28);
    SpeedButton17->setIconSize(QSize(24, 24));

    // Columns: 0 labels, 1 fields, 2..3 the small buttons.
    int row = 0;
    auto *who = new QHBoxLayout;
    who->addWidget(Edit_sotr, 1);
    who->addSpacing(8);
    who->addWidget(makeLabel(u"Таб. №"_s, Edit_tn, this));
    who->addWidget(Edit_tn);
    g->addWidget(makeLabel(u"Сотрудник"_s, Edit_sotr, this), row, 0);
    g->addLayout(who, row++, 1, 1, 3);
    g->addWidget(makeLabel(u"Наименование профессии (должности)"_s, Edit_prof, this), row, 0);
    g->addWidget(Edit_prof, row++, 1, 1, 3);
    g->addWidget(makeLabel(u"Структурное подразделение"_s, Edit_otdel, this), row, 0);
    g->addWidget(Edit_otdel, row++, 1, 1, 3);
    g->addWidget(makeLabel(u"В приказ"_s, Edit_pr, this), row, 0);
    g->addWidget(Edit_pr, row, 1, 1, 2);
    g->addWidget(SpeedButton25, row++, 3);
    g->addWidget(makeLabel(u"В командировку"_s, Edit_kom, this), row, 0);
    g->addWidget(Edit_kom, row, 1, 1, 2);
    g->addWidget(SpeedButton30, row++, 3);
    g->addWidget(makeLabel(u"Пункты назначения"_s, CB1, this), row, 0);
    g->addWidget(CB1, row, 1);
    g->addWidget(SpeedButton3, row, 2);
    g->addWidget(SB10, row++, 3);
    g->addWidget(makeLabel(u"Наименование организации"_s, CB2, this), row, 0);
    g->addWidget(CB2, row, 1);
    g->addWidget(SpeedButton19, row, 2);
    g->addWidget(SB12, row++, 3);
    auto *period = new QHBoxLayout;
    period->addWidget(SE1);
    period->addWidget(makeLabel(u"дней  с "_s, DTP1, this));
    period->addWidget(DTP1);
    period->addSpacing(4);
    period->addWidget(makeLabel(u"по"_s, DTP2, this));
    period->addWidget(DTP2);
    period->addStretch(1);
    g->addWidget(makeLabel(u"Срок командировки"_s, SE1, this), row, 0);
    g->addLayout(period, row++, 1, 1, 3);
    g->addWidget(makeLabel(u"Цель командировки"_s, CB3, this), row, 0);
    g->addWidget(CB3, row++, 1, 1, 3);
    g->addWidget(makeLabel(u"Расходы отнести на тему"_s, CB4, this), row, 0);
    g->addWidget(CB4, row, 1, 1, 2);
    g->addWidget(SpeedButton17, row++, 3, Qt::AlignCenter);
    g->setColumnStretch(1, 1);
    g->setRowStretch(row, 1);

    // Names a screen reader says, distinct where two controls look alike.
    const std::pair<QWidget *, QString> names[] = {
        {SpeedButton25, u"Очистить поле «В приказ»"_s},
        {SpeedButton30, u"Очистить поле «В командировку»"_s},
        {CB1, u"Пункты назначения"_s},
        {SpeedButton3, u"П — пункт назначения в приказ"_s},
        {SB10, u"К — пункт назначения в командировку"_s},
        {CB2, u"Наименование организации"_s},
        {SpeedButton19, u"П — организация в приказ"_s},
        {SB12, u"К — организация в командировку"_s},
        {SE1, u"Срок командировки, дней"_s},
        {DTP1, u"Дата начала командировки"_s},
        {DTP2, u"Дата окончания командировки"_s},
        {CB3, u"Цель командировки"_s},
        {CB4, u"Расходы отнести на тему"_s},
        {SpeedButton17, u"Занести командировку в список (Ctrl+Enter)"_s},
    };
    for (const auto &[w, name] : names)
        setControlName(w, name);
    connect(CB4->lineEdit(), &QLineEdit::editingFinished, this, &TripEditor::showTopicOfCode);

    // Top to bottom, each list's "П" and "К" right after it. The two erasers are for the mouse
    // (from the keyboard a wording is cleared in its field), so Tab does not stop at them.
    const QList<QWidget *> order = {Edit_pr, Edit_kom, CB1,  SpeedButton3, SB10, CB2, SpeedButton19,
                                    SB12,    SE1,      DTP1, DTP2,         CB3,  CB4, SpeedButton17};
    for (qsizetype i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);
    for (QToolButton *b : {SpeedButton3, SB10, SpeedButton19, SB12, SpeedButton17})
        b->setFocusPolicy(Qt::StrongFocus);
    for (QToolButton *b : {SpeedButton25, SpeedButton30})
        b->setFocusPolicy(Qt::ClickFocus);
}

// ---- places

void TripEditor::putPlace(QComboBox *from, QLineEdit *to, QString *placeList)
{
    // An empty text means that nothing is chosen in the box; then neither the wording nor the
    // place list changes.
    const QString place = from->currentText();
    if (place.isEmpty())
        return;
    // The place is appended to the text as it stands, so what the user typed before is kept. Where
    // a place list is given, it grows in parallel with the wording.
    to->setText(appendToWording(to->text(), place));
    if (placeList)
        *placeList = appendToPlaceList(*placeList, place);
}

void TripEditor::SpeedButton3Click()
{
    putPlace(CB1, Edit_pr, &punkts_);
}

// The certificate wording has no place list, hence the null pointer. SpeedButton30Click()
// therefore has only the field to clear.
void TripEditor::SB10Click()
{
    putPlace(CB1, Edit_kom, nullptr);
}

void TripEditor::SpeedButton19Click()
{
    putPlace(CB2, Edit_pr, &orgs_);
}

void TripEditor::SB12Click()
{
    putPlace(CB2, Edit_kom, nullptr);
}

// The place lists go together with the wording they describe; otherwise a trip stored afterwards
// would still carry the cleared places through values(). clear() makes no key press, so
// eventFilter() would not empty them.
void TripEditor::SpeedButton25Click()
{
    Edit_pr->clear();
    punkts_.clear();
    orgs_.clear();
}

void TripEditor::SpeedButton30Click()
{
    Edit_kom->clear();
}

void TripEditor::Edit_prKeyDown()
{
    punkts_.clear();
    orgs_.clear();
}

bool TripEditor::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Hide && DTP2->calendarWidget() && watched == DTP2->calendarWidget()->window()) {
        DTP2CloseUp();
    }
    return QWidget::eventFilter(watched, event);
}

// ---- period

void TripEditor::applyPeriod(const Period &p)
{
    // The changes to SE1 below fire textChanged and valueChanged, which both lead to SE1Change().
    // The flag makes those calls return at once; without it the period would be recalculated while
    // it is only half shown.
    inPeriod_ = true;
    {
        const QSignalBlocker quiet(DTP2);
        DTP2->setDate(p.end);
    }
    // An emptied field is left empty while the user types; it shows the days once left.
    const QString shown = QString::number(p.days);
    // The comparison is by text, so for 5 days a typed "05" becomes "5". With "45" typed and
    // p.days at 31 the field turns to "31".
    if (SE1->text() != shown && !SE1->text().isEmpty()) {
        // QSpinBox keeps its lineEdit() protected, so the inner edit is reached as a child object.
        QLineEdit *edit = SE1->findChild<QLineEdit *>();
        edit->setText(shown);
    }
    if (SE1->value() != p.days)
        SE1->setValue(p.days);
    inPeriod_ = false;
}

// Typing can lead here twice, through valueChanged and through textChanged. The text is passed on
// instead of value(), so the period rule sees an emptied or out-of-range field as it was typed.
void TripEditor::SE1Change()
{
    if (inPeriod_)
        return;
    applyPeriod(periodAfterDaysOrStart(SE1->text(), DTP1->date()));
}

// The old end date is not passed on: the end is worked out from the new start and the days, so
// moving the start moves the whole trip.
void TripEditor::DTP1Change()
{
    if (inPeriod_)
        return;
    applyPeriod(periodAfterDaysOrStart(SE1->text(), DTP1->date()));
}

void TripEditor::DTP2CloseUp()
{
    if (inPeriod_)
        return;
    // Here the end date leads and the days follow from the two dates. The end may come back
    // changed as well, since applyPeriod() writes p.end into DTP2.
    const Period p = periodAfterEndChosen(DTP1->date(), DTP2->date());
    applyPeriod(p);
}

// ---- the employee

void TripEditor::employeeChosen(const QString &fiokr)
{
    // Choosing an employee gives up a trip loaded for correction; the next store adds a new one.
    endCorrection();
    // An empty name without a selected row only means that the selection is gone, and the fields
    // keep what they show.
    if (fiokr.isEmpty() && !employees_.hasSelection())
        return;
    // cur_sotr_ is held by reference and shared with its owner. The lookup fills it, and the
    // fields are then shown from it.
    if (find_sotr(tables_, cur_sotr_, fiokr)) {
        showText(Edit_sotr, cur_sotr_.fio);
        showText(Edit_tn, cur_sotr_.tabn);
        showText(Edit_prof, cur_sotr_.dolgn);
        showText(Edit_otdel, cur_sotr_.otdel);
    } else {
        // Nobody has that short name any more: the previous employee's data must not show
        // under it, and storing is refused until the employee exists again.
        showText(Edit_sotr, fiokr);
        showText(Edit_tn, QString());
        showText(Edit_prof, QString());
        showText(Edit_otdel, QString());
    }
}

// ---- values

EditorValues TripEditor::values() const
{
    // The days come from value() and so lie within the spin box's range whatever text is on show.
    // The topic is the visible text; its code is looked up with TopicCode() when the trip is
    // stored.
    EditorValues v;
    v.sotr = Edit_sotr->text();
    v.tn = Edit_tn->text();
    v.prof = Edit_prof->text();
    v.otdel = Edit_otdel->text();
    v.pr = Edit_pr->text();
    v.kom = Edit_kom->text();
    v.punkts = punkts_;
    v.orgs = orgs_;
    v.days = SE1->value();
    v.start = DTP1->date();
    v.end = DTP2->date();
    v.cel = CB3->currentText();
    v.tema = CB4->currentText();
    return v;
}

// ---- store

void TripEditor::showTopicOfCode()
{
    const QString typed = CB4->currentText().trimmed();
    if (typed.isEmpty() || CB4->findText(CB4->currentText(), Qt::MatchExactly | Qt::MatchCaseSensitive) >= 0)
        return;
    const QString name = TopicName(tables_, typed);
    if (!name.isEmpty())
        CB4->setEditText(name);
}

void TripEditor::SpeedButton17Click()
{
    showTopicOfCode();
    if (const std::optional<EditorField> missing = firstMissingField(values())) {
        messages_.information(missingFieldMessage(*missing));
        // The cursor goes where the text is missing; the employee's fields are filled by
        // choosing the employee.
        QWidget *field = &employees_;
        if (*missing == EditorField::Cel)
            field = CB3;
        else if (*missing == EditorField::Kom)
            field = Edit_kom;
        else if (*missing == EditorField::Pr)
            field = Edit_pr;
        else if (*missing == EditorField::Tema)
            field = CB4;
        field->setFocus(Qt::OtherFocusReason);
        return;
    }
    if (correcting_)
        correctTrip();
    else
        addTrip();
}

namespace {
const QString kDuplicate = u"Такая командировка уже существует и не будет добавлена!"_s;
}

void TripEditor::addTrip()
{
    if (!employees_.hasSelection())
        return;
    if (!find_sotr(tables_, cur_sotr_, employees_.selectedName()))
        return;
    const EditorValues v = values();
    if (FindTrip(tables_, cur_sotr_.fiokr, toDayCount(v.start)) >= 0) {
        messages_.information(kDuplicate);
        return;
    }
    int next = settings_.num;
    const Numbering numbering{settings_.autoNum, &next, settings_.cur_date, today()};
    Tkom trip = newTrip(v, cur_sotr_, TopicCode(tables_, v.tema), numbering);
    // On a shared base the number comes from the server's counter, in the insert's transaction.
    if (numbering.autoNum && tables_.isShared())
        tables_.takeNumberInNextCommit();
    // The table first: a trip the table refused is neither listed nor numbered.
    // Refused (told once), the editor keeps what was typed and the counter stays.
    if (!WriteTrip(tables_, messages_, kWriteTripAppend, trip, trip.datn))
        return;
    settings_.num = tables_.takenNumber() > 0 ? int(tables_.takenNumber() + 1) : next;
    // The stored trip is the selected one, so its documents print at once (Ctrl+P).
    trips_.selectOnly(trips_.addTrip(trip));
}

void TripEditor::correctTrip()
{
    if (trips_.selectedRows().isEmpty())
        return;
    // The loaded trip receives the edits, whichever row was selected since: its old start date
    // is the key, and its row is rewritten.
    Tkom *loaded = trips_.tripOf(loadedItem_);
    if (!loaded)
        return;
    if (tables_.isShared() && !stillAsLoaded(loaded->fiokr.str()))
        return;
    trips_.setCurrent(loadedItem_);
    const EditorValues v = values();
    const DayCount start = toDayCount(v.start);
    if (start != wholeDay(oldDatn_) && FindTrip(tables_, loaded->fiokr, start) >= 0) {
        messages_.information(kDuplicate);
        return;
    }
    Tkom corrected = correctedTrip(*loaded, v, TopicCode(tables_, v.tema));
    // Refused (told once), the correction goes on with what was typed.
    if (!WriteTrip(tables_, messages_, kWriteTripUpdate, corrected, oldDatn_))
        return;
    trips_.rewriteRow(loadedItem_, corrected);
    endCorrection();
    trips_.forgetCurrentItem();
}

// ---- correction

namespace {

// The current row's values, in field order (as a shared base's commit compares them).
QVariantList rowValues(const MemTable &t)
{
    QVariantList out;
    for (int i = 0; i < t.fieldDefs().size(); ++i)
        out << t.value(i);
    return out;
}

} // namespace

bool TripEditor::stillAsLoaded(const QString &fiokr)
{
    const bool present = FindTrip(tables_, fiokr, oldDatn_) >= 0;
    const QVariantList now = present ? rowValues(tables_.kbm_kom) : QVariantList();
    if (now == loadedRow_ || loadedRow_.isEmpty() || !tables_.server())
        return true;
    messages_.error(tables_.server()->changedMeanwhile(TableId::Kom, loadedRow_));
    loadedRow_ = now;
    return false;
}

void TripEditor::endCorrection()
{
    loadedItem_ = nullptr;
    setCorrecting(false);
}

void TripEditor::setCorrecting(bool on)
{
    correcting_ = on;
    Q_EMIT correctionChanged(correctionText());
}

QString TripEditor::correctionText() const
{
    const Tkom *trip = correcting_ ? trips_.tripOf(loadedItem_) : nullptr;
    return trip ? u"Корректировка: "_s + tripTitle(*trip) : QString();
}

void TripEditor::keepTypedAcross(const std::function<void()> &change)
{
    const QList<QComboBox *> lists{CB1, CB2, CB3, CB4};
    QStringList typed;
    for (QComboBox *cb : lists)
        typed << (cb->isEditable() ? cb->currentText() : QString());
    change();
    for (qsizetype i = 0; i < lists.size(); ++i) {
        QComboBox *cb = lists[i];
        if (typed[i].isEmpty() || cb->currentText() == typed[i])
            continue;
        const QSignalBlocker blocker(cb);
        const int at = cb->findText(typed[i], Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (at >= 0)
            cb->setCurrentIndex(at);
        else
            cb->setEditText(typed[i]);
    }
}

// Must be called before the row is destroyed: correctTrip() passes loadedItem_ to tripOf(), which
// reads the item, so no pointer to a deleted row may remain. Deleting any other row leaves the
// correction running.
void TripEditor::rowDeleted(QTreeWidgetItem *row)
{
    if (correcting_ && row == loadedItem_)
        endCorrection();
}

void TripEditor::loadForCorrection(QTreeWidgetItem *row)
{
    const Tkom *found = trips_.tripOf(row);
    if (!found)
        return;
    const Tkom trip = *found;
    loadedItem_ = row;
    setCorrecting(true);
    trips_.setCurrent(row);
    oldDatn_ = trip.datn;
    loadedRow_.clear();
    if (tables_.isShared() && FindTrip(tables_, trip.fiokr, trip.datn) >= 0)
        loadedRow_ = rowValues(tables_.kbm_kom);

    const bool known = find_sotr(tables_, cur_sotr_, trip.fiokr);
    employees_.selectQuietly(trip.fiokr);
    if (known) {
        showText(Edit_sotr, cur_sotr_.fio);
        showText(Edit_tn, cur_sotr_.tabn);
        showText(Edit_prof, cur_sotr_.dolgn);
        showText(Edit_otdel, trip.otdel); // the department stored with the trip
    } else {
        showText(Edit_sotr, trip.fiokr);
        showText(Edit_tn, QString());
        showText(Edit_prof, QString());
        showText(Edit_otdel, QString());
    }
    showText(Edit_pr, trip.punktorgp);
    showText(Edit_kom, trip.punktorgk);

    const int cel = CB3->findText(trip.cel, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (cel >= 0)
        CB3->setCurrentIndex(cel);
    else
        CB3->setEditText(trip.cel);
    const QString topic = TopicName(tables_, trip.tema);
    CB4->setEditText(topic.isEmpty() ? trip.tema.str() : topic);
    CB3->lineEdit()->setCursorPosition(0);
    CB4->lineEdit()->setCursorPosition(0);

    inPeriod_ = true;
    DTP1->setDate(dateFromDayCount(trip.datn));
    DTP2->setDate(dateFromDayCount(trip.datk));
    inPeriod_ = false;
    // The days shown change: the period rule sets the end from them. A trip whose end date
    // agrees with its days keeps it.
    const QString days = QString::number(trip.srok);
    if (SE1->text() != days)
        SE1->findChild<QLineEdit *>()->setText(days);

    punkts_ = trip.punkts;
    orgs_ = trip.orgs;
}

} // namespace trv
