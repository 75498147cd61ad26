#include "exchange/import_dialog.h"

#include "platform/messages.h"
#include "refbooks/ref_ops.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace trv {

namespace {

std::function<QString()> &openChooser()
{
    static std::function<QString()> chooser;
    return chooser;
}

QTableWidget *makeTable(const QString &name, QWidget *parent)
{
    auto *t = new QTableWidget(parent);
    t->setObjectName(name);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->verticalHeader()->hide();
    t->setWordWrap(false);
    t->horizontalHeader()->setStretchLastSection(true);
    return t;
}

QString separatorName(QChar c)
{
    if (c == u'\t')
        return u"табуляция"_s;
    return u"«"_s + c + u'»';
}

} // namespace

void TF_import::setOpenPathForTests(std::function<QString()> chooser)
{
    openChooser() = std::move(chooser);
}

TF_import::TF_import(Tables &tables, Messages &messages, QWidget *parent)
    : QDialog(parent)
    , tables_(tables)
    , messages_(messages)
{
    setObjectName(u"TF_import"_s);
    setWindowTitle(u"Импорт справочника"_s);
    setProperty("helpContext", 41);
    resize(900, 560);

    CB_kind_ = new QComboBox(this);
    CB_kind_->setObjectName(u"CB_kind"_s);
    for (RefKind k : importKinds())
        CB_kind_->addItem(importKindName(k), int(k));
    Edit_file_ = new QLineEdit(this);
    Edit_file_->setAccessibleName(u"Файл CSV"_s);
    Edit_file_->setObjectName(u"Edit_file"_s);
    Edit_file_->setReadOnly(true);
    auto *browseButton = new QPushButton(u"Выбрать файл..."_s, this);
    browseButton->setObjectName(u"Btn_browse"_s);
    connect(browseButton, &QPushButton::clicked, this, &TF_import::browse);
    auto *fileRow = new QHBoxLayout;
    fileRow->addWidget(Edit_file_, 1);
    fileRow->addWidget(browseButton);
    auto *form = new QFormLayout;
    form->addRow(u"Справочник:"_s, CB_kind_);
    form->addRow(u"Файл CSV:"_s, fileRow);

    Lab_info_ = new QLabel(this);
    Lab_info_->setObjectName(u"Lab_info"_s);
    Lab_info_->setWordWrap(true);
    tabs_ = new QTabWidget(this);
    tabs_->setAccessibleName(u"Что сделает загрузка"_s);
    tabs_->setObjectName(u"tabs"_s);
    LV_add_ = makeTable(u"LV_add"_s, this);
    LV_change_ = makeTable(u"LV_change"_s, this);
    LV_skip_ = makeTable(u"LV_skip"_s, this);
    LV_add_->setAccessibleName(u"Строки, которые будут добавлены"_s);
    LV_change_->setAccessibleName(u"Строки, которые будут изменены"_s);
    LV_skip_->setAccessibleName(u"Пропущенные строки"_s);
    tabs_->addTab(LV_add_, QString());
    tabs_->addTab(LV_change_, QString());
    tabs_->addTab(LV_skip_, QString());

    Btn_load_ = new QPushButton(u"Загрузить"_s, this);
    Btn_load_->setObjectName(u"Btn_load"_s);
    Btn_load_->setEnabled(false);
    connect(Btn_load_, &QPushButton::clicked, this, &TF_import::load);
    auto *cancel = new QPushButton(u"Отмена"_s, this);
    cancel->setObjectName(u"Btn_cancel"_s);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Btn_load_);
    buttons->addWidget(cancel);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(Lab_info_);
    layout->addWidget(tabs_, 1);
    layout->addLayout(buttons);
    connect(CB_kind_, &QComboBox::currentIndexChanged, this, [this] { replan(); });
    replan();
}

RefKind TF_import::kind() const
{
    return RefKind(CB_kind_->currentData().toInt());
}

void TF_import::setKind(RefKind ref_kind)
{
    const int i = CB_kind_->findData(int(ref_kind));
    if (i >= 0)
        CB_kind_->setCurrentIndex(i);
}

void TF_import::setFile(const QString &path)
{
    Edit_file_->setText(QDir::toNativeSeparators(path));
    replan();
}

void TF_import::browse()
{
    const QString path = openChooser() ? openChooser()()
                                       : QFileDialog::getOpenFileName(this, u"Файл справочника"_s, QString(),
                                                                      u"Файлы CSV (*.csv *.txt);;Все файлы (*)"_s);
    if (!path.isEmpty())
        setFile(path);
}

namespace {

// Line breaks inside fields, which a one-line field cannot keep, were made spaces: where.
QString joinedNote(const ImportPlan &p)
{
    if (p.joinedLines.isEmpty())
        return QString();
    QStringList lines;
    for (qsizetype i = 0; i < p.joinedLines.size() && i < 10; ++i)
        lines.append(QString::number(p.joinedLines[i]));
    if (p.joinedLines.size() > 10)
        lines.append(u"и еще %1"_s.arg(p.joinedLines.size() - 10));
    return u"\nПереводы строк внутри полей заменены пробелами (строки %1)."_s.arg(lines.join(u", "_s));
}

} // namespace

void TF_import::fillTable(QTableWidget *t, const QList<ImportRow> &rows, int extra)
{
    const ImportPlan &p = *plan_;
    QStringList titles{u"Строка"_s};
    const bool withList = p.ref_kind == RefKind::Sotr && t == LV_add_;
    if (withList)
        titles.append(u"Справочник"_s);
    if (extra == 2)
        titles.append(u"Причина"_s); // first, where it is seen without scrolling
    titles += p.columns;
    if (extra == 1)
        titles.append(u"Было"_s);
    t->clear();
    t->setColumnCount(int(titles.size()));
    t->setHorizontalHeaderLabels(titles);
    t->setRowCount(int(rows.size()));
    for (int r = 0; r < rows.size(); ++r) {
        const ImportRow &row = rows[r];
        int c = 0;
        auto put = [&](const QString &s) {
            auto *item = new QTableWidgetItem(s);
            item->setToolTip(s);
            t->setItem(r, c++, item);
        };
        put(QString::number(row.line));
        if (withList)
            put(importKindName(row.refKind != RefKind{} ? row.refKind : p.ref_kind));
        if (extra == 2)
            put(row.reason);
        // A position or department the file brings in stands in its own column of the employee.
        const int at = row.refKind == RefKind::Prof ? 3 : row.refKind == RefKind::Otdel ? 4 : 0;
        for (int v = 0; v < p.columns.size(); ++v)
            put(row.refKind != RefKind{} ? (v == at ? row.values.value(0) : QString()) : row.values.value(v));
        if (extra == 1)
            put(row.before);
    }
    t->resizeColumnsToContents();
    for (int col = 0; col < t->columnCount(); ++col)
        t->setColumnWidth(col, std::min(t->columnWidth(col), extra == 2 && col == 1 ? 520 : 320)); // the rest in hints
}

void TF_import::replan()
{
    plan_.reset();
    const QString path = QDir::fromNativeSeparators(Edit_file_->text());
    tabs_->setTabText(0, u"Будут добавлены"_s);
    tabs_->setTabText(1, u"Будут изменены"_s);
    tabs_->setTabText(2, u"Пропущены"_s);
    for (QTableWidget *t : {LV_add_, LV_change_, LV_skip_}) {
        t->clear();
        t->setRowCount(0);
        t->setColumnCount(0);
    }
    Btn_load_->setEnabled(false);
    if (path.isEmpty()) {
        Lab_info_->setText(u"Выберите справочник и файл CSV. До нажатия кнопки «Загрузить» справочник не меняется."_s);
        return;
    }
    QString why;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    plan_ = planImportFile(tables_, kind(), path, &why);
    QApplication::restoreOverrideCursor();
    if (!plan_) {
        Lab_info_->setText(why);
        messages_.error(why);
        return;
    }
    const ImportPlan &p = *plan_;
    Lab_info_->setText(
        u"Кодировка: %1; разделитель: %2; %3. Добавляется: %4, изменяется: %5, пропускается: %6."_s
            .arg(p.encoding, separatorName(p.separator),
                 p.header ? u"первая строка — заголовок"_s : u"без строки заголовка"_s)
            .arg(p.adds.size())
            .arg(p.changes.size())
            .arg(p.skips.size()) +
        (p.builtShortNames
             ? u" В файле нет столбца «Фамилия, И.О.»: краткие имена составлены из полного ФИО — проверьте их на вкладках ниже."_s
             : QString()) +
        joinedNote(p));
    fillTable(LV_add_, p.adds, 0);
    fillTable(LV_change_, p.changes, 1);
    fillTable(LV_skip_, p.skips, 2);
    tabs_->setTabText(0, u"Будут добавлены (%1)"_s.arg(p.adds.size()));
    tabs_->setTabText(1, u"Будут изменены (%1)"_s.arg(p.changes.size()));
    tabs_->setTabText(2, u"Пропущены (%1)"_s.arg(p.skips.size()));
    Btn_load_->setEnabled(p.hasWork());
}

void TF_import::load()
{
    if (!plan_ || !plan_->hasWork())
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    written_ = applyImport(tables_, messages_, *plan_);
    QApplication::restoreOverrideCursor();
    accept();
}

QList<RefKind> TF_import::changedKinds() const
{
    QList<RefKind> kinds;
    if (!plan_ || written_ == 0)
        return kinds;
    kinds.append(plan_->ref_kind);
    for (const ImportRow &r : plan_->adds)
        if (r.refKind != RefKind{} && !kinds.contains(r.refKind))
            kinds.append(r.refKind);
    return kinds;
}

} // namespace trv
