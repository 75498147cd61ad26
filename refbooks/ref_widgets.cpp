#include "refbooks/ref_widgets.h"

#include "platform/text.h"
#include "platform/widgets/fields.h"
#include "store/tables.h"

#include <QAbstractItemView>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyleOptionComboBox>
#include <QStylePainter>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace trv {

QLineEdit *refTextField(const QString &name, int maxLength, QWidget *parent)
{
    return cp1251Field(name, parent, maxLength);
}

void setFieldReadOnly(QLineEdit *field, bool readOnly)
{
    setReadOnlyLook(field, readOnly);
}

int textWidthFor(const QWidget *widget, int chars)
{
    // Small letters with the usual share of capitals, blanks and punctuation of names, posts
    // and places: a line of such text is no wider than this one per character.
    static const QString sample = u"Ведущий инженер-технолог Отдела, цех № 3 (г. Москва)"_s;
    const QFontMetrics fm = widget->fontMetrics();
    return (fm.horizontalAdvance(sample) * chars + int(sample.size()) - 1) / int(sample.size());
}

PickComboBox::PickComboBox(QWidget *parent)
    : SearchComboBox(parent)
{
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    setMinimumContentsLength(8);
    connect(this, &QComboBox::currentTextChanged, this, &PickComboBox::updateHint);
}

QRect PickComboBox::textRect() const
{
    QStyleOptionComboBox opt;
    initStyleOption(&opt);
    return style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, this);
}

QString PickComboBox::shownText() const
{
    if (isEditable())
        return currentText();
    return fontMetrics().elidedText(currentText(), Qt::ElideRight, textRect().width());
}

void PickComboBox::updateHint()
{
    const QString text = currentText();
    const bool cut = fontMetrics().horizontalAdvance(text) > textRect().width() - 2;
    setToolTip(cut ? text : QString());
}

void PickComboBox::resizeEvent(QResizeEvent *event)
{
    QComboBox::resizeEvent(event);
    updateHint();
}

void PickComboBox::paintEvent(QPaintEvent *event)
{
    if (isEditable()) {
        QComboBox::paintEvent(event);
        return;
    }
    QStylePainter painter(this);
    painter.setPen(palette().color(QPalette::Text));
    QStyleOptionComboBox opt;
    initStyleOption(&opt);
    painter.drawComplexControl(QStyle::CC_ComboBox, opt);
    opt.currentText = shownText();
    painter.drawControl(QStyle::CE_ComboBoxLabel, opt);
}

void PickComboBox::showPopup()
{
    QAbstractItemView *v = view();
    const QFontMetrics fm = v->fontMetrics();
    int widest = 0;
    for (int i = 0; i < count(); ++i)
        widest = std::max(widest, fm.horizontalAdvance(itemText(i)));
    const QScreen *s = screen() ? screen() : QGuiApplication::primaryScreen();
    const int room = s ? s->availableGeometry().width() - 16 : 1000;
    const int margin = 32; // frame, item padding and the scroll bar
    const int wanted = std::min(widest + margin, room);
    v->setMinimumWidth(std::max(wanted, width()));
    v->setTextElideMode(Qt::ElideRight);
    for (int i = 0; i < count(); ++i) {
        const bool cut = fm.horizontalAdvance(itemText(i)) + margin > v->minimumWidth();
        setItemData(i, cut ? QVariant(itemText(i)) : QVariant(), Qt::ToolTipRole);
    }
    QComboBox::showPopup();
}

RefDialog::RefDialog(const QString &objectName, const QString &caption, int helpContext, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(objectName);
    setWindowTitle(caption);
    setProperty("helpContext", helpContext);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
}

RefDialog::~RefDialog()
{
    if (followed_)
        followed_->changes().removeListener(this);
}

void RefDialog::follow(Tables &tables, const QList<TableId> &watched)
{
    // Only another clerk changes a table while a dialog is open, so a base in files, which
    // one copy of the program holds, is not followed: the dialog shows what it wrote.
    if (!tables.isShared())
        return;
    if (followed_)
        followed_->changes().removeListener(this);
    followed_ = &tables;
    watched_ = watched;
    tables.changes().addListener(this);
}

void RefDialog::tableChanged(TableId id)
{
    if (!watched_.contains(id))
        return;
    if (commands_ > 0) {
        stale_ = true;
        return;
    }
    refresh();
}

RefDialog::Command::Command(RefDialog &dialog)
    : dialog_(dialog)
{
    ++dialog_.commands_;
}

RefDialog::Command::~Command()
{
    if (--dialog_.commands_ > 0 || !dialog_.stale_)
        return;
    dialog_.stale_ = false;
    dialog_.refresh();
}

QPushButton *RefDialog::button(const QString &name, const QString &text)
{
    auto *b = new QPushButton(text, this);
    b->setObjectName(name);
    b->setAutoDefault(false);
    return b;
}

QHBoxLayout *RefDialog::editButtonRow()
{
    Btn_add = button(u"Btn_add"_s, u"Добавить"_s);
    btn_kor = button(u"btn_kor"_s, u"Изменить"_s);
    Btn_del = button(u"Btn_del"_s, u"Удалить"_s);
    Btn_save = button(u"Btn_save"_s, u"Сохранить"_s);
    Btn_exit = button(u"Btn_exit"_s, u"Выход"_s);
    auto *row = new QHBoxLayout;
    for (QPushButton *b : {Btn_add, btn_kor, Btn_del})
        row->addWidget(b);
    row->addStretch(1);
    row->addWidget(Btn_save);
    row->addWidget(Btn_exit);
    return row;
}

void RefDialog::reject()
{
    exitDialog();
}

void RefDialog::exitDialog()
{
    if (leaving_)
        return;
    leaving_ = true;
    bool closing = true;
    {
        const Command command(*this);
        closing = leave();
    }
    leaving_ = false;
    if (closing)
        done(QDialog::Rejected);
}

void RefDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (placed_)
        return;
    placed_ = true;
    if (const QScreen *s = screen() ? screen() : QGuiApplication::primaryScreen()) {
        QRect r = frameGeometry();
        r.moveCenter(s->availableGeometry().center());
        move(r.topLeft());
    }
}

void RefDialog::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (auto *b = qobject_cast<QPushButton *>(focusWidget())) {
            b->click();
            return;
        }
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace trv
