#include "exchange/archived_trip_dialog.h"

#include "platform/money.h"
#include "platform/numfmt.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace trv {

namespace {

QString dateText(DayCount d)
{
    return wholeDay(d) == 0 ? QString() : shortDate(dateFromDayCount(d));
}

} // namespace

TF_archkom::TF_archkom(const Tkom &trip, Print certificate, Print order, Print assignment, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(u"TF_archkom"_s);
    setWindowTitle(u"Командировка из архива"_s);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    resize(640, 0);

    auto *note = new QLabel(
        u"Командировка старше срока хранения и хранится в архиве: ее можно просмотреть и напечатать по ней документы, но нельзя исправить."_s,
        this);
    note->setObjectName(u"Lab_note"_s);
    note->setWordWrap(true);

    auto *form = new QFormLayout;
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    auto line = [&](const QString &label, const QString &name, const QString &value) {
        auto *e = new QLineEdit(value, this);
        e->setObjectName(name);
        e->setReadOnly(true);
        e->setCursorPosition(0);
        form->addRow(label, e);
    };
    auto text = [&](const QString &label, const QString &name, const QString &value) {
        auto *e = new QPlainTextEdit(value, this);
        e->setObjectName(name);
        e->setReadOnly(true);
        e->setFixedHeight(e->fontMetrics().lineSpacing() * 3 + 12);
        form->addRow(label, e);
    };
    line(u"Сотрудник:"_s, u"Ed_fio"_s, trip.fiokr.str());
    line(u"Подразделение:"_s, u"Ed_otdel"_s, trip.otdel.str());
    line(u"Дни:"_s, u"Ed_srok"_s, u"%1, с %2 по %3"_s.arg(trip.srok).arg(dateText(trip.datn), dateText(trip.datk)));
    text(u"Место (для приказа):"_s, u"Ed_punktorgp"_s, trip.punktorgp.str());
    text(u"Место (для удостоверения):"_s, u"Ed_punktorgk"_s, trip.punktorgk.str());
    text(u"Цель:"_s, u"Ed_cel"_s, trip.cel.str());
    line(u"Тема:"_s, u"Ed_tema"_s, trip.tema.str());
    line(u"№ удостоверения:"_s, u"Ed_nomk"_s,
         trip.nomk.str().isEmpty() ? QString() : u"%1 от %2"_s.arg(trip.nomk.str(), dateText(trip.dat_kom)));
    line(u"Отчетная сумма:"_s, u"Ed_sum"_s,
         trip.sum.isZero() ? QString() : u"%1, внесена %2"_s.arg(moneyText(trip.sum), dateText(trip.datot)));

    Btn_kom = new QPushButton(u"Удостоверение..."_s, this);
    Btn_kom->setObjectName(u"Btn_kom"_s);
    Btn_pr = new QPushButton(u"Приказ..."_s, this);
    Btn_pr->setObjectName(u"Btn_pr"_s);
    Btn_sz = new QPushButton(u"Служебное задание..."_s, this);
    Btn_sz->setObjectName(u"Btn_sz"_s);
    Btn_close = new QPushButton(u"Закрыть"_s, this);
    Btn_close->setObjectName(u"Btn_close"_s);
    Btn_close->setDefault(true);
    const QList<Tkom> one{trip};
    connect(Btn_kom, &QPushButton::clicked, this, [certificate, one] { certificate(one); });
    connect(Btn_pr, &QPushButton::clicked, this, [order, one] { order(one); });
    connect(Btn_sz, &QPushButton::clicked, this, [assignment, one] { assignment(one); });
    connect(Btn_close, &QPushButton::clicked, this, &QDialog::accept);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(Btn_kom);
    buttons->addWidget(Btn_pr);
    buttons->addWidget(Btn_sz);
    buttons->addStretch(1);
    buttons->addWidget(Btn_close);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(note);
    layout->addLayout(form);
    layout->addLayout(buttons);
}

} // namespace trv
