// Shows one reference dialog filled with the longest realistic values, to look at it.
//   refbook_gallery fio|kor3|kor4|kor6|kor7|kor8|tema [OUT.png | --popup]
// With OUT.png the dialog is drawn into the file and the program ends; without, it stays on the
// screen (for a screenshot with its window frame); --popup opens the list's drop-down.
#include "platform/widgets/message_box.h"
#include "refbooks/employees_dialog.h"
#include "refbooks/list_dialog.h"
#include "refbooks/ref_ops.h"
#include "refbooks/topics_dialog.h"

#include <QApplication>
#include <QComboBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>

#include <cstdio>
#include <memory>

using namespace Qt::StringLiterals;
using namespace trv;

namespace {

void add(MemTable &t, const QStringList &fields, const QStringList &values)
{
    t.append();
    for (int i = 0; i < fields.size(); ++i)
        t.setString(fields[i], values[i]);
    t.post();
}

void fillSamples(Tables &tables)
{
    for (int i = 0; i < kTableCount; ++i) {
        MemTable &t = tables.table(TableId(i));
        Tables::defineTable(TableId(i), t);
        t.createTable();
        t.setIndexName(u"first"_s);
    }
    const QString prof = u"Ведущий инженер-конструктор отдела главного конструктора по спецтехнике"_s.left(70);
    const QString otdel = u"Управление материально-технического снабжения, склад № 12"_s.left(50);
    for (const QString &p : {prof, u"Инженер"_s, u"Слесарь-ремонтник 5 разряда"_s, u"Бухгалтер"_s})
        add(tables.kbm_prof, {u"dolgn"_s}, {p});
    for (const QString &o : {otdel, u"ОГТ"_s, u"Цех № 3"_s})
        add(tables.kbm_otdel, {u"otdel"_s}, {o});
    const QStringList sotr = {u"fiokr"_s, u"fio"_s, u"tabn"_s, u"dolgn"_s, u"otdel"_s};
    add(tables.kbm_sotr, sotr,
        {u"Засядько-Белозерцев В.Ю. мл."_s, u"Константинопольская-Преображенская Александра Вячеславовна"_s,
         u"123456789"_s, prof, otdel});
    for (int i = 0; i < 25; ++i)
        add(tables.kbm_sotr, sotr,
            {u"Сотрудник%1 С.С."_s.arg(i, 2, 10, QChar(u'0')), u"Сотрудник Семен Семенович"_s, QString::number(i),
             u"Инженер"_s, u"ОГТ"_s});
    const QString punkt =
        u"Российская Федерация, Ханты-Мансийский автономный округ — Югра, г. Нижневартовск, ул. Индустриальная, 120"_s;
    for (const QString &p : {punkt.left(100), u"Москва"_s, u"Казань"_s, u"Тверь"_s})
        add(tables.kbm_punkt, {u"naim"_s}, {p});
    const QString org =
        u"Федеральное государственное унитарное предприятие «Научно-производственное объединение «Техномаш»"_s;
    for (const QString &o : {org.left(100), u"АО \"Звезда\""_s})
        add(tables.kbm_org, {u"naim"_s}, {o});
    const QString cel =
        u"Участие в совещании по вопросам внедрения автоматизированной системы управления технологическими "_s
        u"процессами на предприятиях отрасли и согласование технического задания на разработку программ"_s;
    for (const QString &c : {cel.left(200), u"Наладка оборудования"_s})
        add(tables.kbm_cel, {u"naim"_s}, {c});
    add(tables.kbm_tema, {u"kod"_s, u"naim"_s}, {u"2024-ОК-15"_s, u"Модернизация станочного парка цеха № 12"_s});
    add(tables.kbm_tema, {u"kod"_s, u"naim"_s}, {u"12"_s, u"Ремонт"_s});
    add(tables.kbm_tema, {u"kod"_s, u"naim"_s}, {QString(), u"Общехозяйственные расходы"_s});
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: refbook_gallery fio|kor3|kor4|kor6|kor7|kor8|tema [OUT.png]\n");
        return 2;
    }
    QTemporaryDir dir;
    Tables tables(dir.path());
    fillSamples(tables);
    WidgetMessages messages;
    Tsotr cur_sotr;
    const QString which = args[1];
    std::unique_ptr<QDialog> dlg;
    if (which == u"fio"_s) {
        dlg = std::make_unique<TF_fio>(tables, messages, cur_sotr);
    } else if (which == u"tema"_s) {
        dlg = std::make_unique<TF_tema>(tables, messages);
    } else if (which.startsWith(u"kor"_s) && refListKind(RefKind(which.mid(3).toInt()))) {
        dlg = std::make_unique<TF_kor>(tables, messages, *refListKind(RefKind(which.mid(3).toInt())));
    } else {
        std::fprintf(stderr, "unknown dialog\n");
        return 2;
    }
    dlg->show();
    // The first entry of each list shown, as a user who has just picked it sees it.
    if (auto *lv = dlg->findChild<QTreeWidget *>(u"LV"_s)) {
        lv->setCurrentItem(lv->topLevelItem(0));
        lv->topLevelItem(0)->setSelected(true);
    } else if (auto *cb = dlg->findChild<QComboBox *>(u"CB"_s)) {
        int longest = 0;
        for (int i = 1; i < cb->count(); ++i)
            if (cb->itemText(i).size() > cb->itemText(longest).size())
                longest = i;
        cb->setCurrentIndex(longest);
        if (args.contains(u"--popup"_s))
            QTimer::singleShot(300, cb, [cb] { cb->showPopup(); });
    }
    if (args.size() > 2 && args[2].endsWith(u".png"_s)) {
        QTimer::singleShot(100, [&] {
            dlg->grab().save(args[2]);
            app.quit();
        });
    }
    return app.exec();
}
