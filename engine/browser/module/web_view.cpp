/*
 * Wraps one web page in a frame, a view and a page object, and turns WebEngine's signals into
 * listener calls that carry the browser's number. Commands run the other way: navigate() and
 * action() drive the page, while a request gate, found again as the page's child, adds headers or
 * blocks requests when offline. Both directions share loading_: commands and signals set it, and a
 * waiting caller polls it. run_script() and print() turn WebEngine's later answers into blocking
 * calls through nested event loops, so other events are handled while they wait.
 */
#include "browser/module/web_view.h"

#include <QDateTime>
#include <QEvent>
#include <QWebEngineCookieStore>
#include <QDialog>
#include <QDialogButtonBox>
#include <QEventLoop>
#include <QFileDialog>
#include <QFormLayout>
#include <QLabel>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebEngineHistory>
#include <QWebEngineHttpRequest>
#include <QWebEngineLoadingInfo>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInterceptor>
#include <memory>

namespace vyr::browser {

namespace {

// The world the engine's helper code runs in: pages share the document with it but cannot
// see or replace its functions.
constexpr quint32 kOwnWorld = QWebEngineScript::ApplicationWorld + 7;

// Offline: only what needs no network.
class OfflineGate : public QWebEngineUrlRequestInterceptor {
public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;
    bool offline = false;
    QByteArray no_cache_url;  // the next request for this address bypasses the cache
    void interceptRequest(QWebEngineUrlRequestInfo& info) override {
        const QString scheme = info.requestUrl().scheme();
        // Returns before the no-cache mark is looked at, so a request blocked while offline leaves
        // the mark in place for a later one.
        if (offline && scheme != "file" && scheme != "data" && scheme != "about" && scheme != "qrc") {
            info.block(true);
            return;
        }
        if (!no_cache_url.isEmpty() && info.requestUrl().toEncoded() == no_cache_url) {
            info.setHttpHeader("Cache-Control", "no-cache");
            info.setHttpHeader("Pragma", "no-cache");
            no_cache_url.clear();
        }
    }
};

}  // namespace

bool Page::acceptNavigationRequest(const QUrl& url, NavigationType, bool main_frame) {
    return listener_.before_navigate(id_, url.toString(QUrl::FullyEncoded), main_frame);
}

// Pages a browser opens live in top-level windows of their own; the engine keeps no more
// than a few at once, so a page that opens windows in a loop cannot flood the desktop.
QWebEnginePage* Page::createWindow(WebWindowType) {
    // Counted over all browsers together, since the variable is static. The listener is asked
    // first, so it hears of a request even when 16 windows are open; returning nullptr refuses the
    // window.
    static int open_windows = 0;
    constexpr int kMaxOpen = 16;
    if (!listener_.new_window(id_) || open_windows >= kMaxOpen) return nullptr;
    auto* window = new QWebEngineView;
    window->setAttribute(Qt::WA_DeleteOnClose);
    auto* page = new QWebEnginePage(profile(), window);
    window->setPage(page);
    ++open_windows;
    QObject::connect(window, &QObject::destroyed, [] { --open_windows; });
    QObject::connect(page, &QWebEnginePage::windowCloseRequested, window, &QWidget::close);
    window->resize(800, 600);
    window->show();
    return page;
}

void Page::javaScriptAlert(const QUrl& origin, const QString& msg) {
    if (!silent) QWebEnginePage::javaScriptAlert(origin, msg);
}
bool Page::javaScriptConfirm(const QUrl& origin, const QString& msg) {
    // A silent page gets the answer of a user who cancelled.
    return silent ? false : QWebEnginePage::javaScriptConfirm(origin, msg);
}
bool Page::javaScriptPrompt(const QUrl& origin, const QString& msg, const QString& def, QString* result) {
    return silent ? false : QWebEnginePage::javaScriptPrompt(origin, msg, def, result);
}

// Builds frame, view and page as a chain of Qt parents, so deleting the frame takes the other two
// along. With a null parent the frame has no window to go with.
WebView::WebView(QWebEngineProfile* profile, int id, QWidget* parent, PageListener& l)
    : id_(id), listener_(l) {
    frame_ = new QWidget(parent, Qt::Widget);
    frame_->setObjectName(QStringLiteral("TfBrowser"));
    // The form's own place and size until the script places it.
    frame_->setGeometry(1437, 387, 235, 204);
    view_ = new QWebEngineView(frame_);
    view_->setObjectName(QStringLiteral("wBrowser"));
    view_->setGeometry(0, 0, 113, 97);
    page_ = new Page(profile, id, l, view_);
    page_->view = this;
    page_->setUrlRequestInterceptor(new OfflineGate(page_));
    // "vyr:" and "mailto:" links must reach the navigation test instead of an error page.
    page_->settings()->setUnknownUrlSchemePolicy(QWebEngineSettings::AllowAllUnknownUrlSchemes);
    // Pages may ask for windows; the family decides (createWindow).
    page_->settings()->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, true);
    view_->setPage(page_);
    view_->setContextMenuPolicy(Qt::NoContextMenu);

    QObject::connect(page_, &QWebEnginePage::loadStarted, [this] {
        loading_ = started_ = true;
        listener_.load_started(id_);
    });
    QObject::connect(page_, &QWebEnginePage::loadProgress, [this](int p) { listener_.load_progress(id_, p); });
    QObject::connect(page_, &QWebEnginePage::loadingChanged, [this](const QWebEngineLoadingInfo& info) {
        // loadStarted has dealt with the start already; what is left are the ways a load can end.
        if (info.status() == QWebEngineLoadingInfo::LoadStartedStatus) return;
        loading_ = false;
        const bool ok = info.status() == QWebEngineLoadingInfo::LoadSucceededStatus;
        const bool stopped = info.status() == QWebEngineLoadingInfo::LoadStoppedStatus;
        // Status 0 means stopped; a failure always has a code.
        const int code = ok || stopped ? 0 : (info.errorCode() ? info.errorCode() : -1);
        listener_.load_finished(id_, ok, code);
        watch_input();
    });
    QObject::connect(page_, &QWebEnginePage::urlChanged,
                     [this](const QUrl& u) { listener_.url_changed(id_, u.toString(QUrl::FullyEncoded)); });
    QObject::connect(page_, &QWebEnginePage::titleChanged, [this](const QString& t) { listener_.title_changed(id_, t); });
    QObject::connect(page_, &QWebEnginePage::linkHovered, [this](const QString& u) { listener_.link_hovered(id_, u); });
    QObject::connect(page_, &QWebEnginePage::geometryChangeRequested, [this](const QRect&) { listener_.geometry_request(id_); });
    QObject::connect(page_, &QWebEnginePage::renderProcessTerminated,
                     [this](QWebEnginePage::RenderProcessTerminationStatus s, int) {
                         loading_ = false;
                         listener_.renderer_gone(id_, static_cast<int>(s));
                         // An empty page again, ready for the next navigation, unless the
                         // script has already started one.
                         const int asked = navigations_;
                         QTimer::singleShot(0, page_, [this, asked] {
                             if (navigations_ == asked) page_->setHtml(QString());
                         });
                     });
    // Fires both when the parent window deletes the frame and when the destructor below does, so
    // closed() can arrive while this object is being destroyed.
    QObject::connect(frame_, &QObject::destroyed, [this] { listener_.closed(id_); });
    view_->installEventFilter(this);
    watch_input();
}

WebView::~WebView() {
    if (frame_) {
        frame_->removeEventFilter(this);
        delete frame_;
    }
}

// The page's input reaches a child widget that WebEngine makes and may make again.
void WebView::watch_input() {
    if (!view_) return;
    QWidget* proxy = view_->focusProxy();
    if (proxy && proxy != watched_proxy_) {
        proxy->installEventFilter(this);
        watched_proxy_ = proxy;
    }
}

bool WebView::eventFilter(QObject* watched, QEvent* event) {
    // ChildAdded can come while the child is still being built, so the look for a new input widget
    // waits for the next turn of the event loop.
    if (watched == view_ && event->type() == QEvent::ChildAdded) QTimer::singleShot(0, view_, [this] { watch_input(); });
    // The filter sits on the view too, but just for the event above; keys and clicks are passed on
    // from the input widget alone.
    if (watched != watched_proxy_) return false;
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::ShortcutOverride:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
        return listener_.page_input(id_, event);
    default: return false;
    }
}

// Leads from a page WebEngine hands over back to its WebView. Windows made by createWindow() hold
// a plain QWebEnginePage, so they give nullptr, and their navigations do not go through
// before_navigate().
WebView* WebView::of(QWebEnginePage* page) {
    auto* p = dynamic_cast<Page*>(page);
    return p ? p->view : nullptr;
}

QString WebView::url() const { return page_ ? page_->url().toString(QUrl::FullyEncoded) : QString(); }

void WebView::navigate(const QString& url, const QString& headers, bool no_history, bool no_cache) {
    (void)no_history;  // WebEngine keeps every page in its history; see the family's notes
    QWebEngineHttpRequest request{QUrl::fromUserInput(url)};
    for (const QString& line : headers.split(QRegularExpression("[\r\n]+"), Qt::SkipEmptyParts)) {
        const qsizetype colon = line.indexOf(':');
        // Splits at the first colon, so "X-Test: a:b" gives the name "X-Test" and the value "a:b".
        // Lines with no colon, or with one in first place, are skipped.
        if (colon <= 0) continue;
        request.setHeader(line.left(colon).trimmed().toLatin1(), line.mid(colon + 1).trimmed().toUtf8());
    }
    if (no_cache) {
        request.setHeader("Cache-Control", "no-cache");
        request.setHeader("Pragma", "no-cache");
        // Arms the gate as well, with the address in the encoded form it compares; the first match
        // uses the mark up.
        if (auto* gate = page_->findChild<OfflineGate*>()) gate->no_cache_url = request.url().toEncoded();
    }
    // Set here and not left to loadStarted, which may come later: a caller that waits for the load
    // tests loading() as soon as this returns.
    started_ = true;
    loading_ = true;
    ++navigations_;
    page_->load(request);
}

void WebView::action(const char* what) {
    const QByteArray w(what);
    if (w == "back") page_->triggerAction(QWebEnginePage::Back);
    else if (w == "forward") page_->triggerAction(QWebEnginePage::Forward);
    else if (w == "stop") {
        page_->triggerAction(QWebEnginePage::Stop);
        loading_ = false;
    } else if (w == "reload") page_->triggerAction(QWebEnginePage::Reload);
    else if (w == "reload-nocache") page_->triggerAction(QWebEnginePage::ReloadAndBypassCache);
}

void WebView::set_zoom(double factor) { page_->setZoomFactor(factor); }
void WebView::set_silent(bool on) { page_->silent = on; }
void WebView::set_offline(bool on) {
    if (auto* gate = page_->findChild<OfflineGate*>()) gate->offline = on;
}

std::optional<QVariant> WebView::run_script(const QString& code, bool own_world, int timeout_ms) {
    // The answer may come after the wait gave up, or never: it then finds nobody waiting.
    struct Wait {
        QEventLoop loop;
        std::optional<QVariant> answer;
    };
    auto wait = std::make_shared<Wait>();
    std::weak_ptr<Wait> weak = wait;
    page_->runJavaScript(code, own_world ? kOwnWorld : quint32(QWebEngineScript::MainWorld), [weak](const QVariant& v) {
        if (auto w = weak.lock()) {
            w->answer = v;
            w->loop.quit();
        }
    });
    // quit() on a loop that is not running has no effect, so an answer that came during the call
    // above must skip the loop, or the wait would last until the timeout.
    if (!wait->answer) {
        QTimer::singleShot(timeout_ms, &wait->loop, &QEventLoop::quit);
        QObject::connect(frame_, &QObject::destroyed, &wait->loop, &QEventLoop::quit);
        wait->loop.exec();
    }
    // Empty after a timeout or when the frame went away first; a script that returned nothing
    // gives a filled result holding an invalid QVariant.
    return wait->answer;
}

QImage WebView::grab() {
    if (!frame_) return {};
    // The frame clips the view, so the shot leaves out what place() pushed past its edges.
    return frame_->grab().toImage();
}

void WebView::dialog(const char* which) {
    const QByteArray w(which);
    if (w == "print") print(false);
    else if (w == "pagesetup") print(true);
    else if (w == "saveas") save_as();
    else if (w == "property") properties();
    else if (w == "options") options();
}

void WebView::print(bool setup_only) {
    static QPrinter printer;  // page setup is remembered for the next print
    if (setup_only) {
        QPageSetupDialog d(&printer, frame_);
        d.exec();
        return;
    }
    QPrintDialog d(&printer, frame_);
    if (d.exec() != QDialog::Accepted) return;
    QEventLoop loop;
    QObject::connect(view_, &QWebEngineView::printFinished, &loop, &QEventLoop::quit);
    // Returns before the job is done, so the loop holds this call until printFinished. The printer
    // must outlive the job, which its static lifetime ensures.
    view_->print(&printer);
    loop.exec();
}

void WebView::save_as() {
    const QString path = QFileDialog::getSaveFileName(frame_, QString(), page_->title() + ".html",
                                                      QStringLiteral("Web page, complete (*.html *.htm)"));
    if (path.isEmpty()) return;
    // Starts a save-page download; the profile's download handler lets that kind through without
    // asking for a place again.
    page_->save(path, QWebEngineDownloadRequest::CompleteHtmlSaveFormat);
}

void WebView::properties() {
    QDialog d(frame_);
    d.setWindowTitle(QStringLiteral("Properties"));
    auto* form = new QFormLayout;
    // Runs before the dialog is shown, so it may hold it back by up to 5 seconds; without an
    // answer the row stays empty.
    const auto modified = run_script(QStringLiteral("document.lastModified"), true, 5000);
    const QSizeF size = page_->contentsSize();
    form->addRow(QStringLiteral("Title:"), new QLabel(page_->title()));
    form->addRow(QStringLiteral("Address:"), new QLabel(page_->url().toString()));
    form->addRow(QStringLiteral("Size:"), new QLabel(QStringLiteral("%1 x %2").arg(size.width()).arg(size.height())));
    form->addRow(QStringLiteral("Modified:"), new QLabel(modified ? modified->toString() : QString()));
    auto* box = new QVBoxLayout(&d);
    box->addLayout(form);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &d, &QDialog::accept);
    box->addWidget(buttons);
    d.exec();
}

// The engine's own small options dialog: what the page keeps (cache and cookies).
void WebView::options() {
    QDialog d(frame_);
    d.setWindowTitle(QStringLiteral("Browser options"));
    auto* box = new QVBoxLayout(&d);
    auto* cache = new QPushButton(QStringLiteral("Clear the cache"));
    auto* cookies = new QPushButton(QStringLiteral("Delete the cookies"));
    // The module gives one profile to the browsers it makes, so both buttons act on the cache and
    // cookies of all of them, not just this page's.
    QObject::connect(cache, &QPushButton::clicked, [this] { page_->profile()->clearHttpCache(); });
    QObject::connect(cookies, &QPushButton::clicked, [this] { page_->profile()->cookieStore()->deleteAllCookies(); });
    box->addWidget(cache);
    box->addWidget(cookies);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close);
    // A Close button reports rejected, not accepted.
    QObject::connect(buttons, &QDialogButtonBox::rejected, &d, &QDialog::reject);
    box->addWidget(buttons);
    d.exec();
}

}  // namespace vyr::browser
