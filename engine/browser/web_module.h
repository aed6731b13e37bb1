#pragma once
// The seam between the browser family and the web engine module (liborrel-browser.so).
// The module links only Qt and Qt WebEngine; everything it knows of the engine is here.
#include <QImage>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QWidget>
#include <memory>
#include <optional>

namespace vyr::browser {

// What a page does, told to the family side. Every call comes on the GUI thread, from
// inside the web engine's own callbacks.
class PageListener {
public:
    virtual ~PageListener() = default;
    virtual void load_started(int id) = 0;
    virtual void load_progress(int id, int percent) = 0;
    // `ok` false: the load failed with `status` (an HTTP status or a network error code).
    virtual void load_finished(int id, bool ok, int status) = 0;
    virtual void url_changed(int id, const QString& url) = 0;
    virtual void title_changed(int id, const QString& title) = 0;
    virtual void link_hovered(int id, const QString& url) = 0;
    // True lets the navigation go on.
    virtual bool before_navigate(int id, const QString& url, bool main_frame) = 0;
    // True lets the page open its new window.
    virtual bool new_window(int id) = 0;
    virtual void geometry_request(int id) = 0;
    // The page's renderer ended before its time; the view shows an empty page again.
    virtual void renderer_gone(int id, int status) = 0;
    // A file the page offered was saved where the user chose: bytes so far, of `total`
    // (-1 when unknown), and whether it is complete.
    virtual void download(int id, qint64 received, qint64 total, bool finished) = 0;
    // The browser's widget went with its parent window.
    virtual void closed(int id) = 0;
    // Input on the page's view, before the page sees it. True swallows it.
    virtual bool page_input(int id, QEvent* event) = 0;
};

// One browser: a borderless child widget of a script window holding the page view.
class PageView {
public:
    virtual ~PageView() = default;
    virtual QWidget* frame() = 0;  // the borderless child; nullptr once its parent took it
    virtual QWidget* view() = 0;   // the page view inside it
    virtual void navigate(const QString& url, const QString& headers, bool no_history, bool no_cache) = 0;
    virtual bool loading() const = 0;
    virtual bool has_document() const = 0;
    virtual QString url() const = 0;
    // "back", "forward", "stop", "reload", "reload-nocache".
    virtual void action(const char* what) = 0;
    virtual void set_zoom(double factor) = 0;
    virtual void set_silent(bool on) = 0;
    virtual void set_offline(bool on) = 0;
    // Runs JavaScript in the engine's own isolated world (`own_world`) or in the page's;
    // waits in a nested loop for the answer, at most `timeout_ms`. None on time-out.
    virtual std::optional<QVariant> run_script(const QString& code, bool own_world, int timeout_ms) = 0;
    // The dialogs: "print", "pagesetup", "saveas", "property", "options".
    virtual void dialog(const char* which) = 0;
    virtual QImage grab() = 0;
};

class WebModule {
public:
    virtual ~WebModule() = default;
    virtual std::unique_ptr<PageView> create(int id, QWidget* parent, PageListener& listener) = 0;
    // A line for the engine's trace about how the web engine was started (the sandbox turned
    // off for root), or empty.
    virtual QString start_note() = 0;
    // Empty when browsers can be made; otherwise why not.
    virtual QString unavailable() = 0;
};

// The module's one entry point.
using ModuleEntry = WebModule* (*)();
inline constexpr const char* kModuleEntry = "orrel_browser_module";

}  // namespace vyr::browser
