// Writes the nine table files of a synthetic base for the benchmarks:
//   trv_gen_base OUTDIR [--trips N] [--days D] [--seed S]
// Default 100,000 trips over two years (about 140 a day), 5,000 employees, 1,000
// destinations, 1,000 organisations, 200 purposes, 100 topics (a tenth without a code),
// 150 professions, 60 departments, 16 expense items. The same seed gives the same files.
#include "platform/daycount.h"
#include "platform/memtable.h"
#include "store/tables.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLocale>
#include <QRandomGenerator>
#include <QSet>
#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <cstring>

using namespace Qt::StringLiterals;
using trv::MemTable;
using trv::TableId;

namespace {

struct Person
{
    QString fiokr, fio, tabn, dolgn, otdel;
};

class Generator
{
public:
    explicit Generator(quint32 seed)
        : rng_(seed)
    {
    }

    int pick(int n) { return int(rng_.bounded(n)); }
    template<class L> const auto &any(const L &list) { return list[pick(int(list.size()))]; }
    bool chance(int percent) { return pick(100) < percent; }

    QStringList destinations(int n)
    {
        const QStringList regions = {
            u"Кировская обл."_s,
            u"Московская обл."_s,
            u"Ростовская обл."_s,
            u"Самарская обл."_s,
            u"Свердловская обл."_s,
            u"Нижегородская обл."_s,
            u"Челябинская обл."_s,
            u"Пермский край"_s,
            u"Краснодарский край"_s,
            u"Республика Татарстан"_s,
            u"Республика Башкортостан"_s,
            u"Тульская обл."_s,
            u"Ярославская обл."_s,
            u"Новосибирская обл."_s,
            u"Омская обл."_s,
            u"Воронежская обл."_s,
            u"Ленинградская обл."_s,
            u"Волгоградская обл."_s,
            u"Саратовская обл."_s,
            u"Иркутская обл."_s,
            u"Хабаровский край"_s,
            u"Приморский край"_s,
            u"Удмуртская Республика"_s,
            u"Чувашская Республика"_s,
            u"Белгородская обл."_s,
            u"Курская обл."_s,
            u"Тверская обл."_s,
            u"Калужская обл."_s,
            u"Владимирская обл."_s,
            u"Ульяновская обл."_s,
        };
        const QStringList towns = {
            u"г. Шахты"_s,
            u"г. Киров"_s,
            u"г. Слободской"_s,
            u"г. Котельнич"_s,
            u"г. Вятские Поляны"_s,
            u"г. Подольск"_s,
            u"г. Коломна"_s,
            u"г. Серпухов"_s,
            u"г. Дубна"_s,
            u"г. Таганрог"_s,
            u"г. Новочеркасск"_s,
            u"г. Сызрань"_s,
            u"г. Тольятти"_s,
            u"г. Нижний Тагил"_s,
            u"г. Каменск-Уральский"_s,
            u"г. Дзержинск"_s,
            u"г. Арзамас"_s,
            u"г. Магнитогорск"_s,
            u"г. Златоуст"_s,
            u"г. Березники"_s,
            u"г. Соликамск"_s,
            u"г. Новороссийск"_s,
            u"г. Армавир"_s,
            u"г. Набережные Челны"_s,
            u"г. Нижнекамск"_s,
            u"г. Стерлитамак"_s,
            u"г. Салават"_s,
            u"г. Новомосковск"_s,
            u"г. Рыбинск"_s,
            u"г. Бердск"_s,
            u"г. Искитим"_s,
            u"г. Тара"_s,
            u"г. Россошь"_s,
            u"г. Гатчина"_s,
            u"г. Выборг"_s,
            u"г. Волжский"_s,
            u"г. Энгельс"_s,
            u"г. Балаково"_s,
            u"г. Ангарск"_s,
            u"г. Братск"_s,
            u"г. Комсомольск-на-Амуре"_s,
            u"г. Находка"_s,
            u"г. Сарапул"_s,
            u"г. Воткинск"_s,
            u"г. Новочебоксарск"_s,
            u"г. Старый Оскол"_s,
            u"г. Железногорск"_s,
            u"г. Ржев"_s,
            u"г. Обнинск"_s,
            u"г. Муром"_s,
            u"г. Димитровград"_s,
            u"пос. Первомайский"_s,
            u"с. Красное"_s,
            u"г. Ковров"_s,
            u"г. Кстово"_s,
            u"г. Миасс"_s,
            u"г. Чайковский"_s,
            u"г. Ейск"_s,
            u"г. Елабуга"_s,
            u"г. Октябрьский"_s,
        };
        return distinct(n, [&]() -> QString { return u"Россия, "_s + any(regions) + u", "_s + any(towns); });
    }

    QStringList organisations(int n)
    {
        const QStringList forms = {u"ПАО"_s, u"АО"_s, u"ООО"_s, u"ФГУП"_s, u"ЗАО"_s, u"НПО"_s, u"ОАО"_s};
        const QStringList first = {u"Прибор"_s, u"Энерго"_s, u"Техно"_s,   u"Сибмаш"_s, u"Уралхим"_s,
                                   u"Стан"_s,   u"Элек"_s,   u"Гидро"_s,   u"Авто"_s,   u"Нефте"_s,
                                   u"Агро"_s,   u"Тепло"_s,  u"Промтех"_s, u"Волго"_s,  u"Радио"_s,
                                   u"Металл"_s, u"Кабель"_s, u"Станко"_s,  u"Газ"_s,    u"Строй"_s};
        const QStringList second = {u"Волга"_s, u"Сервис"_s, u"Комплект"_s,   u"Монтаж"_s, u"Маш"_s,
                                    u"Пром"_s,  u"Урал"_s,   u"Сибирь"_s,     u"Дон"_s,    u"Прибор"_s,
                                    u"Снаб"_s,  u"Проект"_s, u"Автоматика"_s, u"Инвест"_s, u"Север"_s};
        return distinct(n, [&]() -> QString { return any(forms) + u" «"_s + any(first) + u'-' + any(second) + u'»'; });
    }

    QStringList purposes(int n)
    {
        const QStringList verbs = {u"Наладка"_s,
                                   u"Монтаж"_s,
                                   u"Приемка"_s,
                                   u"Ремонт"_s,
                                   u"Испытания"_s,
                                   u"Шеф-монтаж"_s,
                                   u"Согласование"_s,
                                   u"Поставка"_s,
                                   u"Освидетельствование"_s,
                                   u"Техническое обслуживание"_s};
        const QStringList objects = {u"оборудования"_s,
                                     u"технической документации"_s,
                                     u"опытного образца изделия"_s,
                                     u"системы управления"_s,
                                     u"измерительных приборов"_s,
                                     u"насосной станции"_s,
                                     u"котельной установки"_s,
                                     u"линии розлива"_s,
                                     u"электрооборудования подстанции"_s,
                                     u"программного обеспечения"_s};
        const QStringList tails = {u" по договору № 14/2"_s,
                                   u" в соответствии с планом работ на квартал"_s,
                                   u" по заявке заказчика"_s,
                                   u" на объекте заказчика"_s,
                                   u""_s,
                                   u" и участие в совещании"_s,
                                   u" с оформлением акта"_s};
        return distinct(n, [&]() -> QString { return any(verbs) + u' ' + any(objects) + any(tails); });
    }

    QStringList professions(int n)
    {
        const QStringList base = {u"Инженер"_s,
                                  u"Ведущий инженер"_s,
                                  u"Инженер-конструктор"_s,
                                  u"Техник"_s,
                                  u"Мастер"_s,
                                  u"Начальник участка"_s,
                                  u"Электромонтер"_s,
                                  u"Слесарь-наладчик"_s,
                                  u"Экономист"_s,
                                  u"Бухгалтер"_s,
                                  u"Начальник отдела"_s,
                                  u"Заместитель начальника цеха"_s,
                                  u"Инженер-программист"_s,
                                  u"Технолог"_s,
                                  u"Снабженец"_s};
        const QStringList tails = {u""_s,
                                   u" 1 категории"_s,
                                   u" 2 категории"_s,
                                   u" по наладке"_s,
                                   u" по ремонту"_s,
                                   u" по охране труда"_s,
                                   u" по качеству"_s,
                                   u" по сбыту"_s,
                                   u" по снабжению"_s,
                                   u" 6 разряда"_s};
        return distinct(n, [&]() -> QString { return any(base) + any(tails); });
    }

    QStringList departments(int n)
    {
        const QStringList kinds = {u"Цех № %1"_s, u"Участок № %1"_s, u"Отдел № %1"_s, u"Лаборатория № %1"_s};
        QStringList fixed = {u"Отдел главного механика"_s,
                             u"Отдел главного энергетика"_s,
                             u"Бухгалтерия"_s,
                             u"Отдел кадров"_s,
                             u"Отдел снабжения"_s,
                             u"Планово-экономический отдел"_s,
                             u"Конструкторское бюро"_s,
                             u"Отдел технического контроля"_s};
        QStringList extra = distinct(n - int(fixed.size()), [&]() -> QString { return any(kinds).arg(1 + pick(80)); });
        return fixed + extra;
    }

    QList<Person> people(int n, const QStringList &profs, const QStringList &deps)
    {
        const QStringList surnames = {
            u"Абрамов"_s,   u"Борисов"_s,  u"Васильев"_s, u"Григорьев"_s, u"Дмитриев"_s, u"Егоров"_s,   u"Ёлкин"_s,
            u"Жуков"_s,     u"Зайцев"_s,   u"Иванов"_s,   u"Козлов"_s,    u"Лебедев"_s,  u"Морозов"_s,  u"Новиков"_s,
            u"Орлов"_s,     u"Павлов"_s,   u"Романов"_s,  u"Соколов"_s,   u"Тихонов"_s,  u"Ульянов"_s,  u"Федоров"_s,
            u"Харитонов"_s, u"Цветков"_s,  u"Чернов"_s,   u"Шубин"_s,     u"Щукин"_s,    u"Юдин"_s,     u"Яковлев"_s,
            u"Беляев"_s,    u"Воробьев"_s, u"Гусев"_s,    u"Денисов"_s,   u"Ершов"_s,    u"Зуев"_s,     u"Ильин"_s,
            u"Калинин"_s,   u"Лукин"_s,    u"Максимов"_s, u"Никитин"_s,   u"Осипов"_s,   u"Петров"_s,   u"Русаков"_s,
            u"Семенов"_s,   u"Тарасов"_s,  u"Уваров"_s,   u"Фомин"_s,     u"Хохлов"_s,   u"Чистяков"_s, u"Шарапов"_s,
            u"Ёжиков"_s,
        };
        const QStringList male = {u"Александр"_s, u"Борис"_s, u"Виктор"_s,     u"Геннадий"_s, u"Дмитрий"_s,
                                  u"Евгений"_s,   u"Игорь"_s, u"Константин"_s, u"Леонид"_s,   u"Михаил"_s,
                                  u"Николай"_s,   u"Олег"_s,  u"Павел"_s,      u"Роман"_s,    u"Сергей"_s,
                                  u"Тимур"_s,     u"Юрий"_s,  u"Владимир"_s};
        const QStringList female = {u"Анна"_s,  u"Валентина"_s, u"Галина"_s,   u"Дарья"_s,   u"Елена"_s, u"Жанна"_s,
                                    u"Зоя"_s,   u"Ирина"_s,     u"Ксения"_s,   u"Людмила"_s, u"Мария"_s, u"Наталья"_s,
                                    u"Ольга"_s, u"Полина"_s,    u"Светлана"_s, u"Татьяна"_s, u"Юлия"_s};
        const QStringList fathers = {u"Александров"_s, u"Борисов"_s,   u"Викторов"_s,     u"Геннадьев"_s, u"Дмитриев"_s,
                                     u"Евгеньев"_s,    u"Игорев"_s,    u"Константинов"_s, u"Леонидов"_s,  u"Михайлов"_s,
                                     u"Николаев"_s,    u"Олегов"_s,    u"Павлов"_s,       u"Романов"_s,   u"Сергеев"_s,
                                     u"Юрьев"_s,       u"Владимиров"_s};
        QList<Person> out;
        QSet<QString> seen;
        int tabn = 1000;
        while (out.size() < n) {
            const bool woman = chance(45);
            const QString sur = any(surnames) + (woman ? u"а"_s : QString());
            const QString name = woman ? any(female) : any(male);
            const QString father = any(fathers) + (woman ? u"на"_s : u"ич"_s);
            Person p;
            p.fiokr = sur + u' ' + name.left(1) + u'.' + father.left(1) + u'.';
            if (seen.contains(p.fiokr))
                continue;
            seen.insert(p.fiokr);
            p.fio = sur + u' ' + name + u' ' + father;
            tabn += 1 + pick(7);
            p.tabn = QString::number(tabn);
            p.dolgn = any(profs);
            p.otdel = any(deps);
            out.append(p);
        }
        return out;
    }

private:
    template<class F> QStringList distinct(int n, F make)
    {
        QStringList out;
        QSet<QString> seen;
        for (int guard = 0; out.size() < n && guard < n * 1000; ++guard) {
            const QString s = make();
            if (!seen.contains(s)) {
                seen.insert(s);
                out.append(s);
            }
        }
        return out;
    }

    QRandomGenerator rng_;
};

[[noreturn]] void fail(const QString &message)
{
    std::fprintf(stderr, "gen-base: %s\n", message.toLocal8Bit().constData());
    std::exit(1);
}

void post(MemTable &t)
{
    const trv::PostResult r = t.post();
    if (!r)
        fail(r.error);
}

void start(TableId id, MemTable &t)
{
    trv::Tables::defineTable(id, t);
    t.createTable();
    if (!t.setIndexName(u"first"_s))
        fail(u"the table has no index \"first\""_s);
}

void oneField(TableId id, MemTable &t, const QString &field, const QStringList &values)
{
    start(id, t);
    for (const QString &v : values) {
        t.append();
        t.setString(field, v);
        post(t);
    }
}

QString joined(const QStringList &parts, const QString &sep, int width)
{
    return parts.join(sep).left(width);
}

} // namespace

int main(int argc, char **argv)
{
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    QCoreApplication app(argc, argv);
    QString out;
    int trips = 100000;
    int days = 730; // from 1 January 2025; 1,000,000 trips over 7300 days are as many a day as 100,000 over 730
    quint32 seed = 1251;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--trips") == 0 && i + 1 < argc)
            trips = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--days") == 0 && i + 1 < argc)
            days = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--seed") == 0 && i + 1 < argc)
            seed = quint32(std::strtoul(argv[++i], nullptr, 10));
        else if (out.isEmpty() && argv[i][0] != '-')
            out = QString::fromLocal8Bit(argv[i]);
        else {
            out.clear();
            break;
        }
    }
    if (out.isEmpty() || trips < 0 || days < 1) {
        std::fprintf(stderr, "usage: gen-base OUTDIR [--trips N] [--days D] [--seed S]\n");
        return 2;
    }
    if (!QDir().mkpath(out))
        fail(u"cannot create "_s + out);

    QElapsedTimer clock;
    clock.start();
    Generator g(seed);
    trv::Tables tables(out);

    const QStringList punkts = g.destinations(1000);
    const QStringList orgs = g.organisations(1000);
    const QStringList cels = g.purposes(200);
    const QStringList profs = g.professions(150);
    const QStringList deps = g.departments(60);
    const QList<Person> people = g.people(5000, profs, deps);

    oneField(TableId::Punkt, tables.kbm_punkt, u"naim"_s, punkts);
    oneField(TableId::Org, tables.kbm_org, u"naim"_s, orgs);
    oneField(TableId::Cel, tables.kbm_cel, u"naim"_s, cels);
    oneField(TableId::Prof, tables.kbm_prof, u"dolgn"_s, profs);
    oneField(TableId::Otdel, tables.kbm_otdel, u"otdel"_s, deps);

    start(TableId::Sotr, tables.kbm_sotr);
    for (const Person &p : people) {
        MemTable &t = tables.kbm_sotr;
        t.append();
        t.setString(u"fiokr", p.fiokr);
        t.setString(u"fio", p.fio);
        t.setString(u"tabn", p.tabn);
        t.setString(u"dolgn", p.dolgn);
        t.setString(u"otdel", p.otdel);
        post(t);
    }

    // Topics: a tenth without a code; a trip names the code, or the name when there is none.
    QStringList topicRefs;
    {
        const QStringList subjects = {u"Модернизация"_s, u"Ремонт"_s,    u"Сопровождение"_s, u"Разработка"_s,
                                      u"Поставка"_s,     u"Испытания"_s, u"Сервис"_s,        u"Внедрение"_s,
                                      u"Аудит"_s,        u"Обучение"_s};
        const QStringList objects = {u"станочного парка"_s, u"котельной"_s,   u"АСУ ТП"_s,    u"изделия 12М"_s,
                                     u"сетей связи"_s,      u"подстанции"_s,  u"линии № 3"_s, u"склада"_s,
                                     u"стенда"_s,           u"гидросистемы"_s};
        MemTable &t = tables.kbm_tema;
        start(TableId::Tema, t);
        for (int i = 0; i < 100; ++i) {
            const QString naim = QString(subjects[i % 10] + u' ' + objects[i / 10]).left(40);
            const QString kod = i % 10 == 7 ? QString() : u"%1-%2"_s.arg(20 + i % 7).arg(100 + i * 3);
            t.append();
            t.setString(u"kod", kod);
            t.setString(u"naim", naim);
            post(t);
            topicRefs << (kod.isEmpty() ? naim : kod);
        }
    }

    {
        const QList<std::pair<QString, qint64>> items = {
            {u"Суточные"_s, 7000000},
            {u"Проживание в гостинице"_s, 25000000},
            {u"Проезд железнодорожным транспортом"_s, 31000000},
            {u"Проезд воздушным транспортом"_s, 120000000},
            {u"Проезд автобусом"_s, 8500000},
            {u"Такси"_s, 6000000},
            {u"Бронирование мест"_s, 1500000},
            {u"Постельное белье"_s, 1800000},
            {u"Провоз багажа"_s, 2500000},
            {u"Комиссионный сбор"_s, 500000},
            {u"Услуги связи"_s, 3000000},
            {u"Регистрационный сбор"_s, 10000000},
            {u"Проезд в метро"_s, 600000},
            {u"Страховой сбор"_s, 1000000},
            {u"Оформление визы"_s, 35000000},
            {u"Прочие расходы"_s, 0},
        };
        MemTable &t = tables.kbm_rash;
        start(TableId::Rash, t);
        for (const auto &[naim, units] : items) {
            t.append();
            t.setString(u"naim", naim);
            t.setCurrency(u"sum", trv::Money::fromUnits(units));
            post(t);
        }
    }

    // Trips: `days` days, the same number every day (the rest on the first days), starting at
    // most 700 days before the day the base is made: inside the default retention of 730 days,
    // so that closing prunes nothing, and the work stays the same whenever the base is made.
    {
        MemTable &t = tables.kbm_kom;
        start(TableId::Kom, t);
        const double day0 = trv::toDayCount(QDate::currentDate()) - std::min(days - 1, 700);
        int number = 1;
        std::vector<int> order(size_t(people.size()));
        for (int d = 0; d < days; ++d) {
            const int count = trips / days + (d < trips % days ? 1 : 0);
            // distinct employees for the day: a partial shuffle
            for (size_t i = 0; i < order.size(); ++i)
                order[i] = int(i);
            for (int i = 0; i < count && i < int(order.size()); ++i)
                std::swap(order[size_t(i)], order[size_t(i + g.pick(int(order.size()) - i))]);
            for (int i = 0; i < count && i < int(order.size()); ++i) {
                const Person &p = people[order[size_t(i)]];
                const int n = 1 + (g.chance(70) ? 0 : (g.chance(60) ? 1 : 2));
                QStringList ps, os, towns, orderWords, certWords;
                for (int k = 0; k < n; ++k) {
                    const QString pn = g.any(punkts);
                    const QString on = g.any(orgs);
                    ps << pn;
                    os << on;
                    orderWords << pn + u", "_s + on;
                    certWords << pn.section(u", "_s, 2) + u", "_s + on;
                }
                const int srok = 1 + g.pick(14);
                const double datn = day0 + d;
                t.append();
                t.setString(u"fiokr", p.fiokr);
                t.setString(u"otdel", p.otdel);
                t.setString(u"punktorgp", joined(orderWords, u"; "_s, 250));
                t.setString(u"punktorgk", joined(certWords, u"; "_s, 250));
                t.setString(u"punkts", joined(ps, u", "_s, 100));
                t.setString(u"orgs", joined(os, u", "_s, 150));
                t.setInteger(u"srok", srok);
                t.setDateTime(u"datn", datn);
                t.setDateTime(u"datk", datn + srok - 1);
                t.setString(u"cel", g.any(cels));
                t.setString(u"tema", g.any(topicRefs));
                if (d < days - 30 && g.chance(70)) {
                    t.setCurrency(u"sum",
                                  trv::Money::fromUnits(qint64(1000 + g.pick(80000)) * 10000 + g.pick(100) * 100));
                    t.setDateTime(u"datot", datn + srok + g.pick(20) + double(g.pick(86400)) / 86400.0);
                }
                if (g.chance(60))
                    t.setString(u"nomk", QString::number(number++));
                if (g.chance(70))
                    t.setDateTime(u"dat_kom", datn - 1 - g.pick(3));
                post(t);
            }
        }
    }

    for (int i = 0; i < trv::kTableCount; ++i) {
        const auto id = TableId(i);
        const trv::SaveResult r = tables.table(id).saveToFile(tables.filePath(id), trv::mtfSaveAll);
        if (!r)
            fail(r.error);
        std::printf("%-40s %8d rows %10lld bytes\n", trv::Tables::fileName(id).toLocal8Bit().constData(),
                    tables.table(id).recordCount(), QFileInfo(tables.filePath(id)).size());
    }
    // The money side's tables start empty, as in a base the program has just made.
    for (const trv::TableProblem &p : tables.CreateMissingTables())
        fail(p.message);
    std::printf("written to %s in %.1f s\n", QDir(out).absolutePath().toLocal8Bit().constData(),
                double(clock.elapsed()) / 1000.0);
    return 0;
}
