// The "sci" family: source editor controls inside script windows, driven by the editing
// component's own message numbers. The component is a module loaded on the first editor.
#include <QEvent>
#include <QKeyEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <array>
#include <memory>

#include "editor/editor_component.h"
#include "editor/editor_keys.h"
#include "editor/sci_addresses.h"
#include "editor/sci_ranges.h"
#include "host/module_loader.h"
#include "host/qt_host.h"
#include "script/expr.h"
#include "windows/host_window.h"

namespace vyr::gui {

namespace {


// Sends Tab, Shift+Tab and the arrows to the editor as the component's commands.
class KeyRouter : public QObject {
public:
    KeyRouter(QObject* parent, editor::Editor* ed) : QObject(parent), editor_(ed) {}
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return false;
        auto* key = static_cast<QKeyEvent*>(event);
        auto command = sci::key_command(key->key(), key->modifiers());
        if (!command) return false;
        editor_->send(command->message, command->w, command->l);
        return true;
    }

private:
    editor::Editor* editor_;
};

struct SciTable final : editor::EditorListener {
    // Editor numbers are small: 0 to 255.
    static constexpr int kSize = 256;
    struct Slot {
        QPointer<QWidget> widget;  // gone with its window
        editor::Editor* editor = nullptr;
        int window = -1;
        QPointer<QWidget> parent;
        int undo_open = 0;  // undo groups the script began and has not ended
    };
    std::array<Slot, kSize> editors;
    int highest = -1;
    int author = 0, code = 0, ch = 0;  // the last notification
    QtHost* host = nullptr;
    editor::EditorComponent* component = nullptr;
    bool load_failed = false;
    QObject posts;  // notifications posted and not yet run die with the table

    ~SciTable() {
        for (Slot& s : editors)
            if (s.widget) s.editor->forget_listener();
    }

    // The editor while its window is open: a closed window's editors wait for deletion
    // with it and take no more messages.
    editor::Editor* live(const Slot& s) const {
        if (!s.widget || !s.parent || !host->windows.occupied(s.window)) return nullptr;
        return host->windows[s.window].window == s.parent ? s.editor : nullptr;
    }

    editor::Editor* at(int n) const {
        return n >= 0 && n < kSize ? live(editors[static_cast<std::size_t>(n)]) : nullptr;
    }

    // A window handles its editors' notifications from the loop: script code never runs
    // inside the component's own call, where changing the editor is not allowed.
    void notified(editor::Editor& from, int what, int character) override {
        int n = -1;
        for (int i = 0; i <= highest; ++i)
            if (live(editors[static_cast<std::size_t>(i)]) == &from) n = i;
        if (n < 0) return;
        const int window = editors[static_cast<std::size_t>(n)].window;
        QPointer<HostWindow> parent = host->windows[window].window;
        QTimer::singleShot(0, &posts, [this, n, what, character, window, parent] {
            if (!parent || host->windows[window].window != parent) return;
            author = n;
            code = what;
            ch = character;
            host->fire("sci:notify", window, false);
        });
    }

    editor::EditorComponent* load() {
        if (component || load_failed) return component;
        std::string why;
        auto entry = reinterpret_cast<editor::ComponentEntry>(
            module_symbol("editor", editor::kComponentSymbol, &why));
        component = entry ? entry() : nullptr;
        if (!component) {
            load_failed = true;
            host->trace("editor component not available: " + why);
        }
        return component;
    }
};

int editor_number(const std::string& word) {
    // The number word must be a number: "abc" names no editor.
    if (word.empty() || !is_int_expression(word)) return -1;
    return eval_int(word, -1);
}

ResultText create(QtHost& h, SciTable& t, int n) {
    auto& a = h.engine.args;
    if (n < 0 || n >= SciTable::kSize) return "0";
    editor::EditorComponent* component = t.load();
    if (!component) return "0";
    const int w = h.named_window(a[0]);
    if (w < 0) return "0";
    SciTable::Slot& slot = t.editors[static_cast<std::size_t>(n)];
    if (QWidget* old = slot.widget) {
        // The number's old editor goes: nothing could reach it any more.
        slot.editor->forget_listener();
        old->hide();
        old->deleteLater();
    }
    editor::Editor* ed = component->create(h.windows[w].window, &t);
    slot = {};
    if (!ed) return "1";  // as when the system refuses the window
    QWidget* widget = ed->widget();
    widget->setGeometry(eval_int(a[1], 0), eval_int(a[2], 0), eval_int(a[3], 200), eval_int(a[4], 200));
    widget->installEventFilter(new KeyRouter(widget, ed));
    widget->show();
    slot.widget = widget;
    slot.editor = ed;
    slot.window = w;
    slot.parent = h.windows[w].window;
    t.highest = std::max(t.highest, n);
    return "1";
}

sci::Param param(bool text, const std::string& arg) {
    sci::Param p;
    p.is_text = text;
    if (text) p.text = arg;
    else p.number = eval_int(arg, 0);
    return p;
}

std::intptr_t raw(const sci::Param& p) {
    return p.is_text ? reinterpret_cast<std::intptr_t>(p.text.data()) : static_cast<std::intptr_t>(p.number);
}

// Whether the numbers and the moment suit the component (see sci_ranges.h).
bool sound_call(editor::Editor* ed, SciTable::Slot& slot, unsigned int message, std::int64_t w, std::int64_t l) {
    auto ask = [ed](unsigned int query) { return ed->send(query, 0, 0); };
    if (!sci::numbers_fit(message, w, l, ask)) return false;
    if (message == sci::kEndUndo && slot.undo_open == 0) return false;
    if (message == sci::kAutoComplete && ask(sci::kAutoActive) == 0) return false;
    return true;
}

ResultText send_message(QtHost& h, editor::Editor* ed, SciTable::Slot* slot, const std::string& how) {
    auto& a = h.engine.args;
    const auto message = static_cast<unsigned int>(eval_int(a[0], 0));
    // The parameters' texts stay alive here until the component has answered.
    const std::string w_text = a[1], l_text = a[2];
    const sci::Param w = param(how.size() > 0 && how[0] == 's', w_text);
    const sci::Param l = param(how.size() > 1 && how[1] == 's', l_text);
    if (!ed || !sci::may_send(message, w, l) || !sound_call(ed, *slot, message, raw(w), raw(l))) return "0";
    const long answer = ed->send(message, static_cast<std::uintptr_t>(raw(w)), raw(l));
    if (message == sci::kBeginUndo) ++slot->undo_open;
    if (message == sci::kEndUndo) --slot->undo_open;
    return std::to_string(answer);
}

// The component fills a buffer of the script's length plus one; the text ends where the
// component says, at the buffer's end or at a zero byte, whichever comes first.
ResultText get_string(QtHost& h, editor::Editor* ed, SciTable::Slot* slot) {
    auto& a = h.engine.args;
    const auto message = static_cast<unsigned int>(eval_int(a[0], 0));
    const std::int64_t asked = std::max<std::int64_t>(eval_int(a[2], 0), 0);
    const sci::AddressRule rule = sci::address_rule(message);
    const bool sized = rule.l == sci::Use::SizedBuffer;
    if (!ed || asked == 0 || (rule.l != sci::Use::Buffer && !sized)) return std::string();
    if (rule.w != sci::Use::Number && rule.w != sci::Use::Text) return std::string();
    const std::string key = a[1];
    std::intptr_t w = rule.w == sci::Use::Text ? reinterpret_cast<std::intptr_t>(key.c_str()) : eval_int(key, 0);
    if (rule.w == sci::Use::Number && !sound_call(ed, *slot, message, w, 0)) return std::string();
    std::size_t room;
    if (sized) {
        // The component writes as much as the word parameter says: never past the buffer.
        w = std::min<std::intptr_t>(w, static_cast<std::intptr_t>(asked));
        if (w < 1) return std::string();
        room = static_cast<std::size_t>(w);
    } else {
        const long need = ed->send(message, static_cast<std::uintptr_t>(w), 0);
        if (need < 0) return std::string();
        room = static_cast<std::size_t>(need);
    }
    std::string buffer(room + 2, '\0');
    const long got = ed->send(message, static_cast<std::uintptr_t>(w), reinterpret_cast<std::intptr_t>(buffer.data()));
    const auto cut = static_cast<std::size_t>(std::clamp<std::int64_t>(got, 0, std::min<std::int64_t>(asked, static_cast<std::int64_t>(room))));
    buffer.resize(cut);
    buffer.resize(std::min(cut, buffer.find('\0')));
    return buffer;
}

ResultText sci_family(Engine& e) {
    QtHost& h = QtHost::of(e);
    auto& t = e.subsystems.get<SciTable>();
    t.host = &h;
    const std::string& w = e.header[1];
    const std::string& m = e.header[2];
    if (w == "eventauthor") return int_to_text(t.author);
    if (w == "messagereceived") return int_to_text(t.code);
    if (w == "charreceived") return int_to_text(t.ch);
    const int n = editor_number(w);
    if (m == "create") return create(h, t, n);
    editor::Editor* ed = t.at(n);
    SciTable::Slot* slot = ed ? &t.editors[static_cast<std::size_t>(n)] : nullptr;
    if (m == "sendmessage") return send_message(h, ed, slot, e.header[3]);
    if (m == "getstring") return get_string(h, ed, slot);
    if (m == "pos") {
        if (ed) {
            auto& a = e.args;
            ed->widget()->setGeometry(eval_int(a[0], 0), eval_int(a[1], 0), eval_int(a[2], 100),
                                      eval_int(a[3], 100));
            ed->widget()->update();
        }
        return std::nullopt;
    }
    if (m == "setfocus") {
        if (ed) ed->widget()->setFocus(Qt::OtherFocusReason);
        return std::nullopt;
    }
    return e.call_user_command();
}

}  // namespace

void install_sci_family(QtHost& h) {
    h.engine.set_family(Family::Sci, sci_family);
}

}  // namespace vyr::gui
