// liborrel-browser.so: the web engine, loaded on the first browser a script makes.
#include <QCoreApplication>
#include <QDir>
#include <QOpenGLContext>
#include <QFileDialog>
#include <QFileInfo>
#include <QWebEngineDownloadRequest>
#include <QWebEngineProfile>
#include <unistd.h>

#include "browser/module/web_view.h"

// Qt's own setter of the context every GL context shares with (exported by QtGui).
void qt_gl_set_global_share_context(QOpenGLContext* context);

namespace vyr::browser {

namespace {

// A file a page offers is saved only where the user chooses; it is never opened or run.
void save_file(QWebEngineDownloadRequest* d) {
    // A page "saveas" writes: its place was chosen in the save-as dialog.
    if (d->isSavePageDownload()) return;
    WebView* from = WebView::of(d->page());
    const QString suggested = QDir(d->downloadDirectory()).filePath(d->downloadFileName());
    const QString path = QFileDialog::getSaveFileName(from ? from->frame() : nullptr, QString(), suggested);
    if (path.isEmpty()) {
        d->cancel();
        return;
    }
    const QFileInfo target(path);
    d->setDownloadDirectory(target.absolutePath());
    d->setDownloadFileName(target.fileName());
    if (from) {
        auto report = [from, d] { from->download(d->receivedBytes(), d->totalBytes(), d->isFinished()); };
        QObject::connect(d, &QWebEngineDownloadRequest::receivedBytesChanged, from, report);
        QObject::connect(d, &QWebEngineDownloadRequest::isFinishedChanged, from, report);
    }
    d->accept();
}

class Module : public WebModule {
public:
    Module() {
        // Chromium's sandbox cannot start for root; it must be off before the first profile.
        if (::geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX")) {
            qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
            note_ = QStringLiteral("browser: running as root, the web engine's sandbox is off");
        }
        // WebEngine draws through a GL context shared with the application's. Asking for it
        // at start would load the GL driver into every engine; it is made here instead, late
        // but before the first page (without it WebEngine crashes on that page).
        if (!QOpenGLContext::globalShareContext()) {
            QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
            auto* shared = new QOpenGLContext(qApp);
            if (shared->create()) qt_gl_set_global_share_context(shared);
            else why_ = QStringLiteral("no OpenGL context for the web engine");
        }
    }
    std::unique_ptr<PageView> create(int id, QWidget* parent, PageListener& listener) override {
        if (!why_.isEmpty()) return nullptr;
        if (!profile_) {
            profile_ = new QWebEngineProfile(qApp);  // off the record: nothing on disk
            QObject::connect(profile_, &QWebEngineProfile::downloadRequested, &save_file);
        }
        return std::make_unique<WebView>(profile_, id, parent, listener);
    }
    QString start_note() override { return note_; }
    QString unavailable() override { return why_; }

private:
    QWebEngineProfile* profile_ = nullptr;
    QString note_, why_;
};

}  // namespace

}  // namespace vyr::browser

extern "C" __attribute__((visibility("default"))) vyr::browser::WebModule* orrel_browser_module() {
    static vyr::browser::Module module;
    return &module;
}
