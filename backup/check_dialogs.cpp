#include "backup/check_dialogs.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace trv {

namespace {

QTableWidget *table(const QString &name, const QStringList &titles, QWidget *parent)
{
    auto *t = new QTableWidget(0, int(titles.size()), parent);
    t->setObjectName(name);
    t->setHorizontalHeaderLabels(titles);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->setSelectionMode(QAbstractItemView::NoSelection);
    t->verticalHeader()->hide();
    t->setWordWrap(true);
    // A wrapped note makes its row as tall as it needs.
    t->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    t->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    for (int c = 1; c < titles.size(); ++c)
        t->horizontalHeader()->setSectionResizeMode(c, c == titles.size() - 1 ? QHeaderView::Stretch
                                                                              : QHeaderView::ResizeToContents);
    return t;
}

void addRow(QTableWidget *t, const QStringList &cells, bool bad = false)
{
    const int r = t->rowCount();
    t->insertRow(r);
    for (int c = 0; c < cells.size(); ++c) {
        auto *item = new QTableWidgetItem(cells[c]);
        item->setToolTip(cells[c]);
        if (c > 0 && c < cells.size() - 1)
            item->setTextAlignment(Qt::AlignCenter);
        if (bad)
            item->setForeground(Qt::darkRed);
        t->setItem(r, c, item);
    }
}

// The names of entries in a note of the comparison are shortened to this many characters (a
// purpose may be 200 long); the note's hint shows them whole.
constexpr int kNoteNameLimit = 60;

QString shownName(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

} // namespace

QString checkVerdict(const QString &archivePath, const BackupCheck &check)
{
    if (!check.ok)
        return u"Копия \"%1\" не годится для восстановления:\n%2"_s.arg(shownName(archivePath), check.error);
    return u"Копия \"%1\" исправна: %2. Из нее можно восстановить базу данных."_s.arg(shownName(archivePath),
                                                                                      checkedTablesText(check.tables));
}

TF_checkcopy::TF_checkcopy(const QString &archivePath, const BackupCheck &check, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(u"TF_checkcopy"_s);
    setWindowTitle(u"Проверка резервной копии"_s);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    resize(800, 520);
    Lab_result = new QLabel(checkVerdict(archivePath, check), this);
    Lab_result->setObjectName(u"Lab_result"_s);
    Lab_result->setWordWrap(true);
    Lab_result->setTextInteractionFlags(Qt::TextSelectableByMouse);
    LV_tables = table(u"LV_tables"_s, {u"Таблица"_s, u"Содержимое"_s}, this);
    LV_tables->setAccessibleName(u"Таблицы в копии"_s);
    for (const TableSummary &s : check.tables)
        addRow(LV_tables, {s.name, summaryText(s)}, !s.problem.isEmpty());
    LV_tables->setVisible(check.ok);
    Btn_close = new QPushButton(u"Закрыть"_s, this);
    Btn_close->setObjectName(u"Btn_close"_s);
    Btn_close->setDefault(true);
    connect(Btn_close, &QPushButton::clicked, this, &QDialog::accept);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Lab_result);
    layout->addWidget(LV_tables, 1);
    if (!check.skipped.isEmpty()) {
        auto *other =
            new QLabel(u"Другие файлы в копии (не восстанавливаются): %1"_s.arg(check.skipped.join(u", "_s)), this);
        other->setObjectName(u"Lab_skipped"_s);
        other->setWordWrap(true);
        layout->addWidget(other);
    }
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(Btn_close);
    layout->addLayout(buttons);
}

TF_compare::TF_compare(const QString &archivePath, const BaseComparison &c, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(u"TF_compare"_s);
    setWindowTitle(u"Сравнение копии с текущей базой"_s);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    resize(900, 560);
    auto *head = new QLabel(
        u"Так изменится база данных, если восстановить ее из копии \"%1\":"_s.arg(shownName(archivePath)), this);
    head->setWordWrap(true);
    LV_compare = table(u"LV_compare"_s,
                       {u"Таблица"_s, u"Записей сейчас"_s, u"После восстановления"_s, u"Что изменится"_s}, this);
    LV_compare->setAccessibleName(u"Таблицы сейчас и после восстановления"_s);
    auto count = [](int n) { return n < 0 ? u"нет"_s : QString::number(n); };
    for (const TableChange &t : c.tables) {
        QString note;
        if (!t.replaced)
            note = u"нет в копии: останется как есть"_s;
        else if (t.byEntry)
            note = entryChangeText(t, kNoteNameLimit);
        else if (t.rowsAfter < t.rowsNow)
            note = u"записей станет меньше на %1"_s.arg(t.rowsNow - std::max(t.rowsAfter, 0));
        addRow(LV_compare, {t.name, count(t.rowsNow), t.replaced ? count(t.rowsAfter) : count(t.rowsNow), note},
               t.replaced && (t.rowsAfter < t.rowsNow || t.removed > 0));
        // The hint holds the names whole.
        if (t.replaced && t.byEntry)
            LV_compare->item(LV_compare->rowCount() - 1, 3)->setToolTip(entryChangeText(t));
    }
    Lab_trips = new QLabel(
        u"Командировок сейчас %1, после восстановления %2: добавится %3, исчезнет %4, изменится %5."_s.arg(c.tripsNow)
            .arg(c.tripsAfter)
            .arg(c.tripsAdded)
            .arg(c.tripsRemoved)
            .arg(c.tripsChanged),
        this);
    Lab_trips->setObjectName(u"Lab_trips"_s);
    Lab_trips->setWordWrap(true);
    Lab_advances = new QLabel(advancesWithoutTripText(c), this);
    Lab_advances->setObjectName(u"Lab_advances"_s);
    Lab_advances->setWordWrap(true);
    Lab_advances->setStyleSheet(u"color: darkred"_s);
    Lab_advances->setVisible(!Lab_advances->text().isEmpty());
    Btn_go = new QPushButton(u"Продолжить"_s, this);
    Btn_go->setObjectName(u"Btn_go"_s);
    Btn_cancel = new QPushButton(u"Отмена"_s, this);
    Btn_cancel->setObjectName(u"Btn_cancel"_s);
    Btn_cancel->setDefault(true);
    connect(Btn_go, &QPushButton::clicked, this, &QDialog::accept);
    connect(Btn_cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(head);
    layout->addWidget(LV_compare, 1);
    layout->addWidget(Lab_trips);
    layout->addWidget(Lab_advances);
    for (const QString &p : c.problems) {
        auto *l = new QLabel(p, this);
        l->setWordWrap(true);
        layout->addWidget(l);
    }
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(Btn_go);
    buttons->addWidget(Btn_cancel);
    layout->addLayout(buttons);
}

} // namespace trv
