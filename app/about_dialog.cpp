#include "app/about_dialog.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QFrame>
#include <QHBoxLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <cmath>
#include <numbers>

using namespace Qt::StringLiterals;

namespace trv {

namespace {

// Verdana when the system has it, else the nearest sans face installed.
QFont titleFont()
{
    QFont f(u"Verdana"_s, 14, QFont::Bold);
    f.setStyleHint(QFont::SansSerif);
    if (!QFontDatabase::hasFamily(u"Verdana"_s)) {
        for (const QString &family : {u"DejaVu Sans"_s, u"Liberation Sans"_s}) {
            if (QFontDatabase::hasFamily(family)) {
                f.setFamily(family);
                break;
            }
        }
    }
    return f;
}

} // namespace

RussianFlag::RussianFlag(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(u"RussianFlag1"_s);
    timer_.setInterval(60);
    connect(&timer_, &QTimer::timeout, this, [this] {
        phase_ = (phase_ + 4) % (waveLen_ > 0 ? waveLen_ : 1);
        update();
    });
}

QSize RussianFlag::sizeHint() const
{
    return {170, 130};
}

void RussianFlag::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double w = width() - 16; // the pole takes the left 6 px, a margin the rest
    const double h = height() - 2.0 * amp_ - 8;
    const double left = 10;
    const double top = amp_ + 4;
    const double stripe = h / 3.0;
    const double len = waveLen_ > 0 ? waveLen_ : 1;

    // The pole.
    p.fillRect(QRectF(2, 0, 4, height()), QColor(110, 80, 50));

    // The cloth is fixed at the pole and waves more towards its free end.
    auto offset = [&](double x) {
        const double fade = (x - left) / w;
        return amp_ * fade * std::sin(2 * std::numbers::pi * (x - left - phase_) / len);
    };
    const QColor colours[3] = {Qt::white, QColor(0, 57, 166), QColor(213, 43, 30)};
    for (int band = 0; band < 3; ++band) {
        QPainterPath path;
        const double y0 = top + band * stripe;
        const double y1 = y0 + stripe;
        path.moveTo(left, y0 + offset(left));
        for (double x = left; x <= left + w; x += 2)
            path.lineTo(x, y0 + offset(x));
        for (double x = left + w; x >= left; x -= 2)
            path.lineTo(x, y1 + offset(x));
        path.closeSubpath();
        // Shade by the slope of the wave, so the folds show.
        p.fillPath(path, colours[band]);
    }
    QPainterPath outline;
    outline.moveTo(left, top + offset(left));
    for (double x = left; x <= left + w; x += 2)
        outline.lineTo(x, top + offset(x));
    for (double x = left + w; x >= left; x -= 2)
        outline.lineTo(x, top + h + offset(x));
    outline.closeSubpath();
    p.setPen(QPen(QColor(150, 150, 150), 1));
    p.drawPath(outline);
}

GradientLabel::GradientLabel(const QString &text, QWidget *parent)
    : QLabel(text, parent)
{
    setAlignment(Qt::AlignCenter);
    setMinimumHeight(40);
    setContentsMargins(10, 4, 10, 4);
}

void GradientLabel::paintEvent(QPaintEvent *event)
{
    {
        QPainter p(this);
        QLinearGradient g(0, 0, width(), 0);
        g.setColorAt(0, QColor(0, 57, 166));
        g.setColorAt(1, QColor(190, 215, 255));
        p.fillRect(rect(), g);
    }
    QLabel::paintEvent(event);
}

TF_about::TF_about(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(u"TF_about"_s);
    setWindowTitle(u"О программе"_s);
    // A fixed dialog: title and close button only, no minimise or maximise.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);

    flag_ = new RussianFlag(this);
    flag_->setFixedSize(flag_->sizeHint());

    auto *title = new GradientLabel(u"Трипвед версия 2.6"_s, this);
    title->setObjectName(u"GradientLabel1"_s);
    title->setFont(titleFont());
    QPalette pal = title->palette();
    pal.setColor(QPalette::WindowText, Qt::white);
    title->setPalette(pal);

    auto *line = new QFrame(this);
    line->setObjectName(u"Bevel1"_s);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);

    auto *text = new QLabel(u"Программа подготовки первичных документов для \n"
                            u"командирования и ведения отчетных данных по\n"
                            u"командировкам."_s,
                            this);
    text->setObjectName(u"Label1"_s);

    auto *ok = new QPushButton(u"OK"_s, this);
    ok->setObjectName(u"Button1"_s);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    auto *right = new QVBoxLayout;
    right->addWidget(title);
    right->addSpacing(6);
    right->addWidget(line);
    right->addSpacing(6);
    right->addWidget(text);
    right->addStretch(1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    right->addLayout(buttons);

    auto *top = new QHBoxLayout(this);
    top->addWidget(flag_, 0, Qt::AlignTop);
    top->addSpacing(8);
    top->addLayout(right, 1);
    top->setSizeConstraint(QLayout::SetFixedSize);
}

void TF_about::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Centred on the screen, not on the owner.
    if (QScreen *s = screen()) {
        QRect r = frameGeometry();
        r.moveCenter(s->availableGeometry().center());
        move(r.topLeft());
    }
    flag_->startWaving();
}

void TF_about::done(int r)
{
    flag_->stopWaving();
    QDialog::done(r);
}

} // namespace trv
