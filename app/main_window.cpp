#include "app/main_window.h"

#include "app/backup_commands.h"
#include "app/command_handlers.h"
#include "app/commands.h"
#include "app/document_commands.h"
#include "app/exchange_commands.h"
#include "app/expense_commands.h"
#include "app/help.h"
#include "app/register_commands.h"
#include "platform/clock.h"
#include "platform/messages.h"
#include "platform/widgets/grid_lines.h"
#include "refbooks/pick_lists.h"
#include "refbooks/reference_dialogs.h"
#include "settings/settings.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QSpinBox>
#include <QSplitter>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace trv {

namespace {

constexpr int kMainHelpContext = 7;
constexpr int kDefaultRetentionDays = 730;

QLineEdit *makeEdit(const QString &name, QWidget *parent, bool readOnly)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setReadOnly(readOnly);
    if (readOnly) {
        QPalette p = e->palette();
        p.setColor(QPalette::Base, p.color(QPalette::Window));
        e->setPalette(p);
    }
    return e;
}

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
    l->setBuddy(buddy);
    return l;
}

QDateEdit *makeDate(const QString &name, QWidget *parent)
{
    auto *d = new QDateEdit(parent);
    d->setObjectName(name);
    d->setCalendarPopup(true);
    d->setDisplayFormat(QLocale().dateFormat(QLocale::ShortFormat));
    return d;
}

} // namespace

TF_main::TF_main(Messages &messages, QWidget *parent)
    : QMainWindow(parent)
    , messages_(messages)
    , tables_(std::make_unique<Tables>(defaultBaseDir()))
{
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
    // The tables are closed by FormClose; a window destroyed without closing (a failed
    // start, a test) leaves the files as they are.
}

void TF_main::buildLayout()
{
    auto *top = new QSplitter(Qt::Horizontal, this);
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
    LV1 = new QTreeWidget(left);
    LV1->setObjectName(u"LV1"_s);
    LV1->setColumnCount(1);
    LV1->setHeaderHidden(true);
    LV1->setRootIsDecorated(false);
    LV1->setSelectionMode(QAbstractItemView::SingleSelection);
    LV1->setSelectionBehavior(QAbstractItemView::SelectRows);
    LV1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    LV1->setColumnWidth(0, 300);
    LV1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    LV1->setProperty("helpContext", kMainHelpContext);
    QFont lf(u"Arial"_s, 9, QFont::Bold);
    lf.setStyleHint(QFont::SansSerif);
    LV1->setFont(lf);
    title->setBuddy(LV1);
    leftLayout->addWidget(title);
    leftLayout->addWidget(LV1, 1);
    left->setMinimumWidth(220);

    QWidget *editor = buildEditor();
    editor->setParent(top);
    top->addWidget(left);
    top->addWidget(editor);
    top->setStretchFactor(0, 1);
    top->setStretchFactor(1, 3);

    LV2 = new QTreeWidget(this);
    LV2->setObjectName(u"LV2"_s);
    LV2->setRootIsDecorated(false);
    LV2->setSelectionMode(QAbstractItemView::ExtendedSelection);
    LV2->setSelectionBehavior(QAbstractItemView::SelectRows);
    LV2->setEditTriggers(QAbstractItemView::NoEditTriggers);
    LV2->setUniformRowHeights(true);
    LV2->setAllColumnsShowFocus(true);
    LV2->setItemDelegate(new GridLineDelegate(LV2));
    struct Column
    {
        QString caption;
        int width; // 0: fills the rest
        Qt::Alignment align;
    };
    const Column columns[] = {
        {u"Фамилия, И.О."_s, 150, Qt::AlignLeft},    {u"Дата начала"_s, 85, Qt::AlignHCenter},
        {u"Дата окончания"_s, 95, Qt::AlignHCenter}, {u"Место командирования"_s, 0, Qt::AlignHCenter},
        {u"Сумма"_s, 70, Qt::AlignHCenter},          {u"Дата отч."_s, 70, Qt::AlignHCenter},
        {u"№ командир."_s, 60, Qt::AlignHCenter},
    };
    LV2->setColumnCount(int(std::size(columns)));
    auto *header = new QTreeWidgetItem;
    for (int i = 0; i < int(std::size(columns)); ++i) {
        header->setText(i, columns[i].caption);
        header->setTextAlignment(i, columns[i].align | Qt::AlignVCenter);
    }
    LV2->setHeaderItem(header);
    LV2->header()->setStretchLastSection(false);
    LV2->header()->setSectionsMovable(false);
    for (int i = 0; i < int(std::size(columns)); ++i) {
        if (columns[i].width > 0) {
            LV2->header()->setSectionResizeMode(i, QHeaderView::Interactive);
            // Never narrower than the caption, so every header reads whole.
            const int caption = LV2->header()->fontMetrics().horizontalAdvance(columns[i].caption) + 16;
            LV2->setColumnWidth(i, std::max(columns[i].width, caption));
        } else {
            LV2->header()->setSectionResizeMode(i, QHeaderView::Stretch);
        }
    }
    LV2->setContextMenuPolicy(Qt::CustomContextMenu);
    PopupMenu1_ = new QMenu(this);
    PopupMenu1_->setObjectName(u"PopupMenu1"_s);
    connect(LV2, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { PopupMenu1_->popup(LV2->viewport()->mapToGlobal(pos)); });

    splitter_ = new QSplitter(Qt::Vertical, this);
    splitter_->setObjectName(u"Splitter1"_s);
    splitter_->setChildrenCollapsible(false);
    splitter_->addWidget(top);
    splitter_->addWidget(LV2);
    splitter_->setStretchFactor(0, 0);
    splitter_->setStretchFactor(1, 1);
    setCentralWidget(splitter_);
}

QWidget *TF_main::buildEditor()
{
    auto *panel = new QWidget;
    panel->setObjectName(u"Panel2"_s);
    auto *g = new QGridLayout(panel);
    g->setContentsMargins(6, 4, 6, 4);
    g->setHorizontalSpacing(6);
    g->setVerticalSpacing(4);

    Edit_sotr = makeEdit(u"Edit_sotr"_s, panel, true);
    Edit_tn = makeEdit(u"Edit_tn"_s, panel, true);
    Edit_tn->setMaximumWidth(110);
    Edit_prof = makeEdit(u"Edit_prof"_s, panel, true);
    Edit_otdel = makeEdit(u"Edit_otdel"_s, panel, true);
    Edit_pr = makeEdit(u"Edit_pr"_s, panel, false);
    Edit_pr->setMaxLength(250);
    Edit_kom = makeEdit(u"Edit_kom"_s, panel, false);
    Edit_kom->setMaxLength(250);
    SpeedButton25 = makeButton(u"SpeedButton25"_s, {}, u"clear"_s, u"Очистка поля в приказе"_s, panel);
    SpeedButton30 = makeButton(u"SpeedButton30"_s, {}, u"clear"_s, u"Очистка поля в командировке"_s, panel);

    CB1 = new QComboBox(panel);
    CB1->setObjectName(u"CB1"_s);
    CB1->setEditable(false);
    CB2 = new QComboBox(panel);
    CB2->setObjectName(u"CB2"_s);
    CB2->setEditable(false);
    for (QComboBox *cb : {CB1, CB2}) {
        cb->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        cb->setMinimumContentsLength(20);
    }
    SpeedButton3 = makeButton(u"SpeedButton3"_s, u"П"_s, {}, u"Занесение пункта назначения \nв приказ"_s, panel);
    SB10 = makeButton(u"SB10"_s, u"К"_s, {}, u"Занесение пункта назначения\nв командировку"_s, panel);
    SpeedButton19 =
        makeButton(u"SpeedButton19"_s, u"П"_s, {}, u"Занесение наименования \nорганизации в приказ"_s, panel);
    SB12 = makeButton(u"SB12"_s, u"К"_s, {}, u"Занесение наименования \nорганизации в командировку"_s, panel);

    SE1 = new QSpinBox(panel);
    SE1->setObjectName(u"SE1"_s);
    SE1->setRange(1, 31);
    SE1->setValue(2);
    SE1->setMinimumWidth(56);
    DTP1 = makeDate(u"DTP1"_s, panel);
    DTP2 = makeDate(u"DTP2"_s, panel);

    CB3 = new QComboBox(panel);
    CB3->setObjectName(u"CB3"_s);
    CB3->setEditable(true);
    CB3->lineEdit()->setMaxLength(200);
    CB4 = new QComboBox(panel);
    CB4->setObjectName(u"CB4"_s);
    CB4->setEditable(true);
    CB4->lineEdit()->setMaxLength(40);
    for (QComboBox *cb : {CB3, CB4}) {
        cb->setInsertPolicy(QComboBox::NoInsert);
        cb->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        cb->setMinimumContentsLength(20);
    }
    SpeedButton17 = makeButton(u"SpeedButton17"_s, {}, u"store"_s,
                               u"Занесение новой или \nскорректированной\nкомандировки в список"_s, panel);
    SpeedButton17->setFixedSize(34, 28);
    SpeedButton17->setIconSize(QSize(24, 24));

    // Columns: 0 labels, 1 fields, 2..3 the small buttons.
    int row = 0;
    auto *who = new QHBoxLayout;
    who->addWidget(Edit_sotr, 1);
    who->addSpacing(8);
    who->addWidget(makeLabel(u"Таб. №"_s, Edit_tn, panel));
    who->addWidget(Edit_tn);
    g->addWidget(makeLabel(u"Сотрудник"_s, Edit_sotr, panel), row, 0);
    g->addLayout(who, row++, 1, 1, 3);
    g->addWidget(makeLabel(u"Наименование профессии (должности)"_s, Edit_prof, panel), row, 0);
    g->addWidget(Edit_prof, row++, 1, 1, 3);
    g->addWidget(makeLabel(u"Структурное подразделение"_s, Edit_otdel, panel), row, 0);
    g->addWidget(Edit_otdel, row++, 1, 1, 3);
    g->addWidget(makeLabel(u"В приказ"_s, Edit_pr, panel), row, 0);
    g->addWidget(Edit_pr, row, 1, 1, 2);
    g->addWidget(SpeedButton25, row++, 3);
    g->addWidget(makeLabel(u"В командировку"_s, Edit_kom, panel), row, 0);
    g->addWidget(Edit_kom, row, 1, 1, 2);
    g->addWidget(SpeedButton30, row++, 3);
    g->addWidget(makeLabel(u"Пункты назначения"_s, CB1, panel), row, 0);
    g->addWidget(CB1, row, 1);
    g->addWidget(SpeedButton3, row, 2);
    g->addWidget(SB10, row++, 3);
    g->addWidget(makeLabel(u"Наименование организации"_s, CB2, panel), row, 0);
    g->addWidget(CB2, row, 1);
    g->addWidget(SpeedButton19, row, 2);
    g->addWidget(SB12, row++, 3);
    auto *period = new QHBoxLayout;
    period->addWidget(SE1);
    period->addWidget(makeLabel(u"дней  с "_s, DTP1, panel));
    period->addWidget(DTP1);
    period->addSpacing(4);
    period->addWidget(makeLabel(u"по"_s, DTP2, panel));
    period->addWidget(DTP2);
    period->addStretch(1);
    g->addWidget(makeLabel(u"Срок командировки"_s, SE1, panel), row, 0);
    g->addLayout(period, row++, 1, 1, 3);
    g->addWidget(makeLabel(u"Цель командировки"_s, CB3, panel), row, 0);
    g->addWidget(CB3, row++, 1, 1, 3);
    g->addWidget(makeLabel(u"Расходы отнести на тему"_s, CB4, panel), row, 0);
    g->addWidget(CB4, row, 1, 1, 2);
    g->addWidget(SpeedButton17, row++, 3, Qt::AlignCenter);
    g->setColumnStretch(1, 1);
    g->setRowStretch(row, 1);
    return panel;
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
    DTP3 = new QDateEdit(bar);
    DTP3->setObjectName(u"DTP3"_s);
    DTP3->setCalendarPopup(true);
    DTP3->setDisplayFormat(QLocale().dateFormat(QLocale::LongFormat));
    QFont df = DTP3->font();
    df.setBold(true);
    DTP3->setFont(df);
    DTP3->setToolTip(u"Для получения списка командировок\nс заданной здесь датой начала"_s);
    DTP3->setMinimumWidth(
        QFontMetrics(df).horizontalAdvance(QLocale().toString(QDate(2000, 9, 30), QLocale::LongFormat)) + 48);
    bar->addWidget(DTP3);
    setContextMenuPolicy(Qt::NoContextMenu);

    tripCommands_ = new TripCommands(*commands_, LV2, this);
    documentCommands_ = new DocumentCommands(*commands_, *tables_, messages_, this);
    registerCommands_ = new RegisterCommands(*commands_, *tables_, this);
    refbookCommands_ = new RefbookCommands(*commands_, *tables_, MainPickLists{CB1, CB2, CB3, CB4}, this);
    refbookCommands_->setDialogOpener([this](RefKind kind, QWidget *owner) {
        openReferenceDialog({*tables_, messages_, cur_sotr, {CB1, CB2, CB3, CB4}, [this] { FillEmployeeList(); }}, kind,
                            owner);
    });
    blankCommands_ = new BlankCommands(*commands_, this);
    serviceCommands_ = new ServiceCommands(*commands_, this);
    backupCommands_ = new BackupCommands(*commands_, *this);
    helpCommands_ = new HelpCommands(*commands_, *help_, this);
    expenseCommands_ = new ExpenseCommands(*commands_, *tables_, messages_, this);
    exchangeCommands_ = new ExchangeCommands(
        *commands_, *tables_, messages_, DTP3, LV2, {CB1, CB2, CB3, CB4}, [this] { FillEmployeeList(); }, this);
    connect(LV2, &QTreeWidget::itemSelectionChanged, expenseCommands_, &ExpenseCommands::updateEnabled);
    commands_->bind(Cmd::exit, [this] { N_exitClick(); });
    commands_->setAvailable(Cmd::exit, true);
}

void TF_main::FormCreate()
{
    setProperty("helpContext", kMainHelpContext);

    const QDate tomorrow = trv::today().addDays(1);
    DTP1->setDate(tomorrow);
    DTP2->setDate(tomorrow.addDays(SE1->value() - 1));
    DTP3->setDate(tomorrow);
    DTP1->setEnabled(true);
    DTP2->setEnabled(true);
    SE1->setEnabled(true);

    QDir().mkpath(tables_->BaseDir());
    reportProblems(tables_->CreateMissingTables());
    const TableId order[] = {TableId::Sotr, TableId::Kom,  TableId::Org,   TableId::Punkt, TableId::Tema,
                             TableId::Cel,  TableId::Prof, TableId::Otdel, TableId::Rash};
    for (TableId id : order) {
        if (std::optional<QString> problem = tables_->LoadTable(id))
            messages_.error(*problem);
        fillPickList(id);
    }

    FillEmployeeList();
    FillTripList(DTP3->date());
    connect(DTP3, &QDateEdit::dateChanged, this, &TF_main::DTP3Change);
}

void TF_main::fillPickList(TableId id)
{
    fillPickListAfterLoad(*tables_, id, MainPickLists{CB1, CB2, CB3, CB4});
}

void TF_main::FillEmployeeList()
{
    // The list starts empty.
    LV1->clear();
}

void TF_main::FillTripList(QDate day)
{
    // The list starts empty.
    Q_UNUSED(day);
    LV2->clear();
    correctionMode_ = false;
}

void TF_main::DTP3Change()
{
    correctionMode_ = false;
    FillTripList(DTP3->date());
}

void TF_main::setSettings(Settings *settings)
{
    settings_ = settings;
    backupCommands_->setSettings(settings);
}

void TF_main::setSettingsDialog(QWidget *dialog)
{
    serviceCommands_->setSettingsDialog(dialog);
}

void TF_main::setReportHost(TF_fr *host)
{
    blankCommands_->setReportHost(host);
    documentCommands_->setReportHost(host);
    registerCommands_->setReportHost(host);
    expenseCommands_->setReportHost(host);
    exchangeCommands_->setReportHost(host, registerCommands_->registers());
}

int TF_main::retentionDays() const
{
    return settings_ ? settings_->srok : kDefaultRetentionDays;
}

void TF_main::reportProblems(const QList<TableProblem> &problems)
{
    for (const TableProblem &p : problems)
        messages_.error(p.message);
}

void TF_main::N_exitClick()
{
    close();
}

void TF_main::closeEvent(QCloseEvent *event)
{
    if (!dataClosed_ && !FormClose()) {
        event->ignore();
        return;
    }
    event->accept();
}

bool TF_main::FormClose()
{
    reportProblems(tables_->SaveChangedTables(retentionDays()));
    // A change that could not be written would be lost with the window: the user decides, and
    // No keeps the program running so that the save can be repeated once the cause is mended.
    // A table whose file was unreadable at start-up is never saved, so it does not count.
    bool unsaved = false;
    for (int i = 0; i < kTableCount; ++i)
        unsaved = unsaved || (tables_->isChanged(TableId(i)) && !tables_->isUnreadable(TableId(i)));
    if (unsaved && !messages_.question(
                       u"Не все изменения удалось сохранить.\nЗакрыть программу, потеряв несохраненные изменения?"_s,
                       u"Запрос подтверждения"_s))
        return false;
    tables_->CloseAllTables();
    dataClosed_ = true;
    if (settings_ && settings_->copy_auto) {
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
    // Nobody is there to answer a message box; the problems go to the error output.
    for (const TableProblem &p : tables_->SaveChangedTables(retentionDays()))
        qWarning("%s", qUtf8Printable(p.message));
    bool saved = true;
    for (int i = 0; i < kTableCount; ++i)
        saved = saved && !tables_->isChanged(TableId(i));
    tables_->CloseAllTables();
    dataClosed_ = true;
    return saved;
}

void TF_main::saveChangedNow()
{
    if (dataClosed_)
        return;
    for (const TableProblem &p : tables_->SaveChangedTables(retentionDays()))
        qWarning("%s", qUtf8Printable(p.message));
}

} // namespace trv
