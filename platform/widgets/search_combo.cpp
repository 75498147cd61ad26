#include "platform/widgets/search_combo.h"

#include <QApplication>
#include <QKeyEvent>
#include <QToolTip>

using namespace Qt::StringLiterals;

namespace trv {

SearchComboBox::SearchComboBox(QWidget *parent)
    : QComboBox(parent)
{
    pause_.setSingleShot(true);
    pause_.setInterval(kPauseMs);
    connect(&pause_, &QTimer::timeout, this, &SearchComboBox::endSearch);
    auto stale = [this] { stale_ = true; };
    QAbstractItemModel *m = model();
    connect(m, &QAbstractItemModel::rowsInserted, this, stale);
    connect(m, &QAbstractItemModel::rowsRemoved, this, stale);
    connect(m, &QAbstractItemModel::modelReset, this, stale);
    connect(m, &QAbstractItemModel::dataChanged, this, stale);
    connect(m, &QAbstractItemModel::layoutChanged, this, stale);
    setAccessibleDescription(u"Поиск по любой части названия: наберите текст; Вниз и Вверх — следующее и "
                             u"предыдущее найденное; открыть список — Alt+Вниз или F4"_s);
}

const TextSearch &SearchComboBox::entries()
{
    if (stale_) {
        QStringList texts;
        texts.reserve(count());
        for (int i = 0; i < count(); ++i)
            texts.append(itemText(i));
        entries_.setTexts(texts);
        stale_ = false;
    }
    return entries_;
}

bool SearchComboBox::findFrom(const QString &search, int from, int step)
{
    const int found = entries().find(search, from, step);
    if (found < 0)
        return false;
    if (found != currentIndex()) {
        setCurrentIndex(found);
        Q_EMIT activated(found);
        Q_EMIT textActivated(itemText(found));
    }
    return true;
}

void SearchComboBox::showSearch()
{
    if (search_.isEmpty()) {
        QToolTip::hideText();
        return;
    }
    QToolTip::showText(mapToGlobal(QPoint(0, height())), u"Поиск: «%1»"_s.arg(search_), this);
}

void SearchComboBox::endSearch()
{
    pause_.stop();
    if (search_.isEmpty())
        return;
    search_.clear();
    showSearch();
}

void SearchComboBox::keyPressEvent(QKeyEvent *event)
{
    if (isEditable()) {
        QComboBox::keyPressEvent(event);
        return;
    }
    const Qt::KeyboardModifiers mods = event->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier);
    const QString text = event->text();
    const bool printable = mods == Qt::NoModifier && !text.isEmpty() && text.at(0).isPrint();
    if (printable) {
        const QString wanted = search_ + text;
        // The current entry stays while it still contains the longer search.
        if (findFrom(wanted, currentIndex(), 1)) {
            search_ = wanted;
        } else {
            QApplication::beep();
        }
        pause_.start();
        showSearch();
        event->accept();
        return;
    }
    if (!search_.isEmpty() && mods == Qt::NoModifier) {
        switch (event->key()) {
        case Qt::Key_Backspace:
            search_.chop(1);
            if (!search_.isEmpty())
                findFrom(search_, 0, 1);
            pause_.start();
            showSearch();
            event->accept();
            return;
        case Qt::Key_Down:
            findFrom(search_, currentIndex() + 1, 1);
            pause_.start();
            event->accept();
            return;
        case Qt::Key_Up:
            findFrom(search_, currentIndex() - 1, -1);
            pause_.start();
            event->accept();
            return;
        case Qt::Key_Escape:
            endSearch();
            event->accept();
            return;
        default:
            break;
        }
    }
    endSearch();
    QComboBox::keyPressEvent(event);
}

void SearchComboBox::focusOutEvent(QFocusEvent *event)
{
    endSearch();
    QComboBox::focusOutEvent(event);
}

} // namespace trv
