#include "app/main_window.h"
#include "app/base_move_commands.h"
#include "platform/atomic_file.h"

#include "app/advance_commands.h"
#include "app/backup_commands.h"
#include "app/command_handlers.h"
#include "app/commands.h"
#include "app/document_commands.h"
#include "app/employee_list.h"
#include "app/exchange_commands.h"
#include "app/expense_commands.h"
#include "app/help.h"
#include "app/pick_lists.h"
#include "app/register_commands.h"
#include "app/trip_commands.h"
#include "app/trip_editor.h"
#include "app/trip_list.h"
#include "platform/clock.h"
#include "platform/messages.h"
#include "platform/widgets/fields.h"
#include "refbooks/reference_dialogs.h"
#include "settings/settings.h"
#include "store/trip_archive.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QSpinBox>
#include <QSplitter>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace trv {

namespace {

constexpr int kMainHelpContext = 7;

} // namespace

TF_main::TF_main(Messages &messages, Settings &settings, TF_fr &host, QWidget *parent, ServerBase *server,
                 const QString &serverCache)
    : QMainWindow(parent)
    , messages_(messages)
    , tables_(std::make_unique<Tables>(defaultBaseDir()))
    , server_(server)
    , settings_(settings)
    , host_(host)
{
    tables_->setServerCache(serverCache);
    setObjectName(u"F_main"_s);
    setWindowTitle(u"Ведение данных о командировках"_s);
    setMinimumSize(798, 570);
    QFont f(u"MS Sans Serif"_s, 8);
    f.setStyleHint(QFont::SansSerif);
    setFont(f);
    buildLayout();
    buildCommands();
    tables_->setUnsavableChangeHandler([this](TableId, const QString &message) { messages_.warning(message); });
    FormCreate();
}

TF_main::~TF_main()
{
    tables_->changes().removeListener(&journalFolder_);
    // The list, a child widget, outlives the tables.
    LV2->stopFollowing();
    // The tables are closed by FormClose; a window destroyed without closing (a failed
    // start, a test) leaves the files as they are.
}

void TF_main::buildLayout()
{
    auto *top = new QSplitter(Qt::Horizontal, this);
    splitterTop_ = top;
    top->setObjectName(u"SplitterTop"_s);
    top->setChildrenCollapsible(false);

    auto *left = new QWidget(top);
    left->setObjectName(u"Panel1"_s);
    auto *leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(4, 4, 2, 2);
    leftLayout->setSpacing(2);
    auto *title = new QLabel(u"Список сотрудников"_s, left);
    title->setObjectName(u"Label_sotr"_s);
    title->setAlignment(Qt::AlignCenter);
    QFont tf = title->font();
    tf.setBold(true);
    title->setFont(tf);
    LV1 = new EmployeeList(*tables_, left);
    LV1->setAccessibleName(u"Список сотрудников"_s);
    title->setBuddy(LV1);
    leftLayout->addWidget(title);
    leftLayout->addWidget(LV1, 1);
    left->setMinimumWidth(220);

    LV2 = new TripList(*tables_, this);
    LV2->setAccessibleName(u"Список командировок"_s);
    LV2->setContextMenuPolicy(Qt::CustomContextMenu);
    PopupMenu1_ = new QMenu(this);
    PopupMenu1_->setObjectName(u"PopupMenu1"_s);
    connect(LV2, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { PopupMenu1_->popup(LV2->viewport()->mapToGlobal(pos)); });

    editor_ = new TripEditor(*tables_, messages_, settings_, cur_sotr_, *LV1, *LV2, top);
    pickLists_ = std::make_unique<PickLists>(
        *tables_, MainPickLists{editor_->CB1, editor_->CB2, editor_->CB3, editor_->CB4}, *LV1);
    // The employee list, the editor top to bottom, then the trip list.
    setTabOrder(LV1, editor_->Edit_pr);
    connect(LV1, &EmployeeList::chosen, editor_, &TripEditor::employeeChosen);
    connect(LV2, &TripList::refilled, editor_, &TripEditor::endCorrection);
    connect(LV2, &TripList::rowRemoved, editor_, &TripEditor::rowDeleted);

    top->addWidget(left);
    top->addWidget(editor_);
    top->setStretchFactor(0, 1);
    top->setStretchFactor(1, 3);

    splitter_ = new QSplitter(Qt::Vertical, this);
    splitter_->setObjectName(u"Splitter1"_s);
    splitter_->setChildrenCollapsible(false);
    // The choice of the trips shown, above the list.
    auto *lower = new QWidget(this);
    lower->setObjectName(u"Panel2"_s);
    auto *lowerLayout = new QVBoxLayout(lower);
    lowerLayout->setContentsMargins(0, 0, 0, 0);
    lowerLayout->setSpacing(2);
    periodBar_ = new TripPeriodBar(lower);
    lowerLayout->addWidget(periodBar_);
    lowerLayout->addWidget(LV2, 1);
    setTabOrder(editor_->SpeedButton17, periodBar_->CB_period);
    setTabOrder(periodBar_->CB_period, periodBar_->DTP4);
    setTabOrder(periodBar_->DTP4, periodBar_->DTP5);
    setTabOrder(periodBar_->DTP5, LV2);
    connect(periodBar_, &TripPeriodBar::changed, this, &TF_main::periodChosen);

    splitter_->addWidget(top);
    splitter_->addWidget(lower);
    splitter_->setStretchFactor(0, 0);
    splitter_->setStretchFactor(1, 1);
    setCentralWidget(splitter_);
    statusBar()->setObjectName(u"StatusBar1"_s);
    statusBar()->setSizeGripEnabled(true);
    statusText_ = new QLabel(statusBar());
    statusText_->setObjectName(u"StatusText"_s);
    statusText_->setAccessibleName(u"Строка состояния"_s);
    statusText_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // A passing status tip covers the label while it shows; an empty one (a menu closing) does not.
    statusBar()->addWidget(statusText_, 1);
    // While a trip loaded by "Корректировать" waits to be stored, the status line says so and
    // which trip it is: the store button then writes into that trip instead of adding one.
    auto *correction = new QLabel(statusBar());
    correction->setObjectName(u"Lab_correction"_s);
    correction->setVisible(false);
    QFont bold = correction->font();
    bold.setBold(true);
    correction->setFont(bold);
    statusBar()->addPermanentWidget(correction);
    connect(editor_, &TripEditor::correctionChanged, correction, [correction](const QString &text) {
        correction->setText(text);
        correction->setVisible(!text.isEmpty());
    });
}

void TF_main::buildCommands()
{
    commands_ = new CommandSet(this);
    help_ = new HelpService(this);

    auto *menus = menuBar();
    menus->setObjectName(u"MainMenu1"_s);
    commands_->fillMenuBar(menus);
    commands_->fillPopup(PopupMenu1_);

    auto *bar = new QToolBar(u"Панель инструментов"_s, this);
    bar->setObjectName(u"ToolBar1"_s);
    bar->setMovable(false);
    bar->setFloatable(false);
    bar->setIconSize(QSize(24, 24));
    // Tight buttons, so the list date still fits beside the 23 buttons at 1024 pixels.
    bar->setStyleSheet(u"QToolButton { padding: 0px; margin: 0px; }"_s);
    bar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    bar->toggleViewAction()->setEnabled(false);
    addToolBar(Qt::TopToolBarArea, bar);
    commands_->fillToolBar(bar);
    bar->addSeparator();
    DTP3 = dateField(u"DTP3"_s, bar);
    DTP3->setDisplayFormat(QLocale().dateFormat(QLocale::LongFormat));
    QFont df = DTP3->font();
    df.setBold(true);
    DTP3->setFont(df);
    DTP3->setToolTip(u"Для получения списка командировок\nс заданной здесь датой начала"_s);
    DTP3->setAccessibleName(u"Дата начала командировок в списке"_s);
    DTP3->setMinimumWidth(
        QFontMetrics(df).horizontalAdvance(QLocale().toString(QDate(2000, 9, 30), QLocale::LongFormat)) + 48);
    bar->addWidget(DTP3);
    setContextMenuPolicy(Qt::NoContextMenu);

    tripListCommands_ = new TripListCommands(*commands_, *LV2, *editor_, *tables_, messages_, this);
    documentCommands_ = new DocumentCommands(*commands_, *tables_, messages_, host_, *LV2, this);
    // The documents follow the selection: at least one trip.
    for (Cmd id : {Cmd::showk, Cmd::showp, Cmd::showsz, Cmd::print})
        tripListCommands_->follow(id);
    registerCommands_ = new RegisterCommands(*commands_, *tables_, host_, this);
    refbookCommands_ = new RefbookCommands(*commands_, *pickLists_, this);
    refbookCommands_->setDialogOpener([this](RefKind kind, QWidget *owner) {
        openReferenceDialog({*tables_, messages_, cur_sotr_}, kind, owner);
    });
    blankCommands_ = new BlankCommands(*commands_, host_, this);
    serviceCommands_ = new ServiceCommands(*commands_, this);
    backupCommands_ = new BackupCommands(*commands_, *tables_, messages_, settings_, this);
    helpCommands_ = new HelpCommands(*commands_, *help_, this);
    expenseCommands_ = new ExpenseCommands(*commands_, *tables_, messages_, *LV2, host_, this);
    connect(LV2, &TripList::selectionCountChanged, expenseCommands_, &ExpenseCommands::updateEnabled);
    advanceCommands_ = new AdvanceCommands(*commands_, *tables_, messages_, *LV2, host_, this);
    connect(LV2, &TripList::selectionCountChanged, advanceCommands_, &AdvanceCommands::updateEnabled);
    exchangeCommands_ = new ExchangeCommands(*commands_, *tables_, messages_, DTP3, LV2, *LV2, *pickLists_, host_,
                                             registerCommands_->registers(), documentCommands_->documents(), this);
    exchangeCommands_->say = [this](const QString &text) { say(text); };
    exchangeCommands_->showDay = [this](QDate day) { FillTripList(day); };
    backupCommands_->say = [this](const QString &text) { say(text); };
    baseMoveCommands_ = new BaseMoveCommands(*commands_, messages_, this);
    baseMoveCommands_->setBeforeMove([this](const QString &folder) {
        QStringList problems;
        if (server_ || dataClosed_ || QDir(folder).canonicalPath() != QDir(tables_->BaseDir()).canonicalPath())
            return problems;
        for (const TableProblem &p : tables_->SaveChangedTables(Tables::kKeepEveryTrip))
            problems.append(p.message);
        return problems;
    });
    commands_->bind(Cmd::exit, [this] { N_exitClick(); });
    commands_->setAvailable(Cmd::exit, true);
}

void TF_main::FormCreate()
{
    setProperty("helpContext", kMainHelpContext);

    const QDate tomorrow = trv::today().addDays(1);
    editor_->DTP1->setDate(tomorrow);
    editor_->DTP2->setDate(tomorrow.addDays(editor_->SE1->value() - 1));
    DTP3->setDate(tomorrow);
    editor_->DTP1->setEnabled(true);
    editor_->DTP2->setEnabled(true);
    editor_->SE1->setEnabled(true);

    const TableId order[] = {TableId::Sotr, TableId::Kom,  TableId::Org,   TableId::Punkt, TableId::Tema,
                             TableId::Cel,  TableId::Prof, TableId::Otdel, TableId::Rash};
    // Each pick-list is filled as its table loads, and the employee list with the employees
    // (PickLists hears the loads).
    if (server_) {
        // The shared base: every table from one snapshot of the server (or the local copy of them,
        // brought up to date and checked in one snapshot); Base/ is not used.
        tables_->attachServer(server_);
        if (std::optional<QString> problem = tables_->startFromServer())
            messages_.error(*problem);
    } else {
        // A new base: not one table file there yet (the folder itself may have been made a moment
        // ago, with the lock of the base).
        bool newBase = true;
        for (int i = 0; i < kAllTableCount && newBase; ++i)
            newBase = !QFileInfo(tables_->filePath(TableId(i))).exists() &&
                      !QFileInfo(tables_->filePath(TableId(i))).isSymLink();
        makePrivateFolder(tables_->BaseDir());
        reportProblems(tables_->CreateMissingTables());
        // The first start (of this user, when the program is installed for all users): where the
        // new base lies, so that it can be found for a copy or a move.
        if (newBase && QFileInfo::exists(tables_->filePath(TableId::Sotr)))
            say(u"Создана новая база данных в папке \"%1\"."_s.arg(
                QDir::toNativeSeparators(QDir::cleanPath(tables_->BaseDir()))));
        for (TableId id : order)
            if (std::optional<QString> problem = tables_->LoadTable(id))
                messages_.error(*problem);
        for (TableId id : Tables::moneySideTables()) {
            if (std::optional<QString> problem = tables_->LoadTable(id))
                messages_.error(*problem);
        }
        // Every change is kept the moment it is made, in the journal of commits; what a crash
        // left there is put back first.
        tables_->setCommitFailureHandler([this](TableId, const QString &message, bool) { messages_.error(message); });
        const Tables::JournalOpening journal = tables_->openJournal();
        if (!journal.message.isEmpty()) {
            if (journal.setAside)
                messages_.warning(journal.message);
            else
                messages_.information(journal.message);
        }
        tables_->changes().addListener(&journalFolder_);
    }
    showChosenTrips();
    connect(DTP3, &QDateEdit::dateChanged, this, &TF_main::DTP3Change);
}

WindowState TF_main::layoutState() const
{
    WindowState s;
    s.geometry = saveGeometry();
    s.splitter = splitter_->saveState();
    s.splitterTop = splitterTop_->saveState();
    s.tripColumns = LV2->columnWidths();
    s.tripPeriod = tripListPeriodKey(periodBar_->period());
    s.tripFrom = periodBar_->typedFrom();
    s.tripTo = periodBar_->typedTo();
    return s;
}

bool TF_main::restoreLayout(const WindowState &state)
{
    if (!state.splitter.isEmpty())
        splitter_->restoreState(state.splitter);
    if (!state.splitterTop.isEmpty())
        splitterTop_->restoreState(state.splitterTop);
    LV2->setColumnWidths(state.tripColumns);
    // The trips the clerk chose to see; a choice that does not read leaves the day's list.
    const std::optional<TripListPeriod> period = tripListPeriodFromKey(state.tripPeriod);
    if (period) {
        periodBar_->setChoice(*period, state.tripFrom, state.tripTo);
        if (*period != TripListPeriod::Day || LV2->shownPeriod() != TripListPeriod::Day)
            showChosenTrips();
    }
    return !state.geometry.isEmpty() && restoreGeometry(state.geometry);
}

void TF_main::applyRights(const ServerRights &rights)
{
    commands_->withhold(withheldCommands(rights));
    auto *duty = statusBar()->findChild<QLabel *>(u"Lab_duty"_s);
    if (!duty) {
        duty = new QLabel(statusBar());
        duty->setObjectName(u"Lab_duty"_s);
        statusBar()->addPermanentWidget(duty);
    }
    duty->setText(u"Обязанности: %1"_s.arg(rights.dutyText()));
    duty->setAccessibleName(duty->text());
    // A clerk who may not add or correct trips reads them in the list; the editor's fields wait.
    editor_->setEnabled(rights.tripFields);
}

void TF_main::say(const QString &text)
{
    statusText_->setText(text);
}

QString TF_main::statusText() const
{
    return statusText_->text();
}

void TF_main::FillTripList(QDate day)
{
    periodBar_->setChoice(TripListPeriod::Day);
    {
        const QSignalBlocker quiet(DTP3);
        DTP3->setDate(day);
    }
    showChosenTrips();
}

void TF_main::showChosenTrips()
{
    const TripListPeriod period = periodBar_->period();
    const DayRange range =
        tripListRange(period, DTP3->date(), trv::today(), periodBar_->typedFrom(), periodBar_->typedTo());
    LV2->FillTripList(period, range);
    periodBar_->showRange(range);
}

void TF_main::periodChosen()
{
    editor_->endCorrection();
    showChosenTrips();
}

void TF_main::DTP3Change()
{
    // A day chosen on the toolbar: the list shows that day, whatever period it showed.
    editor_->endCorrection();
    periodBar_->setChoice(TripListPeriod::Day);
    showChosenTrips();
}

void TF_main::setSettingsDialog(QWidget *dialog)
{
    serviceCommands_->setSettingsDialog(dialog);
}

void TF_main::reportProblems(const QList<TableProblem> &problems)
{
    for (const TableProblem &p : problems)
        messages_.error(p.message);
}

void TF_main::N_exitClick()
{
    // Goes through closeEvent(), so the menu command saves and asks just as the window's close
    // button does.
    close();
}

void TF_main::closeEvent(QCloseEvent *event)
{
    if (!dataClosed_ && !FormClose()) {
        event->ignore();
        return;
    }
    if (!layoutAtClose_)
        layoutAtClose_ = layoutState();
    event->accept();
}

bool TF_main::FormClose()
{
    // A change that could not be written would be lost with the window: the user decides, and
    // No keeps the program running so that the save can be repeated once the cause is mended.
    // A table whose file was unreadable at start-up is never saved, so it does not count.
    const Unsaved left = saveChangedTables(true);
    if (left.savable &&
        !messages_.question(
            u"Не все изменения удалось сохранить.\nЗакрыть программу, потеряв несохраненные изменения?"_s,
            u"Запрос подтверждения"_s))
        return false;
    // A clean close of a shared base leaves the local copy the next start begins from.
    if (tables_->isShared())
        tables_->saveServerCache();
    tables_->CloseAllTables();
    dataClosed_ = true;
    if (settings_.copy_auto) {
        setCursor(Qt::WaitCursor);
        automaticBackup();
        unsetCursor();
    }
    return true;
}

void TF_main::automaticBackup()
{
    backupCommands_->automaticBackup();
}

bool TF_main::saveUnplanned()
{
    if (dataClosed_)
        return true;
    const Unsaved left = saveChangedTables(false);
    tables_->CloseAllTables();
    dataClosed_ = true;
    return !left.any;
}

void TF_main::JournalFolder::tableChanged(TableId)
{
    // Folded once the commits that grew it are done, not in the middle of one.
    if (!due_ && window_.tables_->journalNeedsFolding()) {
        due_ = true;
        QTimer::singleShot(0, &window_, [this] {
            due_ = false;
            if (!window_.dataClosed_ && window_.tables_->journalNeedsFolding())
                window_.reportProblems(window_.tables_->SaveChangedTables(Tables::kKeepEveryTrip));
        });
    }
}

void TF_main::saveChangedNow()
{
    if (dataClosed_)
        return;
    saveChangedTables(false);
}

TF_main::Unsaved TF_main::saveChangedTables(bool askable)
{
    // The counter first: a crash between the two then leaves a gap in the numbers, never a
    // number given twice.
    if (counterSaver_)
        counterSaver_(askable);
    const QList<TableProblem> problems = tables_->SaveChangedTables(retentionDays());
    if (const int unsettled = tables_->lastArchivedUnsettled(); unsettled > 0) {
        say(archivedUnsettledText(unsettled));
        // The closing save archives; its window is about to go: told where it can be read.
        if (askable)
            messages_.information(archivedUnsettledText(unsettled));
    }
    if (askable) {
        reportProblems(problems);
    } else {
        // Nobody is there to answer a message box; the problems go to the error output.
        for (const TableProblem &p : problems)
            qWarning("%s", qUtf8Printable(p.message));
    }
    Unsaved left;
    for (int i = 0; i < kAllTableCount; ++i) {
        if (!tables_->isChanged(TableId(i)))
            continue;
        left.any = true;
        left.savable = left.savable || !tables_->isUnreadable(TableId(i));
    }
    return left;
}

} // namespace trv
