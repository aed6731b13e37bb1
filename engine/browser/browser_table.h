#pragma once
// BrowserTable: the 30 browsers of one engine and the state the browser family keeps,
// made on the family's first statement (a script that never hosts a page pays nothing).
#include <QEventLoop>
#include <QObject>
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "browser/web_module.h"
#include "script/result.h"

namespace vyr::gui {
class QtHost;
}

namespace vyr::browser {

inline constexpr int kBrowsers = 30;

struct BrowserSlot {
    bool filled = false;
    std::unique_ptr<PageView> page;  // none when the web engine could not make one
    int parent = 0;                  // BrowserParent
    bool scrollbars_shown = true;    // ScrollbarsShown
    std::string status_text;         // StatusText
    std::string current_url;         // CurrentUrl
    std::string mailto;              // MailtoAddress
    bool cancel = false;             // CancelFlag
    char new_window_mode = 0;        // NewWindowMode
    int download_current = 0, download_max = 0;
    bool gone = false;                // its parent window took it along
    std::vector<QEventLoop*> waits;   // navigations waiting for the load to end
    void wake() {
        for (QEventLoop* l : waits) l->quit();
    }
};

class BrowserTable : public PageListener {
public:
    BrowserTable();
    ~BrowserTable() override;
    gui::QtHost* host = nullptr;
    WebModule* module = nullptr;  // loaded on the first browser
    std::string module_error;
    std::array<BrowserSlot, kBrowsers> browsers;
    bool manual_command = false;  // ManualCommand
    bool manual_mailto = false;   // ManualMailto
    std::string event_frame;      // EventFrame
    std::string navigate_status;  // NavigateStatus
    std::optional<int> scrollbar_width;  // ScrollBarWidth
    std::unique_ptr<QObject> input_filter;  // the application-wide right-click filter

    // The module, loaded on first use; nullptr when the web engine cannot be had.
    WebModule* load();
    // The browser's page view, when the browser exists and still has one.
    PageView* page(int id);
    int id_of_view(const QObject* widget) const;

    // PageListener
    void load_started(int id) override;
    void load_progress(int id, int percent) override;
    void load_finished(int id, bool ok, int status) override;
    void url_changed(int id, const QString& url) override;
    void title_changed(int id, const QString& title) override;
    void link_hovered(int id, const QString& url) override;
    bool before_navigate(int id, const QString& url, bool main_frame) override;
    bool new_window(int id) override;
    void geometry_request(int id) override;
    void renderer_gone(int id, int status) override;
    void download(int id, qint64 received, qint64 total, bool finished) override;
    void closed(int id) override;
    bool page_input(int id, QEvent* event) override;

private:
    void fire(const char* name, int id, bool sync, bool suffix = false);
    void page_command(int id, std::string text, int tries);
};

// The text of a "vyr:" link's command from the address WebEngine hands over (after "vyr:").
std::string link_command_text(const std::string& encoded);

// Runs a page command: the function named before the first "=", with the rest as its
// argument. False when the function could not be run to its end.
bool run_page_command(gui::QtHost& h, const std::string& text);

// Page content commands (browser:<id>:execscript, getsource, html, field, selection).
ResultText page_content(gui::QtHost& h, BrowserTable& t, int id);

// The selection's plain text as scripts get it: blank lines gone, lines ended by LF.
std::string clean_selection_text(std::string text);

// What the key filter asks of a page: the tag of the focused field ("TEXTAREA", "INPUT" or
// empty), the tag at a point of the view, the cleaned selected text; and its edits.
std::string caret_kind(PageView& p);
std::string tag_at(PageView& p, int x, int y);
std::string selected_text(PageView& p);
void insert_plain_text(PageView& p, const std::string& text);
void delete_selection(PageView& p);

// The key and mouse filter; true swallows the event.
bool filter_page_input(gui::QtHost& h, BrowserTable& t, int id, QEvent* event);
// Right clicks in mode 0 are dropped in every window of the engine.
std::unique_ptr<QObject> make_right_click_filter(gui::QtHost& h);

}  // namespace vyr::browser
