#pragma once
// Draws the label of one tree row: the tree's own look, or, while the window's per-level
// style is on, the font and colours of the row's depth.
#include <QStyledItemDelegate>

namespace vyr::gui {

class TreeWidget;

class TreeStyleDelegate : public QStyledItemDelegate {
public:
    explicit TreeStyleDelegate(TreeWidget* tree);
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // The font a row's label is drawn in.
    QFont font_for(const QModelIndex& index) const;

private:
    TreeWidget* tree_;
};

}  // namespace vyr::gui
