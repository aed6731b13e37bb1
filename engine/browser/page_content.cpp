// Page content commands: the document of a browser read and changed through the engine's
// helper code in the page (page_helper.js.h), each call waiting for its answer.
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonArray>
#include <QTimer>
#include <QJsonDocument>

#include "browser/browser_table.h"
#include "browser/page_helper.js.h"
#include "host/qt_host.h"
#include "platform/text.h"
#include "script/expr.h"

namespace vyr::browser {

namespace {

// A page busy in an endless script answers nothing: the statement then has no value.
constexpr int kAnswerWaitMs = 5000;

// A call of the helper with the given arguments; nullptr arguments become JavaScript null.
class Call {
public:
    // Keeps the pointer, not a copy, so pass a string literal. The argument methods return the
    // same object for chaining, and their order is the order of the helper function's parameters.
    explicit Call(const char* fn) : fn_(fn) {}
    Call& text(const std::string& s) { return args_.append(qt::to_qt(s)), *this; }
    Call& null() { return args_.append(QJsonValue::Null), *this; }
    Call& flag(bool b) { return args_.append(b), *this; }
    Call& number(int n) { return args_.append(n), *this; }
    // Packs the first five script arguments into one array, read by the helper's first() as tag,
    // attribute name, wanted value, second name, second value. Arguments from index 5 on are
    // passed separately.
    Call& filter(const std::array<std::string, 13>& a) {
        QJsonArray f;
        for (int i = 0; i < 5; ++i) f.append(qt::to_qt(a[static_cast<std::size_t>(i)]));
        return args_.append(f), *this;
    }
    QString code() const {
        // JSON does the quoting, so quotes and line breaks in a text cannot end the JavaScript
        // string early. For fromPoint with 3, 4 and null the array is [3,4,null]; without its
        // brackets it becomes the argument list 3,4,null.
        QString list = QString::fromUtf8(QJsonDocument(args_).toJson(QJsonDocument::Compact));
        list = list.mid(1, list.size() - 2);
        // The answer comes in a list: a bare null would look like an answer the page dropped.
        return QString::fromUtf8(kPageHelper) + QStringLiteral(";[window.__vyr.%1(%2)]").arg(QLatin1String(fn_), list);
    }

private:
    const char* fn_;
    QJsonArray args_;
};

// The helper's answer. WebEngine drops answers while the page is between navigations (as
// when a "vyr:" link's own navigation was just refused): those calls are made again, within
// the one time-out.
std::optional<QVariant> ask(PageView& p, const Call& c) {
    QElapsedTimer clock;
    clock.start();
    const QString code = c.code();
    for (;;) {
        // Each retry gets only what is left of the 5000 ms: after 1200 ms the next script may wait
        // 3800.
        const int left = kAnswerWaitMs - static_cast<int>(clock.elapsed());
        if (left <= 0) return std::nullopt;
        std::optional<QVariant> got = p.run_script(code, true, left);
        if (!got) return std::nullopt;
        // Anything but a list is a dropped answer, since code() wraps every result in one. A
        // helper's own null arrives as a list holding null and ends the loop.
        if (got->typeId() == QMetaType::QVariantList) {
            const QVariantList list = got->toList();
            return list.isEmpty() ? QVariant() : list.front();
        }
        // The widget can go with its parent window while the script waits; no later answer would
        // come then.
        if (!p.frame()) return std::nullopt;
        // The 20 ms nested loop lets the navigation proceed between attempts. Other events run in
        // it too, so callers must expect engine and browser state to change across ask().
        QEventLoop pause;
        QTimer::singleShot(20, &pause, &QEventLoop::quit);
        pause.exec();
    }
}

// A string answer; none for null, a time-out or anything that is not text.
ResultText text_of(const std::optional<QVariant>& v) {
    if (!v || !v->isValid() || v->isNull() || v->typeId() != QMetaType::QString) return std::nullopt;
    return qt::from_qt(v->toString());
}

// The two flags differ in their default: an empty argument is off for flag_set() but on for
// inner_set(), which only a leading 0 turns off.
bool flag_set(const std::string& a) { return !a.empty() && a[0] == '1'; }
bool inner_set(const std::string& a) { return a.empty() || a[0] != '0'; }

ResultText html(gui::QtHost& h, PageView* p, const std::array<std::string, 6>& hw, const std::array<std::string, 13>& a) {
    Engine& e = h.engine;
    const std::string &w3 = hw[3], &w4 = hw[4], &w5 = hw[5];
    enum { Title, Bg, Links, PointAttr, PointTag, List, Content, Attr, Set, Other } what = Other;
    if (w4 == "title") what = Title;
    else if (w4 == "background" && w5 == "color") what = Bg;
    else if (w4 == "link" && w5 == "color") what = Links;
    else if (w3 == "frompoint" && w4 == "attribute") what = PointAttr;
    else if (w3 == "frompoint" && w4 == "tagname") what = PointTag;
    else if (w3 == "get" && w4 == "element" && w5 == "list") what = List;
    else if (w3 == "get" && w4 == "element" && w5 == "content") what = Content;
    else if (w3 == "get" && w4 == "element" && w5 == "attribute") what = Attr;
    else if (w3 == "set" && w4 == "element" && w5 == "content") what = Set;
    // Decided before the page is looked at, so a user-defined command of this form still runs when
    // the browser has no page.
    if (what == Other) return e.call_user_command();
    if (!p) return std::nullopt;
    switch (what) {
    case Title:
    case Bg: {
        // An empty argument reads the value and any other text sets it, so a title cannot be
        // emptied this way. After setting, the given text is returned without checking the page's
        // answer.
        Call c(what == Title ? "title" : "bg");
        if (a[0].empty()) return text_of(ask(*p, c.null()));
        ask(*p, c.text(a[0]));
        return a[0];
    }
    case Links: ask(*p, Call("links").text(a[0]).text(a[1]).text(a[2])); return std::nullopt;
    case PointAttr:
        return text_of(ask(*p, Call("fromPoint").number(eval_int(a[0], 0)).number(eval_int(a[1], 0)).text(a[2])));
    case PointTag:
        return text_of(ask(*p, Call("fromPoint").number(eval_int(a[0], 0)).number(eval_int(a[1], 0)).null()));
    case List: {
        // The variable is made before the page is asked, so it exists even when the page never
        // answers.
        const int pos = e.vars.find_or_create(a[4]);
        const auto got = ask(*p, Call("list").text(a[0]).text(a[1]).text(a[2]).text(a[3]));
        if (!got) return std::nullopt;
        const QVariantList items = got->toList();
        std::int64_t n = 0;
        // Elements are numbered from 0 in document order: three matches fill 0, 1 and 2. The loop
        // clears nothing beyond them.
        for (const QVariant& v : items) e.vars.set_element(pos, n++, qt::from_qt(v.toString()));
        return std::nullopt;
    }
    case Content: return text_of(ask(*p, Call("content").filter(a).flag(flag_set(a[5])).flag(inner_set(a[6]))));
    case Attr: return text_of(ask(*p, Call("attribute").filter(a).text(a[5])));
    case Set:
        ask(*p, Call("setContent").filter(a).text(a[5]).flag(flag_set(a[6])).flag(inner_set(a[7])));
        p->view()->update();
        return std::nullopt;
    case Other: break;
    }
    return std::nullopt;
}

ResultText field(gui::QtHost& h, PageView* p, const std::array<std::string, 6>& hw, const std::array<std::string, 13>& a) {
    const std::string& type = hw[4];
    static const std::string kTypes = "textarea::text::password::radio::checkbox";
    // A substring test, so a fragment such as "box", or an empty type, is also claimed here. With
    // a page it then fails the exact comparison and yields "not found" rather than reaching the
    // user commands.
    if (kTypes.find(type) != std::string::npos) {
        if (!p) return std::nullopt;
        if (type != "textarea" && type != "text" && type != "password" && type != "radio" && type != "checkbox")
            return std::string("not found");
        return text_of(ask(*p, Call("field").text(type).text(a[0]).text(a[1])));
    }
    if (type != "select") return h.engine.call_user_command();
    if (!p) return std::nullopt;
    // Null keys make the helper read the selection. The choice between option text and value is in
    // a[1] when reading, but in a[2] when setting, where a[1] holds the keys.
    if (hw[3] == "get") return text_of(ask(*p, Call("select").text(a[0]).null().flag(flag_set(a[1]))));
    return text_of(ask(*p, Call("select").text(a[0]).text(a[1]).flag(flag_set(a[2]))));
}

ResultText selection(PageView* p, const std::string& what, const std::array<std::string, 13>& a) {
    if (what == "get" || what == "isempty") {
        // Only a leading 0 asks for HTML; an empty argument means plain text, which alone gets its
        // line ends cleaned.
        const bool as_html = !a[0].empty() && a[0][0] == '0';
        ResultText got = p ? text_of(ask(*p, Call("selection").flag(as_html))) : std::nullopt;
        if (got && !as_html) got = clean_selection_text(std::move(*got));
        if (what == "get") return got.value_or(std::string());
        // No page and no answer both count as an empty selection.
        return bool_to_text(!got || got->empty());
    }
    if (!p) return std::nullopt;
    if (what == "paste") ask(*p, Call("paste").text(a[0]));
    else ask(*p, Call("command").text(what).text(a[0]));
    return std::nullopt;
}

}  // namespace

ResultText page_content(gui::QtHost& h, BrowserTable& t, int id) {
    Engine& e = h.engine;
    // Header and arguments are copied because ask() runs nested event loops, in which other script
    // code may replace the engine's own.
    const std::array<std::string, 6> hw{e.header[0], e.header[1], e.header[2], e.header[3], e.header[4], e.header[5]};
    std::array<std::string, 13> a;
    std::copy(e.args.begin(), e.args.end(), a.begin());
    PageView* p = t.page(id);
    // Only the pointer is dropped, with no early return: html() and field() may still have to pass
    // the statement to a user command.
    if (p && !p->has_document()) p = nullptr;
    const std::string& m = hw[2];
    if (m == "html") return html(h, p, hw, a);
    if (m == "field") return field(h, p, hw, a);
    if (m == "selection") return selection(p, hw[3], a);
    if (!p) return std::nullopt;
    if (m == "getsource") return text_of(ask(*p, Call("source")));
    // execscript: the page's own script, in the page's world; its errors stay in the page.
    std::string code = a[0];
    // Only LF is removed. A CR stays, and JavaScript still takes it as a line end.
    std::erase(code, '\n');
    const std::string lang = a[1];
    std::string l = lang;
    for (char& c : l) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (!l.empty() && l != "jscript" && l != "javascript" && l != "ecmascript") return std::nullopt;
    // Unlike ask() this neither retries nor looks at the result, but the statement still waits up
    // to 5000 ms for the script to finish.
    p->run_script(qt::to_qt(code), false, kAnswerWaitMs);
    return std::nullopt;
}

// Blank lines go and every line ends with one LF, whatever the page's line ends were.
std::string clean_selection_text(std::string text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        // "a\r\n\r\nb" becomes "a\nb": the CRs go, and an LF is dropped when the output already
        // ends in one. A leading LF is kept, as the output is still empty then.
        if (c == '\r' || (c == '\n' && !out.empty() && out.back() == '\n')) continue;
        out += c;
    }
    return out;
}

std::string caret_kind(PageView& p) { return text_of(ask(p, Call("caret"))).value_or(std::string()); }
std::string tag_at(PageView& p, int x, int y) {
    return text_of(ask(p, Call("fromPoint").number(x).number(y).null())).value_or(std::string());
}
std::string selected_text(PageView& p) {
    return clean_selection_text(text_of(ask(p, Call("selection").flag(false))).value_or(std::string()));
}
void insert_plain_text(PageView& p, const std::string& text) { ask(p, Call("command").text("insertText").text(text)); }
void delete_selection(PageView& p) { ask(p, Call("cut")); }

}  // namespace vyr::browser
