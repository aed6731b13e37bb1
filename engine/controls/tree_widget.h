#pragma once
// The tree control of one script window: its nodes keep the script's bytes, its options
// follow the "treeview" statements, and what the user does with it becomes the window's
// "treeview:..." events.
#include <QColor>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QTimer>
#include <QTreeWidget>
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "controls/tree_file.h"

namespace vyr::gui {

class QtHost;

inline constexpr int kTreeLevels = 24;

// How nodes of one depth are drawn while the window's per-level style is on. Colours are
// 0x00BBGGRR.
struct TreeLevelStyle {
    QString face;
    int size = 0;  // points
    bool bold = false, italic = false, underline = false;
    quint32 normal_text = 0, normal_back = 0;
    quint32 selected_text = 0, selected_back = 0;
    quint32 hot_text = 0, hot_back = 0;
};

class TreeWidget : public QTreeWidget {
public:
    TreeWidget(QtHost& host, int window, QWidget* parent);
    ~TreeWidget() override;

    // ---- nodes ----
    static std::string node_text(const QTreeWidgetItem* node);
    static void set_node_text(QTreeWidgetItem* node, std::string_view bytes);
    static int depth_of(const QTreeWidgetItem* node);
    // A node under `parent` (top level when null), right after `after` (last when null).
    QTreeWidgetItem* add_node(QTreeWidgetItem* parent, QTreeWidgetItem* after, std::string_view bytes);
    // Removes a node with all it holds, however deep, without deep recursion.
    void remove_node(QTreeWidgetItem* node);
    void remove_all();
    void load(const std::vector<TreeLine>& lines);
    std::vector<TreeLine> lines() const;
    // The drop rules: onto a node's label, last child of it; onto its indent or button,
    // before it; onto empty space, last top-level node; anywhere else nothing. False when
    // nothing moved.
    bool drop_node(QTreeWidgetItem* node, QPoint viewport_pos);
    // Selects a node for a statement; with `reveal` its parents open and it scrolls into
    // view once the script gives the loop back (a script adding ten thousand nodes in a row
    // would otherwise lay the whole tree out ten thousand times).
    void select_node(QTreeWidgetItem* node, bool reveal);
    // Does the reveal still waiting, before a statement that may depend on it.
    void flush_reveal();

    // ---- options ----
    bool auto_expand = false;
    bool right_click_select = false;
    bool hide_selection = false;
    bool hot_track = false;
    bool row_select = true;
    bool show_lines = true;
    bool show_buttons = true;
    bool multi_style = false;  // MultiStyleOn
    std::array<TreeLevelStyle, kTreeLevels> styles;  // TreeLevelStyles
    std::string sort_mode = "none";
    void set_read_only(bool on);
    void set_change_delay(int ms) { change_timer_.setInterval(std::max(0, ms)); }
    void apply_sort_mode();
    // The node under the pointer while hot tracking is on.
    QModelIndex hot() const { return hot_; }
    bool selected(const QModelIndex& index) const;
    const TreeLevelStyle& style_of_level(int level) const;
    // The rectangle of a row's label, in viewport pixels.
    QRect label_rect(const QModelIndex& index) const;

protected:
    void drawRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void drawBranches(QPainter* painter, const QRect& rect, const QModelIndex& index) const override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseDoubleClickEvent(QMouseEvent*) override;
    void keyPressEvent(QKeyEvent*) override;
    void keyReleaseEvent(QKeyEvent*) override;
    void focusInEvent(QFocusEvent*) override;
    void focusOutEvent(QFocusEvent*) override;
    void leaveEvent(QEvent*) override;
    void startDrag(Qt::DropActions) override;
    void dragEnterEvent(QDragEnterEvent*) override;
    void dragMoveEvent(QDragMoveEvent*) override;
    void dropEvent(QDropEvent*) override;
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    void commitData(QWidget* editor) override;

private:
    // Fires the tree event on the window, while the window still holds this tree.
    void fire(const char* name);
    bool alive() const;
    void set_hot(const QModelIndex& index);

    QtHost& host_;
    int window_;
    QTimer change_timer_;
    QPersistentModelIndex hot_;
    QPersistentModelIndex editing_;
    QPersistentModelIndex reveal_;
    bool dragging_ = false;
};

}  // namespace vyr::gui
