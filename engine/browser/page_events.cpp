// What browsers report, turned into "browser:" events, and the "vyr:" and "mailto:" links.
#include <QDesktopServices>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <array>
#include <cctype>

#include "browser/browser_table.h"
#include "host/module_loader.h"
#include "host/qt_host.h"
#include "platform/text.h"

namespace vyr::browser {

namespace {

std::string lower(std::string s) {
    // The cast matters: tolower() is undefined for negative values, which bytes of UTF-8 text
    // become where char is signed.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// `word` must be in lower case already, since only the text is lowered: "VYR:run" matches "vyr:".
bool starts_with_word(const std::string& text, const char* word) {
    const std::string w(word);
    return text.size() >= w.size() && lower(text.substr(0, w.size())) == w;
}

// Status texts lose blanks and control characters at both ends.
std::string trimmed(std::string s) {
    // Without the cast, UTF-8 bytes from 0x80 up could compare as negative and be cut off as
    // blanks.
    auto junk = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
    while (!s.empty() && junk(s.back())) s.pop_back();
    std::size_t i = 0;
    while (i < s.size() && junk(s[i])) ++i;
    return s.substr(i);
}

}  // namespace

BrowserTable::BrowserTable() = default;

BrowserTable::~BrowserTable() {
    // The input filter goes first, while the pages still exist; then each slot is woken before its
    // page is destroyed.
    input_filter.reset();
    for (BrowserSlot& s : browsers) {
        s.wake();
        s.page.reset();
    }
}

WebModule* BrowserTable::load() {
    // Both outcomes are remembered. After a failure module_error is set, and later calls return
    // nullptr without trying to load again.
    if (module || !module_error.empty()) return module;
    std::string why;
    auto entry = reinterpret_cast<ModuleEntry>(gui::module_symbol("browser", kModuleEntry, &why));
    WebModule* m = entry ? entry() : nullptr;
    // A module that loads but reports that it cannot make browsers is handled like a missing one,
    // with its own reason kept.
    if (m && !m->unavailable().isEmpty()) why = qt::from_qt(m->unavailable()), m = nullptr;
    if (!m) {
        // This must not stay empty, because an empty module_error means that loading has not
        // failed yet.
        module_error = why.empty() ? "the web engine is not available" : why;
        if (host) host->trace("browser: not available: " + module_error);
        return nullptr;
    }
    // Told once per process: the sandbox is switched once, for every engine.
    static bool noted = false;
    if (!noted && host && !m->start_note().isEmpty()) {
        host->trace(qt::from_qt(m->start_note()));
        noted = true;
    }
    module = m;
    return module;
}

PageView* BrowserTable::page(int id) {
    if (id < 0 || id >= kBrowsers) return nullptr;
    BrowserSlot& s = browsers[static_cast<std::size_t>(id)];
    return s.filled && !s.gone ? s.page.get() : nullptr;
}

int BrowserTable::id_of_view(const QObject* o) const {
    for (int id = kBrowsers - 1; id >= 0; --id) {
        const BrowserSlot& s = browsers[static_cast<std::size_t>(id)];
        if (!s.filled || s.gone || !s.page) continue;
        // Climbs from the object through its parents, so the frame itself and everything inside it
        // give the browser's id. A frame that is already null matches nothing.
        for (const QObject* p = o; p; p = p->parent())
            if (p == s.page->frame()) return id;
    }
    return -1;
}

void BrowserTable::fire(const char* name, int id, bool sync, bool suffix) {
    // Mind the order: host->fire() takes suffix before sync, the reverse of this method.
    if (host) host->fire(name, id, suffix, sync);
}

void BrowserTable::load_started(int id) { fire("browser:download:begin", id, false); }

void BrowserTable::load_progress(int id, int percent) {
    BrowserSlot& s = browsers[static_cast<std::size_t>(id)];
    // Page loading uses the same two fields as file downloads, here as a percentage of 100;
    // download() stores byte counts in them.
    s.download_current = percent;
    s.download_max = 100;
    fire("browser:download:progress", id, false);
}

void BrowserTable::load_finished(int id, bool ok, int status) {
    BrowserSlot& s = browsers[static_cast<std::size_t>(id)];
    fire("browser:download:complete", id, false);
    if (ok) {
        // The complete event above is fired for every outcome. Success adds these two, a failure
        // with a nonzero status adds the error event, and a failure with status 0 adds nothing.
        fire("browser:documentcomplete", id, false);
        fire("browser:_documentcomplete", id, true);
    } else if (status != 0) {
        event_frame.clear();
        // The status is set before the event so that its handlers can read it.
        navigate_status = std::to_string(status);
        s.cancel = false;
        fire("browser:navigate:error", id, true);
    }
    s.wake();
}

void BrowserTable::url_changed(int id, const QString& url) {
    browsers[static_cast<std::size_t>(id)].current_url = qt::from_qt(url);
    fire("browser:_navigatecomplete", id, true);
    fire("browser:navigatecomplete", id, false);
}

void BrowserTable::title_changed(int id, const QString&) {
    fire("browser:titlechange", id, true);
    fire("browser:_titlechange", id, true, true);
}

void BrowserTable::link_hovered(int id, const QString& url) {
    if (!host || host->engine.closing) return;
    browsers[static_cast<std::size_t>(id)].status_text = trimmed(qt::from_qt(url));
    fire("browser:statuschange", id, false);
    fire("browser:_statuschange", id, true);
}

bool BrowserTable::before_navigate(int id, const QString& address, bool) {
    BrowserSlot& s = browsers[static_cast<std::size_t>(id)];
    // The view hands addresses percent-encoded; the script sees them as written.
    std::string url = qt::from_qt(QUrl::fromPercentEncoding(address.toUtf8()));
    // WebEngine names no frames.
    event_frame.clear();
    if (starts_with_word(url, "vyr:")) {
        // Taken from the encoded address, not from `url`, where every escape is already decoded:
        // "vyr:run=a%20b%26c" gives "run=a b%26c".
        std::string raw = link_command_text(qt::from_qt(address).substr(4));
        s.status_text = raw;
        // The command runs only when this synchronous event returns 0 and manual_command is off.
        // The navigation is refused either way, so the page stays.
        if (host && host->fire("browser:vyrcommand", id, false, true) == 0 && !manual_command) {
            // Run from the event loop rather than inside the web engine's own callback, so a
            // command that navigates this browser again starts a navigation of its own.
            QTimer::singleShot(0, [this, id, raw] { page_command(id, raw, 0); });
        }
        return false;
    }
    // A bare "mailto:" is exactly 7 characters long and goes on as an ordinary navigation.
    if (starts_with_word(url, "mailto:") && url.size() > 7) {
        if (manual_mailto) {
            // Cut from the original address, so the script gets it still percent-encoded.
            s.mailto = qt::from_qt(address).substr(7);
            fire("browser:mailtorequest", id, false);
        } else {
            QDesktopServices::openUrl(QUrl(address));
        }
        return false;
    }
    s.current_url = url;
    // Cleared first, or a cancel left from an earlier navigation would stop this one. The second
    // event is synchronous, so its handlers have run by the time the flag is read.
    s.cancel = false;
    fire("browser:beforenavigate", id, false);
    fire("browser:_beforenavigate", id, true);
    return !s.cancel;
}

// The link's own navigation starts and is refused; until the page has settled, page
// queries would lose their answers, so the command waits for that (briefly).
void BrowserTable::page_command(int id, std::string text, int tries) {
    PageView* p = page(id);
    // At most 100 waits of 10 ms, about a second; then the command runs even if the page is still
    // loading. A browser that has closed meanwhile does not hold it up.
    if (p && p->loading() && tries < 100) {
        QTimer::singleShot(10, [this, id, text, tries] { page_command(id, text, tries + 1); });
        return;
    }
    if (!host) return;
    if (!run_page_command(*host, text)) fire("browser:command:error", id, false);
    // Events the command queued run from the idle step.
    host->schedule_idle();
}

// WebEngine hands link addresses percent-encoded. Blanks and quotes are decoded as links
// have always written them; the escapes WebEngine adds to what a page writes plainly
// (letters beyond ASCII, carets, braces, bars, backslashes, back quotes, angle brackets)
// are undone too. Any other escape stays as written.
std::string link_command_text(const std::string& encoded) {
    auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    std::string out;
    out.reserve(encoded.size());
    for (std::size_t i = 0; i < encoded.size(); ++i) {
        // The bounds check leaves an escape cut short at the end, such as "%4", as it is.
        if (encoded[i] == '%' && i + 2 < encoded.size() && hex(encoded[i + 1]) >= 0 && hex(encoded[i + 2]) >= 0) {
            const auto byte = static_cast<unsigned char>(hex(encoded[i + 1]) * 16 + hex(encoded[i + 2]));
            // "%5E" is 5 * 16 + 14 = 94, a caret, and is decoded; "%26" is 38, an ampersand, and
            // stays. Bytes from 0x80 are copied singly, so "%C3%A9" comes out as the two UTF-8
            // bytes of one letter.
            if (byte >= 0x80 || std::string_view(" \"^{}|\\`<>").find(static_cast<char>(byte)) != std::string_view::npos) {
                out += static_cast<char>(byte);
                // Skips the two digits; the loop steps past the percent sign. Decoded bytes are
                // not scanned again.
                i += 2;
                continue;
            }
        }
        out += encoded[i];
    }
    return out;
}

bool run_page_command(gui::QtHost& h, const std::string& text) {
    // Only the first equals sign splits: "Run Me=a=b" calls "runme" with the single argument
    // "a=b". Without one, the whole text is the name and the arguments stay empty.
    const std::size_t eq = text.find('=');
    std::string name = text.substr(0, eq);
    name.erase(std::remove(name.begin(), name.end(), ' '), name.end());
    name = lower(name);
    std::array<std::string, 13> args;
    if (eq != std::string::npos) args[0] = text.substr(eq + 1);
    // A text such as "=x" has no name and is reported to the caller as a failure.
    if (name.empty()) return false;
    return h.engine.call_function_sync(name, args);
}

bool BrowserTable::new_window(int id) {
    BrowserSlot& s = browsers[static_cast<std::size_t>(id)];
    fire("browser:newwindow", id, false);
    if (starts_with_word(s.current_url, "vyr:") || starts_with_word(s.current_url, "qex:")) return false;
    // Only the mode '0' refuses the window here; every other character allows it.
    return s.new_window_mode != '0';
}

void BrowserTable::geometry_request(int id) { fire("browser:clienttohostwindow", id, false); }

void BrowserTable::renderer_gone(int id, int status) {
    BrowserSlot& s = browsers[static_cast<std::size_t>(id)];
    navigate_status = std::to_string(status);
    event_frame.clear();
    s.cancel = false;
    fire("browser:navigate:error", id, true);
    s.wake();
}

void BrowserTable::download(int id, qint64 received, qint64 total, bool finished) {
    BrowserSlot& s = browsers[static_cast<std::size_t>(id)];
    // Script values are ints, so a count beyond INT32_MAX is held at 2147483647, while -1 for an
    // unknown total passes unchanged.
    auto as_int = [](qint64 v) { return static_cast<int>(std::clamp<qint64>(v, -1, INT32_MAX)); };
    s.download_current = as_int(received);
    s.download_max = as_int(total);
    fire(finished ? "browser:download:complete" : "browser:download:progress", id, false);
}

void BrowserTable::closed(int id) {
    BrowserSlot& s = browsers[static_cast<std::size_t>(id)];
    // The page object is kept, because a call waiting in ask() may still be using it; page()
    // returns nullptr for the slot from now on.
    s.gone = true;
    s.wake();
}

bool BrowserTable::page_input(int id, QEvent* event) {
    // Without a host nothing is swallowed and the page gets its input.
    return host && filter_page_input(*host, *this, id, event);
}

}  // namespace vyr::browser
