#include "platform/widgets/search_combo.h"

#include <QKeyEvent>
#include <QToolTip>

using namespace Qt::StringLiterals;

namespace trv {

SearchComboBox::SearchComboBox(QWidget *parent)
    : QComboBox(parent)
    , search_([this](const QString &s, int from, int step) { return findFrom(s, from, step); },
              [this] { showSearch(); })
{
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
    if (search_.text().isEmpty()) {
        QToolTip::hideText();
        return;
    }
    QToolTip::showText(mapToGlobal(QPoint(0, height())), u"Поиск: «%1»"_s.arg(search_.text()), this);
}

void SearchComboBox::keyPressEvent(QKeyEvent *event)
{
    if (!isEditable() && search_.keyPress(event, currentIndex())) {
        event->accept();
        return;
    }
    QComboBox::keyPressEvent(event);
}

void SearchComboBox::focusOutEvent(QFocusEvent *event)
{
    search_.end();
    QComboBox::focusOutEvent(event);
}

} // namespace trv
