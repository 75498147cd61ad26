#include "app/commands.h"

#include "app/error_guard.h"

#include <QAction>
#include <QIcon>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>

using namespace Qt::StringLiterals;

namespace trv {

const QList<CommandText> &commandTexts()
{
    static const QList<CommandText> texts = {
        {Cmd::kor,
         u"N_korClick"_s,
         u"Корректировать"_s,
         u"Коректировать"_s,
         u"Корректировка выделенной командировки"_s,
         {},
         u"kor"_s},
        {Cmd::del, u"N_delClick"_s, u"Удалить"_s, u"Удалить"_s, u"Удаление выделенной командировки"_s, {}, u"del"_s},
        // The toolbar's "select all" button runs this command.
        {Cmd::selectall,
         u"N_selectallClick"_s,
         u"Выбрать все командировки"_s,
         u"Выбрать все командировки"_s,
         u"Выделение всех командировок"_s,
         {},
         u"selectall"_s},
        {Cmd::showk,
         u"N_showkClick"_s,
         u"Просмотр командировки..."_s,
         u"Просмотр командировки..."_s,
         u"Просмотр выделенной командировки"_s,
         {},
         u"showk"_s},
        {Cmd::showp,
         u"N_showpClick"_s,
         u"Просмотр приказа..."_s,
         u"Просмотр приказа..."_s,
         u"Просмотр приказа для \nвыделенной командировки"_s,
         {},
         u"showp"_s},
        {Cmd::showsz,
         u"N_showszClick"_s,
         u"Сформировать служебное задание"_s,
         u"Сформировать служебное задание"_s,
         u"Сформировать служебное задание\nна базе сформированной командировки"_s,
         {},
         u"showsz"_s},
        {Cmd::avans,
         u"N21Click"_s,
         u"Сформировать авансовый отчет..."_s,
         u"Сформировать авансовый отчет"_s,
         u"Формирование авансового отчета"_s,
         {},
         u"avans"_s},
        {Cmd::print, u"N_printClick"_s, u"Печать "_s, u"Печать"_s,
         u"Печать командировок и приказов \nдля выделенных позиций"_s, QKeySequence(Qt::CTRL | Qt::Key_P), u"print"_s},
        {Cmd::gur,
         u"N_gurClick"_s,
         u"Журнал учета командировок..."_s,
         QString(),
         u"Журнал учета командировок"_s,
         {},
         u"gur"_s},
        {Cmd::sum,
         u"N_sumClick"_s,
         u"Расходы по командировке..."_s,
         u"Расходы по командировке..."_s,
         u"Внесение отчетной суммы по командировке"_s,
         {},
         u"sum"_s},
        {Cmd::exit, u"N_exitClick"_s, u"Выход"_s, QString(), QString(), QKeySequence(Qt::ALT | Qt::Key_X), u"exit"_s},
        {Cmd::svod,
         u"N_svodClick"_s,
         u"Сводные данные..."_s,
         QString(),
         u"Сводный отчет о затратах \nпо командировкам"_s,
         {},
         u"svod"_s},
        {Cmd::kwithout,
         u"N_kwithoutClick"_s,
         u"Командировки без отчета..."_s,
         QString(),
         u"Список командировок, по которым\nне внесены отчетные данные"_s,
         {},
         u"kwithout"_s},
        {Cmd::sotr, u"N_sotrClick"_s, u"Сотрудники..."_s, QString(), u"Справочник сотрудников"_s, {}, u"sotr"_s},
        {Cmd::prof,
         u"N_profClick"_s,
         u"Профессии (должности)..."_s,
         QString(),
         u"Справочник должностей (профессий)"_s,
         {},
         u"prof"_s},
        {Cmd::otdel,
         u"N_otdelClick"_s,
         u"Структурные подразделения..."_s,
         QString(),
         u"Справочник подразделений \nпредприятия (организации)"_s,
         {},
         u"otdel"_s},
        {Cmd::punkt,
         u"N_punktClick"_s,
         u"Пункты назначения..."_s,
         QString(),
         u"Справочник пунктов назначения \n(страна, город)"_s,
         {},
         u"punkt"_s},
        {Cmd::org,
         u"N_orgClick"_s,
         u"Предприятия и организации..."_s,
         QString(),
         u"Справочник предприятий и организаций,\nв которые командируются сотрудники"_s,
         {},
         u"org"_s},
        {Cmd::cel,
         u"N_celClick"_s,
         u"Цели командирования..."_s,
         QString(),
         u"Справочник целей\nкомандирования"_s,
         {},
         u"cel"_s},
        {Cmd::tema,
         u"N_temaClick"_s,
         u"Учетные темы..."_s,
         QString(),
         u"Справочник тем, на которые \nотносятся расходы по командированию"_s,
         {},
         u"tema"_s},
        {Cmd::bkom,
         u"N_bkomClick"_s,
         u"Командировочное удостоверение (форма № 10)"_s,
         QString(),
         QString(),
         {},
         QString()},
        {Cmd::bpr, u"N_bprClick"_s, u"Приказ на командирование (форма № 9)"_s, QString(), QString(), {}, QString()},
        {Cmd::bpra, u"N_bpraClick"_s, u"Приказ на командирование (форма №  9а)"_s, QString(), QString(), {}, QString()},
        {Cmd::bsz, u"N_bszClick"_s, u"Служебное задание (форма № Т-10а)"_s, QString(), QString(), {}, QString()},
        {Cmd::bao, u"N_baoClick"_s, u"Авансовый отчет (форма № АО-1)"_s, QString(), QString(), {}, QString()},
        {Cmd::param,
         u"N_paramClick"_s,
         u"Настройка параметров..."_s,
         QString(),
         u"Настройка параметров \nпрограммы"_s,
         {},
         u"param"_s},
        {Cmd::copy,
         u"N_copyClick"_s,
         u"Резервное копирование базы данных..."_s,
         QString(),
         u"Резервное копирование\nбазы данных"_s,
         {},
         u"copy"_s},
        {Cmd::backup,
         u"N_backupClick"_s,
         u"Восстановление базы данных..."_s,
         QString(),
         u"Восстановление базы данных\nиз архива"_s,
         {},
         u"backup"_s},
        {Cmd::help, u"N50Click"_s, u"Вызов справки..."_s, QString(), u"Вызов справки"_s, {}, u"help"_s},
        {Cmd::about, u"N_aboutClick"_s, u"О программе..."_s, QString(), QString(), {}, u"about"_s},
        {Cmd::find, u"N_findClick"_s, u"Найти командировки..."_s, QString(),
         u"Поиск командировок\nпо сотруднику, месту, периоду"_s, QKeySequence(Qt::CTRL | Qt::Key_F), u"find"_s},
        {Cmd::exportList,
         u"N_exportClick"_s,
         u"Сохранить список в Excel..."_s,
         u"Сохранить в Excel..."_s,
         QString(),
         {},
         QString()},
        {Cmd::importRef, u"N_importClick"_s, u"Импорт справочника..."_s, QString(), QString(), {}, u"import"_s},
        {Cmd::moveToServer,
         u"N_toserverClick"_s,
         u"Перенести базу на сервер..."_s,
         QString(),
         QString(),
         {},
         QString()},
        {Cmd::exportToFolder,
         u"N_tofolderClick"_s,
         u"Выгрузить базу в папку..."_s,
         QString(),
         QString(),
         {},
         QString()},
        {Cmd::nomer, u"N_nomerClick"_s, u"Проверка нумерации..."_s, QString(), QString(), {}, QString()},
        {Cmd::checkcopy, u"N_checkcopyClick"_s, u"Проверить резервную копию..."_s, QString(), QString(), {}, QString()},
        {Cmd::raschet, u"N_raschetClick"_s, u"Расчет аванса..."_s, u"Расчет аванса..."_s, QString(), {}, QString()},
        {Cmd::vydacha, u"N_vydachaClick"_s, u"Выдача аванса..."_s, u"Выдача аванса..."_s, QString(), {}, QString()},
        {Cmd::norm, u"N_normClick"_s, u"Нормы командировочных расходов..."_s, QString(), QString(), {}, QString()},
        {Cmd::kalend, u"N_kalendClick"_s, u"Производственный календарь..."_s, QString(), QString(), {}, QString()},
        {Cmd::podotch, u"N_podotchClick"_s, u"Расчеты с подотчетными лицами..."_s, QString(), QString(), {}, QString()},
    };
    return texts;
}

const CommandText &commandText(Cmd id)
{
    return commandTexts().at(static_cast<int>(id));
}

namespace {

Slot c(Cmd id)
{
    return Slot{false, id};
}
const Slot sep{true, Cmd::kor};

} // namespace

const QList<MenuLayout> &mainMenuLayout()
{
    static const QList<MenuLayout> menus = {
        {u"Командировки"_s,
         u"N_kom"_s,
         {c(Cmd::kor),
          c(Cmd::del),
          sep,
          c(Cmd::selectall),
          c(Cmd::find),
          c(Cmd::exportList),
          sep,
          c(Cmd::showk),
          c(Cmd::showp),
          sep,
          c(Cmd::showsz),
          sep,
          c(Cmd::avans),
          sep,
          c(Cmd::print),
          sep,
          c(Cmd::gur),
          sep,
          c(Cmd::sum),
          c(Cmd::raschet),
          c(Cmd::vydacha),
          sep,
          c(Cmd::exit)}},
        {u"Отчеты"_s, u"N_otch"_s, {c(Cmd::svod), c(Cmd::kwithout), c(Cmd::podotch), sep, c(Cmd::nomer)}},
        {u"Справочники"_s,
         u"N_sprav"_s,
         {c(Cmd::sotr), c(Cmd::prof), c(Cmd::otdel), c(Cmd::punkt), c(Cmd::org), c(Cmd::cel), c(Cmd::tema),
          c(Cmd::norm), sep, c(Cmd::importRef)}},
        {u"Бланки"_s, u"N_blank"_s, {c(Cmd::bkom), c(Cmd::bpr), c(Cmd::bpra), c(Cmd::bsz), c(Cmd::bao)}},
        {u"Сервис"_s,
         u"N_serv"_s,
         {c(Cmd::param), c(Cmd::kalend), sep, c(Cmd::copy), c(Cmd::checkcopy), c(Cmd::backup), sep,
          c(Cmd::moveToServer), c(Cmd::exportToFolder)}},
        {u"Справка"_s, u"N_spr"_s, {c(Cmd::help), sep, c(Cmd::about)}},
    };
    return menus;
}

const QList<Slot> &popupLayout()
{
    static const QList<Slot> items = {c(Cmd::kor),
                                      c(Cmd::del),
                                      sep,
                                      c(Cmd::selectall),
                                      sep,
                                      c(Cmd::showk),
                                      c(Cmd::showp),
                                      sep,
                                      c(Cmd::showsz),
                                      sep,
                                      c(Cmd::avans),
                                      sep,
                                      c(Cmd::print),
                                      sep,
                                      c(Cmd::sum),
                                      c(Cmd::raschet),
                                      c(Cmd::vydacha),
                                      sep,
                                      c(Cmd::exportList)};
    return items;
}

const QList<Slot> &toolbarLayout()
{
    static const QList<Slot> items = {c(Cmd::kor),
                                      c(Cmd::del),
                                      sep,
                                      c(Cmd::selectall),
                                      c(Cmd::find),
                                      sep,
                                      c(Cmd::showk),
                                      c(Cmd::showp),
                                      c(Cmd::showsz),
                                      c(Cmd::avans),
                                      c(Cmd::print),
                                      sep,
                                      c(Cmd::gur),
                                      sep,
                                      c(Cmd::sum),
                                      sep,
                                      c(Cmd::svod),
                                      c(Cmd::kwithout),
                                      sep,
                                      c(Cmd::sotr),
                                      c(Cmd::prof),
                                      c(Cmd::otdel),
                                      c(Cmd::punkt),
                                      c(Cmd::org),
                                      c(Cmd::cel),
                                      c(Cmd::tema),
                                      sep,
                                      c(Cmd::param),
                                      c(Cmd::copy),
                                      c(Cmd::backup),
                                      sep,
                                      c(Cmd::help)};
    return items;
}

CommandSet::CommandSet(QObject *parent)
    : QObject(parent)
{
    for (const CommandText &t : commandTexts()) {
        const int key = static_cast<int>(t.id);
        auto *a = new QAction(t.menuCaption, this);
        QString name = t.handler;
        name.chop(5); // "N_korClick" -> "N_kor", the menu item's name
        a->setObjectName(name);
        if (!t.hint.isEmpty())
            a->setToolTip(t.hint);
        else
            a->setToolTip(QString()); // no hint: Qt would otherwise show the caption
        if (!t.shortcut.isEmpty())
            a->setShortcut(t.shortcut);
        if (!t.icon.isEmpty())
            a->setIcon(QIcon(u":/icons/"_s + t.icon + u".svg"_s));
        a->setEnabled(false);
        connect(a, &QAction::triggered, this, [this, key] {
            if (auto h = handlers_.value(key)) {
                if (guard_)
                    guard_->run(h);
                else
                    h();
            }
        });
        actions_.insert(key, a);
        QAction *p = a;
        if (!t.popupCaption.isEmpty() && t.popupCaption != t.menuCaption) {
            p = new QAction(t.popupCaption, this);
            p->setObjectName(name + u"_popup"_s);
            p->setEnabled(false);
            connect(p, &QAction::triggered, a, &QAction::trigger);
            connect(a, &QAction::enabledChanged, p, &QAction::setEnabled);
        }
        popupActions_.insert(key, p);
    }
}

QAction *CommandSet::action(Cmd id) const
{
    return actions_.value(static_cast<int>(id));
}

QAction *CommandSet::popupAction(Cmd id) const
{
    return popupActions_.value(static_cast<int>(id));
}

void CommandSet::bind(Cmd id, std::function<void()> handler)
{
    handlers_.insert(static_cast<int>(id), std::move(handler));
}

void CommandSet::setAvailable(Cmd id, bool enabled)
{
    wanted_.insert(int(id), enabled);
    action(id)->setEnabled(enabled && !withheld_.contains(int(id)));
}

void CommandSet::withhold(const QList<Cmd> &ids)
{
    withheld_.clear();
    for (Cmd id : ids)
        withheld_.insert(int(id));
    for (const CommandText &t : commandTexts())
        action(t.id)->setEnabled(wanted_.value(int(t.id)) && !withheld_.contains(int(t.id)));
}

QList<Cmd> withheldCommands(const ServerRights &rights)
{
    QList<Cmd> out;
    if (!rights.kadry())
        out << Cmd::kor << Cmd::del << Cmd::copy << Cmd::sotr << Cmd::prof << Cmd::otdel << Cmd::punkt << Cmd::org
            << Cmd::cel << Cmd::tema << Cmd::importRef;
    if (!rights.buh())
        out << Cmd::sum << Cmd::avans << Cmd::raschet << Cmd::vydacha << Cmd::norm << Cmd::kalend;
    return out;
}

bool CommandSet::isAvailable(Cmd id) const
{
    return action(id)->isEnabled();
}

void CommandSet::fillMenuBar(QMenuBar *bar) const
{
    for (const MenuLayout &m : mainMenuLayout()) {
        QMenu *menu = bar->addMenu(m.title);
        menu->setObjectName(m.objectName);
        for (const Slot &s : m.items) {
            if (s.separator)
                menu->addSeparator();
            else
                menu->addAction(action(s.id));
        }
    }
}

void CommandSet::fillPopup(QMenu *popup) const
{
    for (const Slot &s : popupLayout()) {
        if (s.separator)
            popup->addSeparator();
        else
            popup->addAction(popupAction(s.id));
    }
}

void CommandSet::fillToolBar(QToolBar *bar) const
{
    for (const Slot &s : toolbarLayout()) {
        if (s.separator)
            bar->addSeparator();
        else
            bar->addAction(action(s.id));
    }
}

} // namespace trv
