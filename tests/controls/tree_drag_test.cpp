// Nodes dragged with the real pointer (XTest through xdotool): the drop rules of the tree.
// The drag runs a loop of its own until the button comes up, so the whole gesture is one
// xdotool run that the test waits for while its own loop turns.
#include <QProcess>
#include <QStandardPaths>

#include "controls_fixture.h"

namespace vyr::test {
namespace {

class TreeDrag : public ControlsTest {
protected:
    void SetUp() override {
        if (QStandardPaths::findExecutable("xdotool").isEmpty()) GTEST_SKIP() << "xdotool is not installed";
        start_window("  treeview.&w.pos(0, 0, 300, 300)\n  treeview.&w.visible(1)\n"
                     "  treeview.&w.selecteditem.new(a)\n  treeview.&w.selecteditem.new(b)\n"
                     "  treeview.&w.selecteditem.new(c)\n  treeview.&w.selecteditem.newchild(c1)",
                     "event.treeview:onchange:grp\n  var.inc(changes)\nevent.end\n");
        settle(100);
        ASSERT_EQ(tree_shape(*tree()), "a,b,c(c1)");
    }
    QPoint screen(QPoint viewport) { return tree()->viewport()->mapToGlobal(viewport); }
    // Press on `from`, move there in steps, release on `to`.
    void drag(QPoint from, QPoint to) {
        const QPoint a = screen(from), b = screen(to);
        QStringList args{"mousemove", QString::number(a.x()), QString::number(a.y()), "sleep", "0.2", "mousedown", "1"};
        for (int step = 1; step <= 6; ++step) {
            const QPoint p = a + (b - a) * step / 6;
            args << "sleep" << "0.1" << "mousemove" << QString::number(p.x()) << QString::number(p.y());
        }
        args << "sleep" << "0.3" << "mouseup" << "1";
        QProcess x;
        x.start("xdotool", args);
        ASSERT_TRUE(x.waitForStarted());
        for (int waited = 0; waited < 10'000 && x.state() != QProcess::NotRunning; waited += 20) settle(20);
        settle(100);
    }
    QPoint label_centre(QTreeWidgetItem* n) { return tree()->label_rect(tree()->indexFromItem(n)).center(); }
};

TEST_F(TreeDrag, NodeDroppedOnAnotherBecomesItsLastChild) {
    gui::TreeWidget* t = tree();
    drag(label_centre(t->topLevelItem(0)), label_centre(t->topLevelItem(2)));
    EXPECT_EQ(tree_shape(*t), "b,c(c1,a)");
    EXPECT_EQ(gui::TreeWidget::node_text(t->currentItem()), "a");
}

TEST_F(TreeDrag, NodeDroppedOnEmptySpaceBecomesTheLastTopLevelNode) {
    gui::TreeWidget* t = tree();
    t->expandAll();
    settle(50);
    drag(label_centre(t->topLevelItem(0)), QPoint(100, 250));
    EXPECT_EQ(tree_shape(*t), "b,c(c1),a");
}

TEST_F(TreeDrag, NodeDroppedOnAnIndentGoesBeforeIt) {
    gui::TreeWidget* t = tree();
    t->expandAll();
    settle(50);
    const QRect c1 = t->visualItemRect(t->topLevelItem(2)->child(0));
    drag(label_centre(t->topLevelItem(0)), QPoint(c1.left() - 4, c1.center().y()));
    EXPECT_EQ(tree_shape(*t), "b,c(a,c1)");
}

}  // namespace
}  // namespace vyr::test
