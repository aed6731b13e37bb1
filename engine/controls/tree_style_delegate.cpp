/*
 * Measures and paints the label of a row from one font choice, so the size the view reserves fits
 * what is drawn. The font comes from the tree, changed by the style of the row's depth while
 * multi_style is on. Selection and hover are asked of the tree, because TreeWidget::drawRow strips
 * those states from the option before the row gets here.
 */
#include "controls/tree_style_delegate.h"

#include <QPainter>

#include "controls/tree_widget.h"
#include "windows/picture.h"

namespace vyr::gui {

namespace {
// TreeWidget::label_rect adds a margin of its own to judge drops, so the two values must stay
// equal or the drop area leaves the drawn label.
constexpr int kTextMargin = 3;
}

TreeStyleDelegate::TreeStyleDelegate(TreeWidget* tree) : QStyledItemDelegate(tree), tree_(tree) {}

QFont TreeStyleDelegate::font_for(const QModelIndex& index) const {
    QFont f = tree_->font();
    if (!tree_->multi_style) return f;
    const auto* node = tree_->itemFromIndex(index);
    const TreeLevelStyle& s = tree_->style_of_level(node ? TreeWidget::depth_of(node) : 0);
    // An empty face or a size of 0 leaves the tree's own: the level was never set.
    if (!s.face.isEmpty()) f.setFamily(s.face);
    if (s.size > 0) f.setPointSize(s.size);
    // Only added, never taken away.
    if (s.bold) f.setBold(true);
    if (s.italic) f.setItalic(true);
    if (s.underline) f.setUnderline(true);
    return f;
}

QSize TreeStyleDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const {
    const QFontMetrics fm(font_for(index));
    return QSize(fm.horizontalAdvance(index.data().toString()) + 2 * kTextMargin, fm.height() + 2);
}

void TreeStyleDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const QFont f = font_for(index);
    const QString text = index.data().toString();
    const bool is_selected = tree_->selected(index);
    const bool is_hot = tree_->hot_track && tree_->hot() == index;
    QRect label = option.rect;
    // The label is cut to the cell: a text 50 pixels wide asks for 56, but gets 40 in a cell of
    // 40.
    label.setWidth(std::min(option.rect.width(), QFontMetrics(f).horizontalAdvance(text) + 2 * kTextMargin));
    QColor ink;
    if (tree_->multi_style) {
        const auto* node = tree_->itemFromIndex(index);
        const TreeLevelStyle& s = tree_->style_of_level(node ? TreeWidget::depth_of(node) : 0);
        ink = to_qcolor(is_hot ? s.hot_text : s.normal_text);
        // Tested after hover, so a selected row under the pointer takes the selected colours on
        // its label.
        if (is_selected) {
            painter->fillRect(label, to_qcolor(s.selected_back));
            ink = to_qcolor(s.selected_text);
        }
    } else {
        ink = tree_->palette().color(QPalette::Text);
        if (is_selected) {
            // Whole-row selection shows only without connecting lines, as on the platform
            // the tree's options come from.
            const QRect band = tree_->row_select && !tree_->show_lines ? option.rect : label;
            painter->fillRect(band, tree_->palette().color(QPalette::Highlight));
            ink = tree_->palette().color(QPalette::HighlightedText);
        } else if (is_hot) {
            ink = tree_->palette().color(QPalette::Link);
        }
    }
    painter->save();
    QFont drawn = f;
    // Underlines a copy, after the label was measured with the plain font.
    if (is_hot && !tree_->multi_style) drawn.setUnderline(true);
    painter->setFont(drawn);
    painter->setPen(ink);
    painter->drawText(option.rect.adjusted(kTextMargin, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                      text);
    painter->restore();
}

}  // namespace vyr::gui
