// The "treeview" family: the tree control of each script window.
#include <QScrollBar>

#include "controls/tree_views.h"
#include "files/paths.h"
#include "host/qt_host.h"
#include "platform/text.h"
#include "script/expr.h"
#include "system/mouse_state.h"
#include "windows/host_window.h"
#include "windows/picture.h"

namespace vyr::gui {

namespace {

// Node texts answer at most this many bytes.
constexpr std::size_t kMaxNodeText = 63'999;

using R = ResultText;

// Only the exact text "1" switches an option on; "true" or "2" switches it off.
bool flag(const Engine& e) { return e.args[0] == "1"; }
quint32 colour_arg(const Engine& e, int slot) { return static_cast<quint32>(eval_int(e.args[static_cast<std::size_t>(slot)], 0)); }

// Works on a copy of the current font, so what the change does not touch, such as the family when
// only bold is set, stays as it was.
void set_font(TreeWidget& t, const std::function<void(QFont&)>& change) {
    QFont f = t.font();
    change(f);
    t.setFont(f);
    t.doItemsLayout();  // rows take the new height
}

// The third argument decides for both width and height: when it is empty the tree moves and keeps
// its size, and the fourth is not read. Negative sizes become 0.
R place(Engine& e, TreeWidget& t) {
    const int left = eval_int(e.args[0], 0), top = eval_int(e.args[1], 0);
    int w = t.width(), h = t.height();
    if (!e.args[2].empty()) {
        w = eval_int(e.args[2], w);
        h = eval_int(e.args[3], h);
    }
    t.setGeometry(left, top, std::max(0, w), std::max(0, h));
    return std::nullopt;
}

// Both failures return before the tree is touched, so its old nodes stay. A file that cannot be
// read passes in silence, one over a bound is reported.
R load(Engine& e, TreeWidget& t) {
    std::vector<TreeLine> lines;
    switch (read_tree_file(map_script_path(e.args[0]), lines)) {
    case TreeFileStatus::Missing:
        return std::nullopt;
    case TreeFileStatus::TooLarge:
        e.report_script_error("The file is too large for a tree.");
        return std::nullopt;
    case TreeFileStatus::Ok:
        break;
    }
    t.load(lines);
    return std::nullopt;
}

// Works on the tree's current item, which is null when nothing is current. Then "new" appends a
// top-level node instead of a sibling right after the current one, "newchild" and setting the text
// do nothing, and getting the text answers an empty one. Any other combination of words goes to
// the user's own commands.
R selected_item(Engine& e, TreeWidget& t) {
    const std::string& m = e.header[3];
    QTreeWidgetItem* sel = t.currentItem();
    if (m == "new" && e.header[4].empty()) {
        QTreeWidgetItem* node = sel ? t.add_node(sel->parent(), sel, e.args[0]) : t.add_node(nullptr, nullptr, e.args[0]);
        t.select_node(node, false);
        if (e.args[1] == "1") t.editItem(node);
        return std::nullopt;
    }
    if (m == "newchild" && e.header[4].empty()) {
        if (!sel) return std::nullopt;
        QTreeWidgetItem* node = t.add_node(sel, nullptr, e.args[0]);
        // The scroll is only queued here; the branch below scrolls at once because the editor
        // cannot wait for it.
        t.select_node(node, true);
        if (e.args[1] == "1") {
            t.scrollToItem(node);  // an editor opens only on a node in view
            t.editItem(node);
        }
        return std::nullopt;
    }
    if (m == "delete" && e.header[4].empty()) {
        t.remove_node(sel);
        return std::nullopt;
    }
    if (m == "text" && e.header[4] == "set") {
        if (sel) TreeWidget::set_node_text(sel, e.args[0]);
        return std::nullopt;
    }
    if (m == "text" && e.header[4] == "get") return sel ? qt::cut_text(TreeWidget::node_text(sel), kMaxNodeText) : "";
    return e.call_user_command();
}

// Edits the style table whether or not the per-level look is on, so a script can fill in the
// levels first and enable them afterwards.
R multi_style(Engine& e, TreeWidget& t) {
    const std::string& m = e.header[3];
    if (m == "enabled") {
        t.multi_style = flag(e);
        t.doItemsLayout();
        return std::nullopt;
    }
    if (m != "set" && m != "setcolors") return e.call_user_command();
    // The table has 24 levels; any other level is ignored.
    const int level = eval_int(e.args[0], 0);
    if (level < 0 || level >= kTreeLevels) return std::nullopt;
    TreeLevelStyle& s = t.styles[static_cast<std::size_t>(level)];
    if (m == "set") {
        s.face = qt::to_qt(e.args[1]);
        // A size of 0 is kept, since font_for reads it as the tree's own size; -5 becomes 0 and
        // 900 becomes 500.
        s.size = std::clamp(eval_int(e.args[2], 10), 0, 500);
        s.bold = e.args[3] == "1";
        s.italic = e.args[4] == "1";
        s.underline = e.args[5] == "1";
        // Face and size can change row heights, so the rows are laid out again; the colours below
        // need only the repaint.
        t.doItemsLayout();
    } else {
        s.normal_text = colour_arg(e, 1);
        s.normal_back = colour_arg(e, 2);
        s.selected_text = colour_arg(e, 3);
        s.selected_back = colour_arg(e, 4);
        s.hot_text = colour_arg(e, 5);
        s.hot_back = colour_arg(e, 6);
    }
    t.viewport()->update();
    return std::nullopt;
}

// These set the tree's own look. While multi_style is on, the text colour here gives way to the
// level's colours, but the font still serves levels without a face or size.
R text_member(Engine& e, TreeWidget& t) {
    const std::string& m = e.header[3];
    if (m == "color") {
        QPalette p = t.palette();
        p.setColor(QPalette::Text, to_qcolor(colour_arg(e, 0)));
        t.setPalette(p);
    } else if (m == "size") {
        const int size = eval_int(e.args[0], 0);
        // A point size must be above 0, so 0 or less leaves the font alone; 900 sets 500.
        if (size > 0) set_font(t, [&](QFont& f) { f.setPointSize(std::min(size, 500)); });
    } else if (m == "font") {
        set_font(t, [&](QFont& f) { f.setFamily(qt::to_qt(e.args[0])); });
    } else if (m == "bold") {
        set_font(t, [&](QFont& f) { f.setBold(flag(e)); });
    } else {
        return e.call_user_command();
    }
    return std::nullopt;
}

R back_member(Engine& e, TreeWidget& t) {
    const std::string& m = e.header[3];
    if (m == "border") {
        t.setFrameShape(flag(e) ? QFrame::Box : QFrame::NoFrame);
        t.setLineWidth(1);
    } else if (m == "color") {
        QPalette p = t.palette();
        // drawBranches fills the expand boxes with this colour too, so they follow the background.
        p.setColor(QPalette::Base, to_qcolor(colour_arg(e, 0)));
        t.setPalette(p);
    } else {
        return e.call_user_command();
    }
    return std::nullopt;
}

// Finds the window, then its tree, then picks the member by the third header word. A window that
// is not found ends the statement without a result. The tree is made before the member is looked
// at, so even an unknown member leaves the window with a hidden tree.
R treeview_family(Engine& e) {
    QtHost& h = QtHost::of(e);
    const int i = h.named_window(e.header[1]);
    if (i < 0) return std::nullopt;
    const std::string& m = e.header[2];
    TreeWidget& t = e.subsystems.get<TreeViews>().of(h, i);
    // A run of "newchild" statements shares one waiting scroll. Any other statement settles it
    // first, since it may move, remove or depend on the node that is waiting.
    if (!(m == "selecteditem" && e.header[3] == "newchild")) t.flush_reveal();
    if (m == "selecteditem") return selected_item(e, t);
    if (m == "multistyle") return multi_style(e, t);
    if (m == "text") return text_member(e, t);
    if (m == "back") return back_member(e, t);
    // The members below take no further word, so one with an extra word is left to the user's
    // commands.
    if (!e.header[3].empty()) return e.call_user_command();
    if (m == "visible") t.setVisible(flag(e));
    else if (m == "pos") return place(e, t);
    else if (m == "loadfromfile") return load(e, t);
    else if (m == "savetofile") write_tree_file(map_script_path(e.args[0]), format_tree_text(t.lines()));
    else if (m == "autoexpand") t.auto_expand = flag(e);
    else if (m == "enabled") t.setEnabled(flag(e));
    else if (m == "readonly") t.set_read_only(flag(e));
    else if (m == "rowselect") {
        // The delegate fills the whole row only while lines are hidden, so this hides them even
        // when the flag is off. A later "showlines" with 1 brings them back and narrows the
        // selection to the label.
        t.show_lines = false;
        t.row_select = flag(e);
    } else if (m == "showbuttons") t.show_buttons = flag(e);
    else if (m == "showlines") t.show_lines = flag(e);
    else if (m == "rightclickselect") t.right_click_select = flag(e);
    else if (m == "showroot") t.setRootIsDecorated(flag(e));
    else if (m == "sorttype") {
        // An unknown word leaves mode and order as they are. "data" is accepted and stored, but
        // apply_sort_mode sorts only for "text" and "both".
        const std::string& a = e.args[0];
        if (a != "none" && a != "data" && a != "text" && a != "both") return std::nullopt;
        t.sort_mode = a;
        t.apply_sort_mode();
    } else if (m == "cursor") {
        const auto shape = system::cursor_shape(e.args[0], e.subsystems.find<system::MouseState>());
        if (shape) t.viewport()->setCursor(*shape);
        else t.viewport()->unsetCursor();
    } else if (m == "hideselection") t.hide_selection = flag(e);
    else if (m == "hottrack") t.hot_track = flag(e);
    else if (m == "changedelay") t.set_change_delay(eval_int(e.args[0], 0));
    else if (m == "indent") t.setIndentation(std::clamp(eval_int(e.args[0], 0), 0, 1000));
    else if (m == "fullcollapse") t.collapseAll();
    else if (m == "fullexpand") t.expandAll();
    else return e.call_user_command();
    // Most options are plain fields that the painting code reads, so setting one shows nothing
    // until this repaint.
    t.viewport()->update();
    return std::nullopt;
}

}  // namespace

void install_treeview_family(QtHost& h) { h.engine.set_family(Family::TreeView, treeview_family); }

}  // namespace vyr::gui
