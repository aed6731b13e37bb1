// The tree view of a script window: its statements, its file, its per-level drawing and
// the events of synthetic clicks and keys.
#include <QLineEdit>
#include <functional>

#include "controls_fixture.h"
#include "windows/picture.h"

namespace vyr::test {
namespace {

using gui::TreeWidget;

TEST_F(ControlsTest, TreeStartsHiddenInTheFormsLook) {
    // The one statement only sets the indent, so what is checked below is the state a tree starts
    // with.
    start_window("  treeview.&w.indent(19)");
    TreeWidget* t = tree();
    ASSERT_NE(t, nullptr);
    EXPECT_FALSE(t->isVisible());
    EXPECT_EQ(t->parentWidget(), win(1));
    EXPECT_EQ(t->frameShape(), QFrame::NoFrame);
    EXPECT_EQ(t->font().family(), "Verdana");
    // Measured in pixels, not points. The option row "TextSizeZeroKeepsTheFont" relies on this
    // same starting size.
    EXPECT_EQ(t->font().pixelSize(), 13);
    EXPECT_FALSE(t->multi_style);
}

// ---- nodes at the selection ----

struct NodeCase {
    const char* name;
    const char* statements;
    // Siblings are separated by commas and children follow their parent in parentheses: "a(x,y)"
    // is a node with two children.
    const char* shape;
    // The selected node's text after the statements, or "" when nothing is selected.
    const char* selected;
};

class TreeNodes : public ControlsTest, public ::testing::WithParamInterface<NodeCase> {};

TEST_P(TreeNodes, AddAndChangeAtTheSelection) {
    // The reading statement is appended to the same script, so it sees the selection exactly as
    // the row's last statement left it.
    start_window(std::string(GetParam().statements) + "\n  &sel = treeview.&w.selecteditem.text.get()");
    ASSERT_NE(tree(), nullptr);
    EXPECT_EQ(tree_shape(*tree()), GetParam().shape);
    EXPECT_EQ(var("sel"), GetParam().selected);
}

// A new node becomes the selection, and the next statement works from there. After `new(a)` and
// `newchild(x)`, a `new(y)` is x's sibling and gives "a(x,y)", while `newchild(y)` goes under x
// and gives "a(x(y))". Rows that start without a selection expect an empty tree and an empty text.
INSTANTIATE_TEST_SUITE_P(
    Members, TreeNodes,
    ::testing::Values(
        NodeCase{"NewOnEmptyTreeAddsTopLevelNode", "  treeview.&w.selecteditem.new(a)", "a", "a"},
        NodeCase{"SecondNewGoesRightAfterTheFirst",
                 "  treeview.&w.selecteditem.new(a)\n  treeview.&w.selecteditem.new(b)", "a,b", "b"},
        NodeCase{"NewAfterAChildStaysAtItsLevel",
                 "  treeview.&w.selecteditem.new(a)\n  treeview.&w.selecteditem.newchild(x)\n"
                 "  treeview.&w.selecteditem.new(y)",
                 "a(x,y)", "y"},
        NodeCase{"NewChildWithNothingSelectedChangesNothing", "  treeview.&w.selecteditem.newchild(x)", "", ""},
        NodeCase{"NewChildGoesUnderTheSelection",
                 "  treeview.&w.selecteditem.new(a)\n  treeview.&w.selecteditem.newchild(x)\n"
                 "  treeview.&w.selecteditem.newchild(y)",
                 "a(x(y))", "y"},
        NodeCase{"TextSetRenamesTheSelection",
                 "  treeview.&w.selecteditem.new(a)\n  treeview.&w.selecteditem.text.set(\"New Name\")", "New Name",
                 "New Name"},
        NodeCase{"TextSetWithNothingSelectedChangesNothing", "  treeview.&w.selecteditem.text.set(z)", "", ""},
        NodeCase{"DeleteWithNothingSelectedChangesNothing", "  treeview.&w.selecteditem.delete", "", ""}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(ControlsTest, DeleteTakesTheSelectedNodeWithItsChildren) {
    start_window("  treeview.&w.selecteditem.new(a)\n  treeview.&w.selecteditem.newchild(x)\n"
                 "  treeview.&w.selecteditem.newchild(y)\n  treeview.&w.selecteditem.new(z)",
                 "event.go\n  treeview.&w.selecteditem.delete\nevent.end\n");
    // z was added while y was selected, so it is y's sibling under x and not a top-level node.
    ASSERT_EQ(tree_shape(*tree()), "a(x(y,z))");
    // The tree's current item is the selection the script works on, so "go" now deletes x, and y
    // and z go with it.
    tree()->setCurrentItem(tree()->topLevelItem(0)->child(0));
    run();
    EXPECT_EQ(tree_shape(*tree()), "a");
}

TEST_F(ControlsTest, NodeTextAnswersAtMost63999Bytes) {
    // Doubling ten bytes until there are at least 70000 stops at 10 x 2^13 = 81920, well over the
    // 63999 bytes the answer is cut to.
    start_window("  &long = xxxxxxxxxx\n  while(str.len(&long) < 70000)\n    &long = &long&long\n  while.end\n"
                 "  treeview.&w.selecteditem.new(&long)\n"
                 "  &got = treeview.&w.selecteditem.text.get()\n  &n = str.len(&got)");
    EXPECT_EQ(var("n"), "63999");
}

// ---- options ----

struct OptionCase {
    const char* name;
    const char* statements;
    // Looks at the finished widget and answers whether the option took effect.
    std::function<bool(TreeWidget&)> holds;
};

class TreeOptions : public ControlsTest, public ::testing::WithParamInterface<OptionCase> {};

TEST_P(TreeOptions, StatementSetsTheControl) {
    // The nodes are deliberately out of order, b, a, c, so that the sorting rows have something to
    // change. c is added last and is therefore the selection that rows adding children start from.
    start_window(std::string("  treeview.&w.selecteditem.new(b)\n  treeview.&w.selecteditem.new(a)\n"
                             "  treeview.&w.selecteditem.new(c)\n") +
                 GetParam().statements);
    ASSERT_NE(tree(), nullptr);
    EXPECT_TRUE(GetParam().holds(*tree()));
    EXPECT_EQ(var("errors"), "<none>");
}

// Colours are numbers with blue in the high byte: 255 is pure red and 16711680, which is 255 x
// 65536, is pure blue. Position arguments may be expressions, so `100+20` and `45*2` give 120 by
// 90, and leaving the size out keeps the old one. `visible(yes)` hides a visible tree, as the word
// does not count as 1. `rowselect` turns the lines off even when called with 0. In the expanding
// rows x goes under c, hence `topLevelItem(2)`.
INSTANTIATE_TEST_SUITE_P(
    Members, TreeOptions,
    ::testing::Values(
        OptionCase{"VisibleShows", "  treeview.&w.visible(1)", [](TreeWidget& tv) { return tv.isVisible(); }},
        OptionCase{"VisibleYesIsNotOn", "  treeview.&w.visible(1)\n  treeview.&w.visible(yes)",
                   [](TreeWidget& tv) { return !tv.isVisible(); }},
        OptionCase{"PosPlacesAndSizes", "  treeview.&w.pos(10, 20, 100+20, 45*2)",
                   [](TreeWidget& tv) { return tv.geometry() == QRect(10, 20, 120, 90); }},
        OptionCase{"PosWithoutSizeKeepsTheSize", "  treeview.&w.pos(0, 0, 120, 90)\n  treeview.&w.pos(30)",
                   [](TreeWidget& tv) { return tv.geometry() == QRect(30, 0, 120, 90); }},
        OptionCase{"EnabledOff", "  treeview.&w.enabled(0)", [](TreeWidget& tv) { return !tv.isEnabled(); }},
        OptionCase{"ReadOnlyStopsEditing", "  treeview.&w.readonly(1)",
                   [](TreeWidget& tv) { return tv.editTriggers() == QAbstractItemView::NoEditTriggers; }},
        OptionCase{"ReadOnlyOffEditsOnSecondClick", "  treeview.&w.readonly(1)\n  treeview.&w.readonly(0)",
                   [](TreeWidget& tv) { return tv.editTriggers().testFlag(QAbstractItemView::SelectedClicked); }},
        OptionCase{"RowSelectTurnsLinesOff", "  treeview.&w.rowselect(1)",
                   [](TreeWidget& tv) { return tv.row_select && !tv.show_lines; }},
        OptionCase{"RowSelectOffStillTurnsLinesOff", "  treeview.&w.rowselect(0)",
                   [](TreeWidget& tv) { return !tv.row_select && !tv.show_lines; }},
        OptionCase{"ShowLinesOff", "  treeview.&w.showlines(0)", [](TreeWidget& tv) { return !tv.show_lines; }},
        OptionCase{"ShowButtonsOff", "  treeview.&w.showbuttons(0)", [](TreeWidget& tv) { return !tv.show_buttons; }},
        OptionCase{"ShowRootOff", "  treeview.&w.showroot(0)", [](TreeWidget& tv) { return !tv.rootIsDecorated(); }},
        OptionCase{"RightClickSelect", "  treeview.&w.rightclickselect(1)",
                   [](TreeWidget& tv) { return tv.right_click_select; }},
        OptionCase{"HideSelection", "  treeview.&w.hideselection(1)", [](TreeWidget& tv) { return tv.hide_selection; }},
        OptionCase{"HotTrack", "  treeview.&w.hottrack(1)", [](TreeWidget& tv) { return tv.hot_track; }},
        OptionCase{"AutoExpand", "  treeview.&w.autoexpand(1)", [](TreeWidget& tv) { return tv.auto_expand; }},
        OptionCase{"Indent", "  treeview.&w.indent(31)", [](TreeWidget& tv) { return tv.indentation() == 31; }},
        OptionCase{"BorderOn", "  treeview.&w.back.border(1)",
                   [](TreeWidget& tv) { return tv.frameShape() == QFrame::Box; }},
        OptionCase{"BorderAnythingElseIsNone", "  treeview.&w.back.border(1)\n  treeview.&w.back.border(2)",
                   [](TreeWidget& tv) { return tv.frameShape() == QFrame::NoFrame; }},
        OptionCase{"BackColourIsBGR", "  treeview.&w.back.color(255)",
                   [](TreeWidget& tv) { return tv.palette().color(QPalette::Base) == QColor(255, 0, 0); }},
        OptionCase{"TextColourIsBGR", "  treeview.&w.text.color(16711680)",
                   [](TreeWidget& tv) { return tv.palette().color(QPalette::Text) == QColor(0, 0, 255); }},
        OptionCase{"TextSize", "  treeview.&w.text.size(20)", [](TreeWidget& tv) { return tv.font().pointSize() == 20; }},
        OptionCase{"TextSizeZeroKeepsTheFont", "  treeview.&w.text.size(0)",
                   [](TreeWidget& tv) { return tv.font().pixelSize() == 13; }},
        OptionCase{"TextFont", "  treeview.&w.text.font(\"DejaVu Serif\")",
                   [](TreeWidget& tv) { return tv.font().family() == "DejaVu Serif"; }},
        OptionCase{"TextBoldOn", "  treeview.&w.text.bold(1)", [](TreeWidget& tv) { return tv.font().bold(); }},
        OptionCase{"TextBoldOffRemovesIt", "  treeview.&w.text.bold(1)\n  treeview.&w.text.bold(0)",
                   [](TreeWidget& tv) { return !tv.font().bold(); }},
        OptionCase{"CursorHotspotIsTheHand", "  treeview.&w.cursor(hotspot)",
                   [](TreeWidget& tv) { return tv.viewport()->cursor().shape() == Qt::PointingHandCursor; }},
        OptionCase{"CursorEditIsTheBeam", "  treeview.&w.cursor(edit)",
                   [](TreeWidget& tv) { return tv.viewport()->cursor().shape() == Qt::IBeamCursor; }},
        OptionCase{"CursorOtherWordIsTheArrow", "  treeview.&w.cursor(edit)\n  treeview.&w.cursor(bogus)",
                   [](TreeWidget& tv) { return tv.viewport()->cursor().shape() == Qt::ArrowCursor; }},
        OptionCase{"SortByTextOrdersCaseBlind", "  treeview.&w.selecteditem.new(\"B2\")\n  treeview.&w.sorttype(text)",
                   [](TreeWidget& tv) { return tree_shape(tv) == "a,b,B2,c"; }},
        OptionCase{"SortByDataKeepsTheOrder", "  treeview.&w.sorttype(data)",
                   [](TreeWidget& tv) { return tree_shape(tv) == "b,a,c"; }},
        OptionCase{"SortOtherWordChangesNothing", "  treeview.&w.sorttype(text)\n  treeview.&w.sorttype(alpha)",
                   [](TreeWidget& tv) { return tv.sort_mode == "text" && tv.isSortingEnabled(); }},
        OptionCase{"SortedTreeKeepsNewNodesInOrder",
                   "  treeview.&w.sorttype(both)\n  treeview.&w.selecteditem.new(aa)",
                   [](TreeWidget& tv) { return tree_shape(tv) == "a,aa,b,c"; }},
        OptionCase{"FullExpandOpensEveryLevel",
                   "  treeview.&w.selecteditem.newchild(x)\n  treeview.&w.selecteditem.newchild(y)\n"
                   "  treeview.&w.fullcollapse\n  treeview.&w.fullexpand",
                   [](TreeWidget& tv) { return tv.topLevelItem(2)->isExpanded() && tv.topLevelItem(2)->child(0)->isExpanded(); }},
        OptionCase{"FullCollapseClosesEveryLevel",
                   "  treeview.&w.selecteditem.newchild(x)\n  treeview.&w.selecteditem.newchild(y)\n"
                   "  treeview.&w.fullcollapse",
                   [](TreeWidget& tv) { return !tv.topLevelItem(2)->isExpanded() && !tv.topLevelItem(2)->child(0)->isExpanded(); }}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(ControlsTest, TreeOfAWindowThatDoesNotExistIsAnError) {
    start_window("  treeview.999.visible(1)\n  &m = treeview.main.selecteditem.text.get()");
    EXPECT_EQ(last_message(), "The window index is invalid.");
    EXPECT_EQ(var("m"), "");
}

TEST_F(ControlsTest, UnknownTreeMemberRunsTheScriptsFunction) {
    // An unknown member is looked up as a function whose name joins the control, the window index
    // and the member path with colons; `&w` is 1 here. Both functions append to `&got`, so the
    // result shows that each ran once and in which order.
    start_window("  treeview.&w.frobnicate(7)\n  treeview.&w.selecteditem.rename(8)",
                 "function.treeview:1:frobnicate(&x)\n  &got = &got-&x\nfunction.end\n"
                 "function.treeview:1:selecteditem:rename(&x)\n  &got = &got-r&x\nfunction.end\n");
    EXPECT_EQ(var("got"), "-7-r8");
}

// ---- per-level style ----

class TreeStyleLevels : public ControlsTest, public ::testing::WithParamInterface<const char*> {};

// 24 is the first level past the end, since 23 is the last one that can be set.
TEST_P(TreeStyleLevels, LevelOutsideTheTableIsIgnored) {
    const std::string level = GetParam();
    start_window("  treeview.&w.multistyle.set(" + level + ", \"DejaVu Serif\", 30, 1, 1, 1)\n"
                 "  treeview.&w.multistyle.setcolors(" + level + ", 1, 2, 3, 4, 5, 6)");
    ASSERT_NE(tree(), nullptr);
    // The whole table is searched, so a bad level that was moved to the nearest valid one would be
    // noticed as well. The colours written are all non-zero, which makes a stray write visible.
    for (const gui::TreeLevelStyle& s : tree()->styles) {
        EXPECT_TRUE(s.face.isEmpty());
        EXPECT_EQ(s.size, 0);
        EXPECT_EQ(s.normal_text, 0u);
        EXPECT_EQ(s.hot_back, 0u);
    }
    EXPECT_EQ(var("errors"), "<none>");
}

// A test name may hold only letters, digits and underscores, so "-1" needs a name of its own.
INSTANTIATE_TEST_SUITE_P(Members, TreeStyleLevels, ::testing::Values("-1", "24", "1000000"),
                         [](const auto& row) { return std::string(row.param[0] == '-' ? "minus1" : row.param); });

TEST_F(ControlsTest, LastLevelOfTheTableIsSet) {
    // The size is left empty and italic is not given at all; the checks below expect 10 and off
    // for them.
    start_window("  treeview.&w.multistyle.set(23, \"DejaVu Serif\", , 1)\n"
                 "  treeview.&w.multistyle.setcolors(23, 1, 2, 3, 4, 5, 6)");
    const gui::TreeLevelStyle& s = tree()->styles[23];
    EXPECT_EQ(s.face, "DejaVu Serif");
    EXPECT_EQ(s.size, 10);
    EXPECT_TRUE(s.bold);
    EXPECT_FALSE(s.italic);
    // Six different values prove that each argument of `setcolors` lands in its own field.
    EXPECT_EQ(std::vector<quint32>({s.normal_text, s.normal_back, s.selected_text, s.selected_back, s.hot_text, s.hot_back}),
              std::vector<quint32>({1, 2, 3, 4, 5, 6}));
}

// The grabbed tree shows each level's colours where the drawing steps put them.
TEST_F(ControlsTest, MultistyleRowsShowTheirLevelsColours) {
    const std::string path = file("levels.txt", "top\r\n\tchild\r\n");
    // `setcolors` takes the level, then text and background for the normal, selected and hot
    // states. Level 0 gets white on red and level 1 black on green, with blue behind a selected
    // node. The tree itself is white, so an unfilled pixel can be told from all of these.
    start_window("  treeview.&w.pos(0, 0, 300, 200)\n  treeview.&w.visible(1)\n"
                 "  treeview.&w.back.color(16777215)\n"
                 "  treeview.&w.loadfromfile(\"" + path + "\")\n  treeview.&w.fullexpand\n"
                 "  treeview.&w.multistyle.setcolors(0, 16777215, 255, 0, 0, 0, 0)\n"
                 "  treeview.&w.multistyle.setcolors(1, 0, 65280, 0, 16711680, 0, 0)\n"
                 "  treeview.&w.multistyle.enabled(1)");
    TreeWidget* t = tree();
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(tree_shape(*t), "top(child)");
    // Loading may leave a current node, and a selected node is drawn in other colours. Both the
    // current item and the selection are cleared so that the two rows are drawn as normal.
    t->setCurrentItem(nullptr);
    t->clearSelection();
    settle(20);
    const QRect top = t->visualItemRect(t->topLevelItem(0));
    const QRect child = t->visualItemRect(t->topLevelItem(0)->child(0));
    // The viewport is grabbed, not the whole tree, so that pixel positions match those of
    // `visualItemRect`.
    QImage shot = t->viewport()->grab().toImage();
    // `shot` is captured by reference, so after the second grab below the same helper reads the
    // new picture.
    auto at = [&](int x, int y) { return QColor(shot.pixel(x, y)); };
    const int indent = t->indentation();
    // x = 250 lies far to the right of the short labels but still inside the 300 pixel wide tree.
    EXPECT_EQ(at(250, top.center().y()), QColor(255, 0, 0)) << "level 0 normal background";
    // For level 0 the fill starts at x = 24, so 25 is inside it and 22 is outside. The bottom line
    // of the row keeps clear of the letters.
    EXPECT_EQ(at(0 * indent + 24 + 1, top.bottom()), QColor(255, 0, 0)) << "fill starts at level x indent + 24";
    EXPECT_EQ(at(0 * indent + 24 - 2, top.bottom()), QColor(255, 255, 255)) << "left of it: the tree's background";
    EXPECT_EQ(at(250, child.center().y()), QColor(0, 255, 0)) << "level 1 normal background";
    // One level deeper the fill starts one indent further right, so this pixel just left of it
    // still shows the tree's white.
    EXPECT_EQ(at(1 * indent + 24 - 2, child.bottom()), QColor(255, 255, 255));
    // The level's text colour is drawn on the label.
    int white = 0;
    const QRect label = t->label_rect(t->indexFromItem(t->topLevelItem(0)));
    for (int x = label.left(); x <= label.right(); ++x)
        for (int y = label.top(); y <= label.bottom(); ++y) white += at(x, y) == QColor(255, 255, 255);
    // Smoothed letters have few pixels in the pure text colour, so a handful of exact matches is
    // enough.
    EXPECT_GT(white, 5) << "level 0 text is white on red";
    // A selected node: its text rectangle takes the level's selected background; the rest of
    // its row is not filled.
    t->setCurrentItem(t->topLevelItem(0)->child(0));
    settle(20);
    shot = t->viewport()->grab().toImage();
    const QRect child_label = t->label_rect(t->indexFromItem(t->topLevelItem(0)->child(0)));
    // One pixel in from the corner of the label, where the letters do not reach.
    EXPECT_EQ(at(child_label.left() + 1, child_label.top() + 1), QColor(0, 0, 255)) << "selected background of level 1";
    EXPECT_EQ(at(250, child.center().y()), QColor(255, 255, 255)) << "a selected row is not filled";
}

// ---- files ----

TEST_F(ControlsTest, FileRoundTripKeepsBytesAndDepths) {
    // The explicit lengths keep the zero bytes. The first literal has 12 characters, so a length
    // of 13 takes in its closing zero as well, and the third node is c, two zero bytes and d. Line
    // breaks are CR LF throughout because that is what saving writes, and the two files are
    // compared byte for byte.
    const std::string bytes = std::string("a\r\n\tb\xff\xfe\r\n\t\tc", 13) + std::string("\0d", 2) + "\r\ne\r\n";
    const std::string in = file("in.txt", bytes), out = file("out.txt");
    start_window("  treeview.&w.loadfromfile(\"" + in + "\")\n  treeview.&w.savetofile(\"" + out + "\")");
    EXPECT_EQ(tree()->lines().size(), 4u);
    EXPECT_EQ(read_file(out), bytes);
}

TEST_F(ControlsTest, DepthJumpOfTenTabsLoadsAsChild) {
    const std::string in = file("jump.txt", "a\n\t\t\t\t\t\t\t\t\t\tb\nc\n");
    start_window("  treeview.&w.loadfromfile(\"" + in + "\")");
    // b becomes a child of a in spite of its ten tabs, and c, with none, is back at the top level.
    EXPECT_EQ(tree_shape(*tree()), "a(b),c");
}

TEST_F(ControlsTest, LoadingReplacesTheNodes) {
    const std::string in = file("two.txt", "x\ny\n");
    start_window("  treeview.&w.selecteditem.new(old)\n  treeview.&w.loadfromfile(\"" + in + "\")");
    EXPECT_EQ(tree_shape(*tree()), "x,y");
}

TEST_F(ControlsTest, HundredThousandLineFileLoads) {
    std::string bytes;
    // Even numbers make top-level nodes and each odd one a child of the node before it, which
    // gives 50,000 at the top.
    for (int i = 0; i < 100'000; ++i) bytes += (i % 2 ? "\tleaf " : "node ") + std::to_string(i) + "\r\n";
    const std::string in = file("big.txt", bytes), out = file("big-out.txt");
    // The tree is shown before it loads, so the load runs against a visible view.
    start_window("  treeview.&w.visible(1)\n  treeview.&w.loadfromfile(\"" + in + "\")\n"
                 "  treeview.&w.savetofile(\"" + out + "\")");
    EXPECT_EQ(tree()->topLevelItemCount(), 50'000);
    EXPECT_EQ(read_file(out), bytes);
}

TEST_F(ControlsTest, FiftyMegabyteFileIsRefusedAndTheTreeKept) {
    const std::string in = file("huge.txt");
    {
        // The inner block closes the file, and so writes out its buffer, before the script opens
        // it.
        QFile f(QString::fromStdString(in));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        const QByteArray line = QByteArray(99, 'x') + "\n";
        for (int i = 0; i < 500'000; ++i) f.write(line);
    }
    start_window("  treeview.&w.selecteditem.new(kept)\n  treeview.&w.loadfromfile(\"" + in + "\")");
    EXPECT_EQ(last_message(), "The file is too large for a tree.");
    // The old node is still there, so the file is refused before the tree is emptied.
    EXPECT_EQ(tree_shape(*tree()), "kept");
}

TEST_F(ControlsTest, MissingFileLeavesTheTreeWithoutError) {
    start_window("  treeview.&w.selecteditem.new(kept)\n  treeview.&w.loadfromfile(\"/no/such/file.txt\")");
    EXPECT_EQ(tree_shape(*tree()), "kept");
    // A missing file is passed over in silence, unlike one that is too large, which leaves a
    // message.
    EXPECT_EQ(last_message(), "");
}

// Ten thousand levels built one child at a time: shown, saved, deleted from the root.
TEST_F(ControlsTest, TenThousandLevelsDeepByScript) {
    const std::string out = file("deep.txt");
    // Each `newchild` selects the node it makes, so the loop goes one level deeper each time: root
    // has depth 0 and node 9999 has depth 9999, 10000 nodes in all.
    start_window("  treeview.&w.pos(0, 0, 300, 300)\n  treeview.&w.visible(1)\n"
                 "  treeview.&w.selecteditem.new(root)\n  &i = 1\n"
                 "  while(&i < 10000)\n    treeview.&w.selecteditem.newchild(&i)\n    var.inc(i)\n  while.end\n"
                 "  &last = treeview.&w.selecteditem.text.get()\n  treeview.&w.savetofile(\"" + out + "\")",
                 "event.go\n  treeview.&w.selecteditem.delete\n  &after = treeview.&w.selecteditem.text.get()\nevent.end\n");
    TreeWidget* t = tree();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(var("last"), "9999");
    EXPECT_EQ(TreeWidget::depth_of(t->currentItem()), 9999);
    t->viewport()->grab();  // drawing the deepest rows
    const std::string saved = read_file(out);
    EXPECT_EQ(std::count(saved.begin(), saved.end(), '\n'), 10000);
    // The search starts at the last byte before the closing CR LF, so it finds the break in front
    // of the last line; adding 2 steps over that break.
    const std::size_t last = saved.rfind("\r\n", saved.size() - 3) + 2;
    EXPECT_EQ(saved.substr(last), std::string(9999, '\t') + "9999\r\n");
    // Deleting the root has to take 9999 nested descendants with it.
    t->setCurrentItem(t->topLevelItem(0));
    run();
    EXPECT_EQ(t->topLevelItemCount(), 0);
    EXPECT_EQ(var("after"), "");
}

// ---- events from synthetic input ----

constexpr const char* kTreeEvents = R"(
event.treeview:mouse:down:grp
  &log = &log "down "
event.end
event.treeview:mouse:up:grp
  &log = &log "up "
event.end
event.treeview:click:grp
  &log = &log "click "
  &clicked = treeview.&w.selecteditem.text.get()
event.end
event.treeview:dblclick:grp
  &log = &log "dbl "
event.end
event.treeview:onchange:grp
  &now = treeview.&w.selecteditem.text.get()
  &changed = &changed&now
event.end
event.treeview:keydown:grp
  &keys = &keys "d"
event.end
event.treeview:keypress:grp
  &keys = &keys "p"
event.end
event.treeview:keyup:grp
  &keys = &keys "u"
event.end
event.treeview:enter:grp
  &focus = &focus "in "
event.end
event.treeview:exit:grp
  &focus = &focus "out "
event.end
event.treeview:mouse:move:grp
  var.inc(moves)
event.end
)";

// c is added last, so it is the selection when a test begins. There is no line break at the end,
// so a test that adds statements starts them with one.
constexpr const char* kThreeNodes = "  treeview.&w.pos(0, 0, 300, 300)\n  treeview.&w.visible(1)\n"
                                    "  treeview.&w.selecteditem.new(a)\n  treeview.&w.selecteditem.new(b)\n"
                                    "  treeview.&w.selecteditem.new(c)";

TEST_F(ControlsTest, ClickOnANodeFiresClickAndChange) {
    start_window(kThreeNodes, kTreeEvents);
    TreeWidget* t = tree();
    settle(30);
    // The statements that add the nodes fire changes of their own. They are given time to arrive
    // and then wiped, so that what is left comes from the click.
    host_->engine.set_variable("changed", "");
    const QPoint on_a = t->visualItemRect(t->topLevelItem(0)).topLeft() + QPoint(8, 4);
    QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, on_a);
    settle(30);
    // The handlers append to one log, so this checks the order as well as the events: the click
    // comes after the button is up.
    EXPECT_EQ(var("log"), "down up click ");
    // Read inside the click handler, so the selection has already moved when the click fires.
    EXPECT_EQ(var("clicked"), "a");
    // Each change appends the selected text, so a single "a" means the click caused exactly one
    // change.
    EXPECT_EQ(var("changed"), "a");
}

TEST_F(ControlsTest, DoubleClickAndPointerMovesFire) {
    start_window(kThreeNodes, kTreeEvents);
    TreeWidget* t = tree();
    const QPoint on_b = t->visualItemRect(t->topLevelItem(1)).topLeft() + QPoint(8, 4);
    QTest::mouseMove(t->viewport(), on_b);
    QTest::mouseMove(t->viewport(), on_b + QPoint(5, 0));
    QTest::mouseDClick(t->viewport(), Qt::LeftButton, {}, on_b);
    settle(30);
    // Only the presence of the entry is checked, as the presses of the double click are logged
    // around it.
    EXPECT_NE(var("log").find("dbl "), std::string::npos);
    // How many moves arrive is left open; the counter only has to have been set.
    EXPECT_NE(var("moves"), "<none>");
}

TEST_F(ControlsTest, KeysAndFocusOnTheTreeFire) {
    start_window(kThreeNodes, kTreeEvents);
    TreeWidget* t = tree();
    win(1)->activateWindow();
    // Qt gives a widget keyboard focus only while its window is active, so the enter and exit
    // events depend on this wait.
    ASSERT_TRUE(QTest::qWaitForWindowActive(win(1)));
    t->setFocus();
    settle(20);
    QTest::keyClick(t, Qt::Key_X);
    QTest::keyClick(t, Qt::Key_Down);
    // Focus goes to the window itself, which makes the tree lose it and fires the exit event.
    win(1)->setFocus();
    settle(30);
    // X gives down, press and up, "dpu". The Down key produces no character, so it adds only "du".
    EXPECT_EQ(var("keys"), "dpudu");
    EXPECT_EQ(var("focus"), "in out ");
}

TEST_F(ControlsTest, RightClickSelectsOnlyWhenAsked) {
    start_window(kThreeNodes, kTreeEvents);
    TreeWidget* t = tree();
    const QPoint on_a = t->visualItemRect(t->topLevelItem(0)).topLeft() + QPoint(8, 4);
    QTest::mouseClick(t->viewport(), Qt::RightButton, {}, on_a);
    settle(20);
    // c was selected by the statements, so the right click on a has changed nothing.
    EXPECT_EQ(TreeWidget::node_text(t->currentItem()), "c");
    host_->engine.fire_event("nothing", true, 0, false);
    // The same field that `rightclickselect(1)` sets, changed here directly between the two
    // clicks.
    t->right_click_select = true;
    QTest::mouseClick(t->viewport(), Qt::RightButton, {}, on_a);
    settle(20);
    EXPECT_EQ(TreeWidget::node_text(t->currentItem()), "a");
}

TEST_F(ControlsTest, ChangeWaitsForTheChangeDelay) {
    start_window(std::string(kThreeNodes) + "\n  treeview.&w.changedelay(400)", kTreeEvents);
    TreeWidget* t = tree();
    // Longer than the delay of 400 ms, so these changes have fired before the variable is cleared.
    // A late one would be appended to it, and the comparison with "a" below could never hold.
    settle(450);  // the changes of the statements themselves
    host_->engine.set_variable("changed", "");
    QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, t->visualItemRect(t->topLevelItem(0)).center());
    settle(30);
    // Only about 30 ms have passed of the 400, so the change must still be waiting.
    EXPECT_EQ(var("changed"), "");
    EXPECT_TRUE(wait_for([&] { return var("changed") == "a"; }));
}

TEST_F(ControlsTest, WindowClosedInsideItsOwnChangeHandler) {
    // Building the tree fires changes as well. Without the `&armed` guard the handler would close
    // the window before the test has clicked anything.
    start_window(kThreeNodes, "event.treeview:onchange:grp\n  if(&armed == 1)\n    var.inc(changes)\n"
                              "    window.&w.close\n  if.end\nevent.end\n");
    settle(30);
    ASSERT_TRUE(host_->windows.occupied(1));
    host_->engine.set_variable("armed", "1");
    TreeWidget* t = tree();
    ASSERT_NE(t, nullptr);
    // The handler closes the window as a result of this click on its own tree. `t` must not be
    // used from here on.
    QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, t->visualItemRect(t->topLevelItem(0)).center());
    settle(50);
    EXPECT_FALSE(host_->windows.occupied(1));
    // The handler ran once; closing the window did not fire another change.
    EXPECT_EQ(var("changes"), "1");
    // `tree()` looks the widget up anew, so null shows that it has gone together with its window.
    EXPECT_EQ(tree(), nullptr);
}

TEST_F(ControlsTest, NewWindowAtAClosedIndexGetsAFreshTree) {
    start_window("  treeview.&w.multistyle.enabled(1)\n  treeview.&w.selecteditem.new(a)\n  window.&w.close\n"
                 "  &w2 = window.create(1, grp, 0, 1, 1, 0, 0)\n  &got = treeview.&w2.selecteditem.text.get()");
    // The closed window's index is used again, which is what makes leftovers of the old tree
    // possible. The empty text and the style switch being off show that none are carried over.
    EXPECT_EQ(var("w2"), "1");
    EXPECT_EQ(var("got"), "");
    ASSERT_NE(tree(), nullptr);
    EXPECT_FALSE(tree()->multi_style);
    EXPECT_EQ(tree()->parentWidget(), win(1));
}

TEST_F(ControlsTest, EditedTextBecomesTheNodesAndItIsSelected) {
    start_window(std::string(kThreeNodes) + "\n  treeview.&w.selecteditem.new(d, 1)", kTreeEvents);
    TreeWidget* t = tree();
    auto* editor = t->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr) << "new(d, 1) starts editing";
    // The editor opens with the text "d"; selecting it makes the typed text replace it.
    editor->selectAll();
    QTest::keyClicks(editor, "Renamed");
    // The selection is moved away while the editor is still open. The new text must reach the node
    // being edited and not the current one, and accepting it must bring the selection back to that
    // node.
    t->setCurrentItem(t->topLevelItem(0));
    QTest::keyClick(editor, Qt::Key_Return);
    settle(20);
    EXPECT_EQ(tree_shape(*t), "a,b,c,Renamed");
    EXPECT_EQ(TreeWidget::node_text(t->currentItem()), "Renamed");
}

TEST_F(ControlsTest, DropRulesPlaceTheNode) {
    // The tree starts as "a,b,c(c1)". `drop_node` is called directly, so the rules are checked
    // without a real pointer drag.
    start_window(std::string(kThreeNodes) + "\n  treeview.&w.selecteditem.newchild(c1)");
    TreeWidget* t = tree();
    auto* a = t->topLevelItem(0);
    auto* b = t->topLevelItem(1);
    const QRect ra = t->visualItemRect(a);
    // Node a remains the first row through all the moves below, so its two rectangles stay valid
    // for the later drops.
    const QRect label_a = t->label_rect(t->indexFromItem(a));
    // b onto a's label: a's last child.
    EXPECT_TRUE(t->drop_node(b, label_a.center()));
    EXPECT_EQ(tree_shape(*t), "a(b),c(c1)");
    // c1 onto empty space below the rows: the last top-level node.
    EXPECT_TRUE(t->drop_node(t->topLevelItem(1)->child(0), QPoint(100, 280)));
    // After the first drop c is the second top-level node, which is why
    // `topLevelItem(1)->child(0)` was c1.
    EXPECT_EQ(tree_shape(*t), "a(b),c,c1");
    // c1 onto b's indent: before b.
    const QRect rb = t->visualItemRect(t->topLevelItem(0)->child(0));
    // c1 is now the third top-level node. A point 3 pixels left of b's rectangle lies in its
    // indent, so c1 goes in front of b under the same parent.
    EXPECT_TRUE(t->drop_node(t->topLevelItem(2), QPoint(rb.left() - 3, rb.center().y())));
    EXPECT_EQ(tree_shape(*t), "a(c1,b),c");
    // Right of a label: nothing happens.
    EXPECT_FALSE(t->drop_node(t->topLevelItem(1), QPoint(label_a.right() + 40, ra.center().y())));
    // A node never goes into itself.
    EXPECT_FALSE(t->drop_node(a, t->label_rect(t->indexFromItem(a->child(1))).center()));
    // Both refused drops have left the tree as it was.
    EXPECT_EQ(tree_shape(*t), "a(c1,b),c");
}

}  // namespace
}  // namespace vyr::test
