#pragma once
// A script window (index 1, group "grp", at 50,50, 300 x 300) whose "load" runs the
// statements a test gives; its tree and input box are then at hand.
#include <QTemporaryDir>
#include <string>

#include "controls/input_boxes.h"
#include "controls/tree_views.h"
#include "engine_fixture.h"

namespace vyr::test {

class ControlsTest : public EngineTest {
protected:
    // Starts an engine whose window 1 runs `statements` on load; `more` adds events.
    void start_window(const std::string& statements, const std::string& more = "") {
        start("event.load\n"
              "  &w = window.create(1, grp, 0, 1, 1, 0, 0)\n"
              "  window.&w.pos(50, 50, 300, 300)\n" +
              statements + "\nevent.end\n" + more);
        settle(30);
    }
    // Runs statements as the event "go" (synchronously) in the running engine.
    void run(const std::string& name = "go") { host_->engine.fire_event(name, true, 0, false); }
    gui::TreeWidget* tree(int i = 1) {
        auto* t = host_->engine.subsystems.find<gui::TreeViews>();
        return t ? t->find(i) : nullptr;
    }
    gui::InputBox* box(int i = 1) {
        auto* b = host_->engine.subsystems.find<gui::InputBoxes>();
        return b ? b->find(i) : nullptr;
    }
    // Lets the loop run until the condition holds, for at most five seconds.
    template <class Condition>
    static bool wait_for(Condition holds) {
        for (int waited = 0; waited < 5000 && !holds(); waited += 20) settle(20);
        return holds();
    }
    // A file in the test's own folder, with `bytes` in it when given.
    std::string file(const char* name, const std::string& bytes = {}) {
        const std::string p = dir_.filePath(name).toStdString();
        if (!bytes.empty()) {
            QFile f(QString::fromStdString(p));
            f.open(QIODevice::WriteOnly);
            f.write(bytes.data(), static_cast<qint64>(bytes.size()));
        }
        return p;
    }
    static std::string read_file(const std::string& p) {
        QFile f(QString::fromStdString(p));
        if (!f.open(QIODevice::ReadOnly)) return "<missing>";
        const QByteArray b = f.readAll();
        return std::string(b.constData(), static_cast<std::size_t>(b.size()));
    }
    QTemporaryDir dir_;
};

// The nodes of a tree as "a(b,c(d)),e".
inline std::string tree_shape(const gui::TreeWidget& t) {
    std::string out;
    const auto add = [&](const auto& self, QTreeWidgetItem* n) -> void {
        out += gui::TreeWidget::node_text(n);
        if (n->childCount() == 0) return;
        out += "(";
        for (int i = 0; i < n->childCount(); ++i) {
            if (i) out += ",";
            self(self, n->child(i));
        }
        out += ")";
    };
    for (int i = 0; i < t.topLevelItemCount(); ++i) {
        if (i) out += ",";
        add(add, t.topLevelItem(i));
    }
    return out;
}

}  // namespace vyr::test
