/*
 * Puts one browser on Qt WebEngine behind the PageView interface. WebView keeps the frame widget,
 * the view and the page together, while Page overrides the engine's hooks for navigation, new
 * windows and script dialogs. Both keep the browser's id and a reference to a PageListener, so the
 * listener must outlive them.
 */
#pragma once
// The WebEngine side of one browser.
#include <QPointer>
#include <QWebEnginePage>
#include <QWebEngineView>

#include "browser/web_module.h"

namespace vyr::browser {

class Page : public QWebEnginePage {
public:
    Page(QWebEngineProfile* profile, int id, PageListener& l, QObject* parent)
        : QWebEnginePage(profile, parent), id_(id), listener_(l) {}
    bool silent = false;
    class WebView* view = nullptr;  // the browser it belongs to

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool main_frame) override;
    QWebEnginePage* createWindow(WebWindowType type) override;
    void javaScriptAlert(const QUrl& origin, const QString& msg) override;
    bool javaScriptConfirm(const QUrl& origin, const QString& msg) override;
    bool javaScriptPrompt(const QUrl& origin, const QString& msg, const QString& def, QString* result) override;

private:
    int id_;
    PageListener& listener_;
};

// QObject is a base so that the object can serve as an event filter. There is no Q_OBJECT here, so
// the class has no signals or slots of its own; adding it would mean naming QObject first, as moc
// demands.
class WebView : public PageView, public QObject {
public:
    WebView(QWebEngineProfile* profile, int id, QWidget* parent, PageListener& l);
    ~WebView() override;
    // The QPointer turns null by itself when Qt deletes the widget along with its parent, which is
    // how ask() in page_content.cpp notices a browser that closed during a wait.
    QWidget* frame() override { return frame_; }
    QWidget* view() override { return view_; }
    void navigate(const QString& url, const QString& headers, bool no_history, bool no_cache) override;
    bool loading() const override { return loading_; }
    // While this is false, page_content() treats the browser as having no page.
    bool has_document() const override { return started_; }
    QString url() const override;
    void action(const char* what) override;
    void set_zoom(double factor) override;
    void set_silent(bool on) override;
    void set_offline(bool on) override;
    std::optional<QVariant> run_script(const QString& code, bool own_world, int timeout_ms) override;
    void dialog(const char* which) override;
    QImage grab() override;

    bool eventFilter(QObject* watched, QEvent* event) override;
    // The browser showing that page, if any.
    static WebView* of(QWebEnginePage* page);
    void download(qint64 received, qint64 total, bool finished) { listener_.download(id_, received, total, finished); }

private:
    void watch_input();
    void print(bool setup_only);
    void save_as();
    void properties();
    void options();

    int id_;
    PageListener& listener_;
    QPointer<QWidget> frame_;
    QPointer<QWebEngineView> view_;
    Page* page_ = nullptr;
    QPointer<QWidget> watched_proxy_;
    bool loading_ = false;
    bool started_ = false;
    int navigations_ = 0;  // navigations the script asked for
};

}  // namespace vyr::browser
