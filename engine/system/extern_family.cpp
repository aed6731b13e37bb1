// The "extern" family: other programs' windows on the desktop, and the messages between
// engines.
#include "host/qt_host.h"
#include "platform/desktop_windows.h"
#include "script/expr.h"
#include "system/engine_mailbox.h"

namespace vyr::gui {

namespace {

using R = ResultText;
using platform::WindowId;
using system::EngineMailbox;

constexpr std::size_t kTextLimit = 511;  // titles and file names handed back

// Scripts hold window handles as decimal text: handle_text writes one and this reads it back. A
// handle of 0 stands for no window.
WindowId handle(const std::string& arg) { return static_cast<WindowId>(eval_int(arg, 0)); }
std::string handle_text(WindowId w) { return std::to_string(w); }
R truth(bool b) { return bool_to_text(b); }

// The engine's single mailbox. Subsystems keeps it behind a pointer, so the reference stays good
// when other families add theirs.
EngineMailbox& mailbox(Engine& e) { return e.subsystems.get<EngineMailbox>(); }

// The mask keeps the sign bits of a negative number out of the other half when two values are
// packed: -1 gives 0xFFFF, not 0xFFFFFFFF.
std::uint32_t low16(const std::string& arg) { return static_cast<std::uint32_t>(eval_int(arg, 0)) & 0xFFFF; }

// Raw message numbers: an engine window hears them as its own input; another program's
// window understands only the close message here.
R raw_message(Engine& e, bool wait) {
    // Everything is copied out of e.args before the message goes: send() can run script handlers,
    // at once or in its wait loop, and their statements overwrite e.args.
    const WindowId to = handle(e.args[0]);
    platform::EngineMessage m;
    m.number = static_cast<std::uint32_t>(eval_int(e.args[1], 0));
    m.word = static_cast<std::uint32_t>(eval_int(e.args[2], 0));
    m.param = static_cast<std::uint32_t>(eval_int(e.args[3], 0));
    EngineMailbox& box = mailbox(e);
    if (box.own_window(to) >= 0 || platform::is_engine_window(to)) {
        if (wait) box.send(to, m);
        else box.post(to, m);
    } else if (m.number == system::msg::kClose) {
        platform::request_close(to);
    }
    // No value in either case, so a script cannot tell a handled message from one whose wait ran
    // out.
    return std::nullopt;
}

// Sends one step of a text: value is the start mark, the end mark or the number given to "send".
// The word carries this engine's main window handle, or 0 while it has none.
R text_message(Engine& e, std::uint32_t value) {
    mailbox(e).post(handle(e.args[0]), {system::msg::kText, mailbox(e).own_handle(), value, 0, 0});
    return std::nullopt;
}

R get_member(Engine& e) {
    const std::string& m = e.header[2];
    if (m == "handle") return handle_text(platform::find_top_level(e.args[0]));
    if (m == "titlefromhandle") return platform::window_title(handle(e.args[0]), kTextLimit);
    if (m == "titlefrompoint" || m == "handlefrompoint") {
        const WindowId at = platform::window_at(eval_int(e.args[0], 0), eval_int(e.args[1], 0));
        if (m == "handlefrompoint") return handle_text(at);
        return platform::window_title(at, kTextLimit);
    }
    if (m == "foregroundwindow") return handle_text(platform::foreground_window());
    if (m == "desktopwindow") return handle_text(platform::desktop_window());
    if (m == "windowmodulefilename") return platform::module_file_name(handle(e.args[0]), kTextLimit);
    if (m == "pos") {
        // A window without a rectangle gives the default one, so the script still gets four fields
        // to split. Left 10, top 20, width 300, height 200 reads "10^^20^^300^^200".
        const platform::WindowRect r = platform::outer_rect(handle(e.args[0])).value_or(platform::WindowRect{});
        return int_to_text(r.left) + "^^" + int_to_text(r.top) + "^^" + int_to_text(r.width) + "^^" +
               int_to_text(r.height);
    }
    return e.call_user_command();
}

// w and a0 refer to the engine's live header and arguments, which nested statements replace. Each
// branch must therefore return without reading them again once a call may have run script code.
R extern_family(Engine& e) {
    const std::string& w = e.header[1];
    const std::string& a0 = e.args[0];
    if (w == "get") return get_member(e);
    if (w == "activate") {
        // When nothing matches, the search gives 0 and the answer is "0" without a request to the
        // window system.
        const WindowId found = platform::find_top_level(a0);
        return truth(found != 0 && platform::activate(found));
    }
    if (w == "openicon") {
        platform::restore(handle(a0));
        return "1";
    }
    if (w == "isiconic") return truth(platform::is_iconic(handle(a0)));
    if (w == "close") {
        const WindowId found = platform::find_top_level(a0);
        return truth(found != 0 && platform::request_close(found));
    }
    if (w == "exists") return truth(platform::top_level_exists(a0, e.args[1]));
    if (w == "ishandle") return truth(platform::is_window(handle(a0)));
    if (w == "isvisible") return truth(platform::is_visible(handle(a0)));
    if (w == "isenabled") return truth(platform::accepts_input(handle(a0)));
    if (w == "sendmessage") return raw_message(e, true);
    if (w == "postmessage") return raw_message(e, false);
    if (w == "endtask") {
        mailbox(e).post(handle(a0), {system::msg::kEndTask, 0, 0, 0, 0});
        return std::nullopt;
    }
    if (w == "sendnum") {
        // Four numbers travel as two words, the first of each pair in the low half: 1 and 2 pack
        // to 0x00020001. Only the low 16 bits of each survive, so 65537 arrives as 1.
        const std::uint32_t word = low16(e.args[1]) | low16(e.args[2]) << 16;
        const std::uint32_t param = low16(e.args[3]) | low16(e.args[4]) << 16;
        mailbox(e).post(handle(a0), {system::msg::kNumbers, word, param, 0, 0});
        return std::nullopt;
    }
    if (w == "sendstart") return text_message(e, system::ReceiveState::kTextStart);
    if (w == "send") return text_message(e, static_cast<std::uint32_t>(eval_int(e.args[1], 0)));
    if (w == "sendfinish") return text_message(e, system::ReceiveState::kTextEnd);
    if (w == "received") return mailbox(e).received.text;
    if (w == "receivednum") {
        const int k = eval_int(a0, 0);
        // Checked while still signed: a negative index cast to size_t would point far outside the
        // stored numbers.
        if (k < 0 || k > 3) {
            e.report_script_error("Invalid param ID (must be 0, 1, 2 or 3)");
            return std::nullopt;
        }
        return int_to_text(mailbox(e).received.numbers[static_cast<std::size_t>(k)]);
    }
    if (w == "remotehandle") return handle_text(mailbox(e).received.remote_handle);
    return e.call_user_command();
}

}  // namespace

void install_extern_family(QtHost& h) { h.engine.set_family(Family::Extern, extern_family); }

}  // namespace vyr::gui
