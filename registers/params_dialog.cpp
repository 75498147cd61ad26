#include "registers/params_dialog.h"

#include "platform/clock.h"
#include "platform/widgets/accessible_names.h"
#include "platform/widgets/fields.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QEvent>
#include <QFontMetrics>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QSpacerItem>
#include <QSpinBox>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace trv {

namespace {

QDateEdit *shortDateField(const QString &name, QWidget *parent)
{
    QDateEdit *d = dateField(name, parent);
    d->setDisplayFormat(QLocale().dateFormat(QLocale::ShortFormat));
    return d;
}

} // namespace

TF_rep::TF_rep(RegisterParams &params, QWidget *parent)
    : QDialog(parent)
    , params_(params)
{
    setObjectName(u"F_rep"_s);
    setWindowTitle(u"Параметры отчета"_s);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    // The clerk may widen it; it is never smaller than what it holds (nor than its caption).
    auto *top = new QVBoxLayout(this);
    top->setSizeConstraint(QLayout::SetMinimumSize);

    auto *period = new QHBoxLayout;
    DTP1 = shortDateField(u"DTP1"_s, this);
    DTP2 = shortDateField(u"DTP2"_s, this);
    // "с" and "по" alone say nothing to a screen reader: the names tell which end of the period.
    DTP1->setAccessibleName(u"с — начало периода"_s);
    DTP2->setAccessibleName(u"по — конец периода"_s);
    auto *from = new QLabel(u"с"_s, this);
    nameFromLabel(from, DTP1);
    auto *to = new QLabel(u"по"_s, this);
    nameFromLabel(to, DTP2);
    period->addWidget(from);
    period->addWidget(DTP1, 1);
    period->addSpacing(8);
    period->addWidget(to);
    period->addWidget(DTP2, 1);
    top->addLayout(period);
    Lab_arch = new QLabel(this);
    Lab_arch->setObjectName(u"Lab_arch"_s);
    Lab_arch->setWordWrap(true);
    Lab_arch->setVisible(false);
    top->addWidget(Lab_arch);
    connect(DTP1, &QDateEdit::dateChanged, this, &TF_rep::updateArchiveNote);
    connect(DTP2, &QDateEdit::dateChanged, this, &TF_rep::updateArchiveNote);

    Panel2 = new QFrame(this);
    Panel2->setObjectName(u"Panel2"_s);
    Panel2->setFrameShape(QFrame::StyledPanel);
    auto *options = new QVBoxLayout(Panel2);
    auto *month = new QHBoxLayout;
    CB_mon = new QCheckBox(u"Только за "_s, Panel2);
    CB_mon->setObjectName(u"CB_mon"_s);
    SE1 = new QSpinBox(Panel2);
    SE1->setObjectName(u"SE1"_s);
    SE1->setRange(1, 12);
    SE1->setValue(1);
    auto *monthLabel = new QLabel(u"месяц"_s, Panel2);
    nameFromLabel(monthLabel, SE1);
    month->addWidget(CB_mon);
    month->addWidget(SE1);
    month->addWidget(monthLabel);
    month->addStretch(1);
    options->addLayout(month);
    CB_itog = new QCheckBox(u"Только итоги"_s, Panel2);
    CB_itog->setObjectName(u"CB_itog"_s);
    options->addWidget(CB_itog);
    top->addWidget(Panel2);
    top->addStretch(1);
    captionRoom_ = new QSpacerItem(258, 0, QSizePolicy::Fixed, QSizePolicy::Minimum);
    top->addItem(captionRoom_);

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

    connect(Button1, &QPushButton::clicked, this, &TF_rep::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TF_rep::Button2Click);

    const ParamsDialogSetup setup = paramsDialogSetup(params_.RegisterKind, today());
    setWindowTitle(setup.caption);
    setProperty("helpContext", setup.helpContext);
    Panel2->setVisible(setup.showOptions);
    // Each register keeps its own size: the journal's dialog is shorter by the options.
    setProperty("sizeKey", u"F_rep_%1"_s.arg(int(params_.RegisterKind)));
    fitCaption();
}

void TF_rep::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::WindowTitleChange || event->type() == QEvent::FontChange)
        fitCaption();
    QDialog::changeEvent(event);
}

void TF_rep::fitCaption()
{
    // The caption in the title bar's (bold) letters, with room for the bar's icon and buttons.
    QFont bold = font();
    bold.setBold(true);
    const int caption = QFontMetrics(bold).horizontalAdvance(windowTitle()) + 120;
    if (!captionRoom_)
        return;
    captionRoom_->changeSize(std::max(258, caption), 0, QSizePolicy::Fixed, QSizePolicy::Minimum);
    layout()->invalidate();
}

void TF_rep::showEvent(QShowEvent *event)
{
    if (!shown_) {
        shown_ = true;
        FormShow();
    }
    QDialog::showEvent(event);
}

void TF_rep::FormShow()
{
    const ParamsDialogSetup setup = paramsDialogSetup(params_.RegisterKind, today());
    DTP1->setDate(setup.from);
    DTP2->setDate(setup.to);
    SE1->setValue(setup.month);
    updateArchiveNote();
}

void TF_rep::updateArchiveNote()
{
    const QString note = archiveNote(params_, DTP1->date(), DTP2->date());
    Lab_arch->setText(note);
    Lab_arch->setVisible(!note.isEmpty());
}

void TF_rep::Button1Click()
{
    confirmParams(params_, DTP1->date(), DTP2->date(), CB_mon->isChecked(), SE1->value(), CB_itog->isChecked());
    accept();
}

void TF_rep::Button2Click()
{
    reject();
}

} // namespace trv
