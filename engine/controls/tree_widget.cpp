#include "controls/tree_widget.h"

#include <QDrag>
#include <QDropEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include "controls/tree_style_delegate.h"
#include "host/qt_host.h"
#include "platform/text.h"
#include "windows/host_window.h"
#include "windows/picture.h"

namespace vyr::gui {

namespace {

// The bytes a node was given, kept beside its shown text: bytes that are not valid UTF-8
// show as Latin-1 and would not come back the same from the shown text.
constexpr int kBytesRole = Qt::UserRole + 1;
// Where the text of a row starts inside its cell.
constexpr int kTextMargin = 3;

// A node orders by its text, without regard to case, as the platform's tree sorts.
class TreeNode : public QTreeWidgetItem {
public:
    TreeNode() : QTreeWidgetItem(UserType) {
        setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsEditable | Qt::ItemIsDragEnabled);
    }
    bool operator<(const QTreeWidgetItem& other) const override {
        return text(0).compare(other.text(0), Qt::CaseInsensitive) < 0;
    }
};

// A drag carries nothing another program could read: drops come only from this tree.
constexpr const char* kDragFormat = "application/x-orrel-tree-node";

}  // namespace

TreeWidget::TreeWidget(QtHost& host, int window, QWidget* parent) : QTreeWidget(parent), host_(host), window_(window) {
    hide();
    setHeaderHidden(true);
    setColumnCount(1);
    setFrameShape(QFrame::NoFrame);
    QFont f("Verdana");
    f.setPixelSize(13);
    setFont(f);
    setIndentation(19);
    setFocusPolicy(Qt::ClickFocus);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDropIndicatorShown(false);
    setDragDropMode(QAbstractItemView::DragDrop);
    setMouseTracking(true);
    setUniformRowHeights(false);
    setItemDelegate(new TreeStyleDelegate(this));
    set_read_only(false);
    header()->setStretchLastSection(true);
    change_timer_.setSingleShot(true);
    change_timer_.setInterval(0);
    connect(&change_timer_, &QTimer::timeout, this, [this] { fire("treeview:onchange"); });
    connect(this, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* now, QTreeWidgetItem*) {
        if (now && auto_expand) now->setExpanded(true);
        // Always later, never inside the view's own change: a handler may clear the tree or
        // close the window.
        change_timer_.start();
    });
}

TreeWidget::~TreeWidget() { remove_all(); }

bool TreeWidget::alive() const {
    return host_.windows.occupied(window_) && parentWidget() == static_cast<QWidget*>(host_.windows[window_].window);
}

void TreeWidget::fire(const char* name) {
    if (alive()) host_.fire(name, window_, true);
}

std::string TreeWidget::node_text(const QTreeWidgetItem* node) {
    const QString shown = node->text(0);
    const QByteArray kept = node->data(0, kBytesRole).toByteArray();
    std::string bytes(kept.constData(), static_cast<std::size_t>(kept.size()));
    if (qt::to_qt(bytes) == shown) return bytes;
    return qt::from_qt(shown);  // the user edited it
}

void TreeWidget::set_node_text(QTreeWidgetItem* node, std::string_view bytes) {
    node->setData(0, kBytesRole, QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
    node->setText(0, qt::to_qt(bytes));
}

int TreeWidget::depth_of(const QTreeWidgetItem* node) {
    int d = 0;
    for (const QTreeWidgetItem* p = node->parent(); p; p = p->parent()) ++d;
    return d;
}

QTreeWidgetItem* TreeWidget::add_node(QTreeWidgetItem* parent, QTreeWidgetItem* after, std::string_view bytes) {
    auto* node = new TreeNode;
    set_node_text(node, bytes);
    if (parent) {
        const int at = after ? parent->indexOfChild(after) + 1 : parent->childCount();
        parent->insertChild(at, node);
    } else {
        const int at = after ? indexOfTopLevelItem(after) + 1 : topLevelItemCount();
        insertTopLevelItem(at, node);
    }
    return node;
}

namespace {

// All of a node's nodes, parents before children, without recursion: a chain ten thousand
// levels deep is a plain list here.
std::vector<QTreeWidgetItem*> pre_order(QTreeWidgetItem* node) {
    std::vector<QTreeWidgetItem*> order;
    for (std::vector<QTreeWidgetItem*> stack{node}; !stack.empty();) {
        QTreeWidgetItem* n = stack.back();
        stack.pop_back();
        order.push_back(n);
        for (int i = n->childCount() - 1; i >= 0; --i) stack.push_back(n->child(i));
    }
    return order;
}

// Deletes a node that is out of the view already. Deepest and last first: each node is then
// a childless last child, so taking it out touches nothing else (taking a node walks all it
// holds) and deleting it recurses into nothing.
void delete_detached(QTreeWidgetItem* node) {
    const std::vector<QTreeWidgetItem*> order = pre_order(node);
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        QTreeWidgetItem* n = *it;
        if (QTreeWidgetItem* p = n->parent()) p->takeChild(p->childCount() - 1);
        delete n;
    }
}

}  // namespace

void TreeWidget::remove_node(QTreeWidgetItem* node) {
    if (!node) return;
    if (node == currentItem()) change_timer_.start();
    // Every open node is a persistent index that the model walks up from on each removal;
    // closing them while the layout waits costs nothing and keeps removal linear.
    scheduleDelayedItemsLayout();
    for (QTreeWidgetItem* n : pre_order(node))
        if (n->childCount() > 0 && n->isExpanded()) n->setExpanded(false);
    if (QTreeWidgetItem* p = node->parent()) p->removeChild(node);
    else takeTopLevelItem(indexOfTopLevelItem(node));
    delete_detached(node);
}

void TreeWidget::remove_all() {
    collapseAll();  // forgets every open node at once
    // One removal for all: the model checks every persistent index on each removal.
    for (QTreeWidgetItem* top : invisibleRootItem()->takeChildren()) delete_detached(top);
}

void TreeWidget::load(const std::vector<TreeLine>& lines) {
    setUpdatesEnabled(false);
    const bool sorting = isSortingEnabled();
    setSortingEnabled(false);
    remove_all();
    // Nodes are built detached and put into the view once: a view told of every node
    // one at a time takes minutes over a hundred thousand.
    std::vector<QTreeWidgetItem*> path;  // the last node of each depth
    QList<QTreeWidgetItem*> top;
    for (const TreeLine& l : lines) {
        const auto depth = static_cast<std::size_t>(std::min<int>(l.depth, static_cast<int>(path.size())));
        auto* node = new TreeNode;
        set_node_text(node, l.text);
        path.resize(depth);
        if (depth == 0) top.append(node);
        else path.back()->addChild(node);
        path.push_back(node);
    }
    addTopLevelItems(top);
    setSortingEnabled(sorting);
    if (sorting) sortItems(0, Qt::AscendingOrder);
    setUpdatesEnabled(true);
}

std::vector<TreeLine> TreeWidget::lines() const {
    std::vector<TreeLine> out;
    std::vector<std::pair<QTreeWidgetItem*, int>> stack;
    for (int i = topLevelItemCount() - 1; i >= 0; --i) stack.push_back({topLevelItem(i), 0});
    while (!stack.empty()) {
        auto [node, depth] = stack.back();
        stack.pop_back();
        out.push_back({depth, node_text(node)});
        for (int i = node->childCount() - 1; i >= 0; --i) stack.push_back({node->child(i), depth + 1});
    }
    return out;
}

void TreeWidget::set_read_only(bool on) {
    setEditTriggers(on ? QAbstractItemView::NoEditTriggers
                       : QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
}

void TreeWidget::apply_sort_mode() {
    // Nodes carry no attached data here, so ordering by data keeps the order they have.
    const bool by_text = sort_mode == "text" || sort_mode == "both";
    setSortingEnabled(by_text);
    if (by_text) sortItems(0, Qt::AscendingOrder);
}

bool TreeWidget::selected(const QModelIndex& index) const {
    if (!selectionModel() || !selectionModel()->isSelected(index)) return false;
    return !hide_selection || hasFocus();
}

const TreeLevelStyle& TreeWidget::style_of_level(int level) const {
    // Nodes deeper than the table draw as its deepest level.
    return styles[static_cast<std::size_t>(std::clamp(level, 0, kTreeLevels - 1))];
}

QRect TreeWidget::label_rect(const QModelIndex& index) const {
    const QRect cell = visualRect(index);
    const QFont f = static_cast<const TreeStyleDelegate*>(itemDelegate())->font_for(index);
    const int w = QFontMetrics(f).horizontalAdvance(index.data().toString()) + 2 * kTextMargin;
    return QRect(cell.left(), cell.top(), std::min(w, std::max(0, cell.width())), cell.height());
}

void TreeWidget::drawRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    if (multi_style) {
        // The row is filled from level x indent + 24 pixels on, where the text starts on
        // the platform this look was made for.
        const auto* node = itemFromIndex(index);
        const int level = node ? depth_of(node) : 0;
        const TreeLevelStyle& s = style_of_level(level);
        const long long left = static_cast<long long>(level) * indentation() + 24 - horizontalOffset();
        QRect row(static_cast<int>(std::clamp<long long>(left, -1, viewport()->width())), option.rect.top(),
                  viewport()->width(), option.rect.height());
        row.setRight(viewport()->width());
        const bool is_hot = hot_track && hot_.isValid() && hot_ == index;
        if (is_hot) painter->fillRect(row, to_qcolor(s.hot_back));
        else if (!selected(index)) painter->fillRect(row, to_qcolor(s.normal_back));
    }
    // The style's own selection and hover panels are left out: the delegate draws them the
    // way this tree's options say.
    QStyleOptionViewItem plain = option;
    plain.state &= ~(QStyle::State_Selected | QStyle::State_MouseOver | QStyle::State_HasFocus);
    QTreeWidget::drawRow(painter, plain, index);
}

void TreeWidget::drawBranches(QPainter* painter, const QRect& rect, const QModelIndex& index) const {
    const QTreeWidgetItem* node = itemFromIndex(index);
    if (!node || (!show_lines && !show_buttons)) return;
    const int indent = std::max(1, indentation());
    const int level = depth_of(node);
    // The column of a level: with the root decorated, level k sits in column k.
    const int shift = rootIsDecorated() ? 0 : 1;
    const int own = level - shift;  // the node's own column, -1 when it has none
    if (own < 0) return;
    const int mid_y = rect.center().y();
    const QRect visible = rect.intersected(painter->clipBoundingRect().isEmpty()
                                               ? viewport()->rect()
                                               : painter->clipBoundingRect().toAlignedRect());
    const int first = std::max(0, (visible.left() - rect.left()) / indent);
    const int last = std::min(own, (visible.right() - rect.left()) / indent);
    auto column_x = [&](int c) { return rect.left() + c * indent + indent / 2; };
    if (show_lines) {
        QPen pen(palette().color(QPalette::Mid));
        pen.setStyle(Qt::DotLine);
        painter->setPen(pen);
        // Ancestors with a later sibling carry a line through this row.
        const QTreeWidgetItem* a = node;
        for (int c = own; c >= 0 && a; --c, a = a->parent()) {
            const QTreeWidgetItem* p = a->parent();
            const int count = p ? p->childCount() : topLevelItemCount();
            const int at = p ? p->indexOfChild(const_cast<QTreeWidgetItem*>(a)) : indexOfTopLevelItem(const_cast<QTreeWidgetItem*>(a));
            const bool later = at + 1 < count;
            if (c < first) break;
            if (c > last) continue;
            const int x = column_x(c);
            if (c == own) {
                const bool earlier = at > 0 || p;
                painter->drawLine(x, earlier ? rect.top() : mid_y, x, later ? rect.bottom() : mid_y);
                painter->drawLine(x, mid_y, rect.left() + (c + 1) * indent, mid_y);
            } else if (later) {
                painter->drawLine(x, rect.top(), x, rect.bottom());
            }
        }
    }
    if (show_buttons && node->childCount() > 0 && own >= first && own <= last) {
        const int x = column_x(own);
        const QRect box(x - 4, mid_y - 4, 8, 8);
        painter->setPen(palette().color(QPalette::Dark));
        painter->fillRect(box, palette().color(QPalette::Base));
        painter->drawRect(box);
        painter->setPen(palette().color(QPalette::Text));
        painter->drawLine(x - 2, mid_y, x + 2, mid_y);
        if (!isExpanded(index)) painter->drawLine(x, mid_y - 2, x, mid_y + 2);
    }
}

void TreeWidget::set_hot(const QModelIndex& index) {
    if (QModelIndex(hot_) == index) return;
    hot_ = index;
    viewport()->update();
}

void TreeWidget::mousePressEvent(QMouseEvent* e) {
    fire("treeview:mouse:down");
    // Without right-click selection a right press leaves the selection alone.
    if (e->button() == Qt::RightButton && !right_click_select) return;
    QTreeWidget::mousePressEvent(e);
}

void TreeWidget::mouseReleaseEvent(QMouseEvent* e) {
    QTreeWidget::mouseReleaseEvent(e);
    fire("treeview:mouse:up");
    if (e->button() == Qt::LeftButton) fire("treeview:click");
}

void TreeWidget::mouseMoveEvent(QMouseEvent* e) {
    if (hot_track) set_hot(indexAt(e->position().toPoint()));
    QTreeWidget::mouseMoveEvent(e);
    fire("treeview:mouse:move");
}

void TreeWidget::leaveEvent(QEvent* e) {
    set_hot(QModelIndex());
    QTreeWidget::leaveEvent(e);
}

void TreeWidget::mouseDoubleClickEvent(QMouseEvent* e) {
    QTreeWidget::mouseDoubleClickEvent(e);
    fire("treeview:dblclick");
}

void TreeWidget::keyPressEvent(QKeyEvent* e) {
    fire("treeview:keydown");
    if (!e->text().isEmpty() && e->text()[0].isPrint()) fire("treeview:keypress");
    QTreeWidget::keyPressEvent(e);
}

void TreeWidget::keyReleaseEvent(QKeyEvent* e) {
    if (!e->isAutoRepeat()) fire("treeview:keyup");
    QTreeWidget::keyReleaseEvent(e);
}

void TreeWidget::focusInEvent(QFocusEvent* e) {
    QTreeWidget::focusInEvent(e);
    if (hide_selection) viewport()->update();
    fire("treeview:enter");
}

void TreeWidget::focusOutEvent(QFocusEvent* e) {
    QTreeWidget::focusOutEvent(e);
    if (hide_selection) viewport()->update();
    fire("treeview:exit");
}

void TreeWidget::startDrag(Qt::DropActions) {
    QTreeWidgetItem* node = currentItem();
    if (!node) return;
    auto* carried = new QMimeData;
    carried->setData(kDragFormat, QByteArray::number(reinterpret_cast<quintptr>(this)));
    QDrag drag(this);
    drag.setMimeData(carried);
    dragging_ = true;
    drag.exec(Qt::MoveAction);
    dragging_ = false;
}

void TreeWidget::dragEnterEvent(QDragEnterEvent* e) {
    if (e->source() == this && dragging_) e->acceptProposedAction();
    else e->ignore();
}

void TreeWidget::dragMoveEvent(QDragMoveEvent* e) {
    if (e->source() == this && dragging_) e->acceptProposedAction();
    else e->ignore();
}

void TreeWidget::dropEvent(QDropEvent* e) {
    if (e->source() != this || !dragging_) {
        e->ignore();
        return;
    }
    // The move is done here; the drag must not remove anything after it.
    e->setDropAction(Qt::IgnoreAction);
    e->accept();
    drop_node(currentItem(), e->position().toPoint());
}

bool TreeWidget::drop_node(QTreeWidgetItem* node, QPoint pos) {
    if (!node) return false;
    QTreeWidgetItem* target = itemAt(pos);
    QTreeWidgetItem* new_parent = nullptr;
    int at = -1;  // -1: last
    if (!target) {
        if (!viewport()->rect().contains(pos)) return false;
    } else {
        const QModelIndex ti = indexFromItem(target);
        const QRect label = label_rect(ti);
        if (pos.x() < label.left()) {
            new_parent = target->parent();
            at = new_parent ? new_parent->indexOfChild(target) : indexOfTopLevelItem(target);
        } else if (label.contains(pos)) {
            new_parent = target;
        } else {
            return false;
        }
    }
    // A node cannot go inside itself.
    for (QTreeWidgetItem* p = new_parent; p; p = p->parent())
        if (p == node) return false;
    if (target == node) return false;
    const bool sorting = isSortingEnabled();
    setSortingEnabled(false);
    QTreeWidgetItem* old_parent = node->parent();
    const int old_at = old_parent ? old_parent->indexOfChild(node) : indexOfTopLevelItem(node);
    if (old_parent) old_parent->takeChild(old_at);
    else takeTopLevelItem(old_at);
    if (at >= 0 && old_parent == new_parent && old_at < at) --at;
    if (new_parent) new_parent->insertChild(at < 0 ? new_parent->childCount() : at, node);
    else insertTopLevelItem(at < 0 ? topLevelItemCount() : at, node);
    if (new_parent) new_parent->setExpanded(true);
    setSortingEnabled(sorting);
    setCurrentItem(node);
    return true;
}

void TreeWidget::select_node(QTreeWidgetItem* node, bool reveal) {
    const bool scrolls = hasAutoScroll();
    setAutoScroll(false);
    setCurrentItem(node);
    setAutoScroll(scrolls);
    if (!reveal || !node) return;
    const bool pending = reveal_.isValid();
    reveal_ = indexFromItem(node);
    if (!pending) QMetaObject::invokeMethod(this, [this] { flush_reveal(); }, Qt::QueuedConnection);
}

void TreeWidget::flush_reveal() {
    const QModelIndex index = reveal_;
    reveal_ = QPersistentModelIndex();
    if (index.isValid()) scrollTo(index);
}

bool TreeWidget::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) {
    const bool started = QTreeWidget::edit(index, trigger, event);
    if (started) editing_ = index;
    return started;
}

void TreeWidget::commitData(QWidget* editor) {
    QTreeWidget::commitData(editor);
    // The edited node is the selected one afterwards.
    if (editing_.isValid()) setCurrentIndex(editing_);
    editing_ = QPersistentModelIndex();
}

}  // namespace vyr::gui
