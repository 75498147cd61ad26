#include "registers/numbering_dialog.h"

#include "platform/clock.h"
#include "platform/widgets/accessible_names.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace trv {

TF_nomer::TF_nomer(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(u"F_nomer"_s);
    setWindowTitle(u"Проверка нумерации"_s);
    setWindowFlags((windowFlags() | Qt::MSWindowsFixedSizeDialogHint) & ~Qt::WindowContextHelpButtonHint);
    auto *top = new QVBoxLayout(this);
    top->setSizeConstraint(QLayout::SetFixedSize);

    auto *row = new QHBoxLayout;
    auto *label = new QLabel(u"Номера командировочных удостоверений за"_s, this);
    SE_god = new QSpinBox(this);
    SE_god->setObjectName(u"SE_god"_s);
    SE_god->setRange(1990, 2100);
    SE_god->setValue(today().year());
    nameFromLabel(label, SE_god);
    row->addWidget(label);
    row->addWidget(SE_god);
    row->addWidget(new QLabel(u"год"_s, this));
    top->addLayout(row);

    auto *buttons = new QHBoxLayout;
    Button1 = new QPushButton(u"OK"_s, this);
    Button1->setObjectName(u"Button1"_s);
    Button1->setDefault(true);
    Button2 = new QPushButton(u"Отмена"_s, this);
    Button2->setObjectName(u"Button2"_s);
    buttons->addStretch(1);
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    top->addLayout(buttons);
    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
}

int TF_nomer::year() const
{
    return SE_god->value();
}

} // namespace trv
