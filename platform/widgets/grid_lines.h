#pragma once
// An item delegate that draws grid lines between the cells of a list in report mode.
#include <QStyledItemDelegate>

namespace trv {

class GridLineDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

} // namespace trv
