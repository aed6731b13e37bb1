// The "system" family: facts about the machine and the engine, small services, the
// clipboard, starting and opening documents, and message boxes.
#include <dlfcn.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QScreen>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "files/package.h"
#include "files/paths.h"
#include "host/qt_host.h"
#include "platform/machine_facts.h"
#include "platform/semaphores.h"
#include "platform/text.h"
#include "script/expr.h"
#include "system/shell_open.h"
#include "windows/draw_internal.h"

namespace vyr::gui {

// Defined in system_dialog.cpp. It is declared outside the unnamed namespace below, because a
// declaration in there would name a different function, local to this file.
ResultText system_dialog(Engine& e);

namespace {

using R = ResultText;

constexpr int kClipboardText = 255999;
constexpr int kComputerName = 15;
constexpr int kUserName = 255;

// What the system family remembers for the engine.
struct SystemState {
    // Read when the state is made and again whenever a script asks for "os"; "plateform" answers
    // from this copy without asking the system.
    int platform_id = platform::os_version().platform_id;
};

// Only the first character counts: "1" and "10" are on, while "0", "true" and an empty argument
// are off.
bool on(const std::string& a) {
    return !a.empty() && a[0] == '1';
}

// The power supply folder is read anew on each call, even though only the one value named by the
// third header word is returned.
R battery(Engine& e) {
    const platform::PowerStatus p = platform::read_power_status("/sys/class/power_supply");
    const std::string& w = e.header[2];
    if (w == "aclinestatus") return int_to_text(p.ac_line);
    if (w == "lifepercent") return int_to_text(p.life_percent);
    if (w == "lifetime") return std::to_string(p.life_seconds);
    if (w == "fulllifetime") return std::to_string(p.full_life_seconds);
    if (w == "batteryflag") return int_to_text(p.flags);
    return e.call_user_command();
}

R memory_info() {
    // If the file cannot be read, a default MemoryStatus stands in, so scripts still get three
    // fields. They are joined by "^^": a load of 40 percent with 8000000 KB in total and 4800000
    // KB available reads "40^^8000000^^4800000".
    const auto m = platform::read_memory_status("/proc/meminfo").value_or(platform::MemoryStatus{});
    return int_to_text(m.load_percent) + "^^" + std::to_string(m.total_kb) + "^^" +
           std::to_string(m.available_kb);
}

R load_library(const std::string& file) {
    // Only a file that is there: the loader's own search would also look in folders the
    // script did not name.
    std::error_code ec;
    // An absolute path contains a slash, and dlopen searches its library folders only for names
    // without one.
    const std::filesystem::path p = std::filesystem::absolute(map_script_path(file), ec);
    if (ec || file.empty() || !std::filesystem::is_regular_file(p, ec)) return "0";
    // RTLD_NOW makes a library with unresolved symbols fail here instead of at a later call, and
    // RTLD_LOCAL keeps its symbols from libraries loaded afterwards. The handle is not kept, so
    // the library stays loaded after this returns.
    return bool_to_text(dlopen(p.c_str(), RTLD_NOW | RTLD_LOCAL) != nullptr);
}

void set_priority(const std::string& level) {
    // Nice values run from -20 to 19, and a lower one gets more processor time. "normal" keeps the
    // 0 set here, and an unknown level returns before anything is changed.
    int nice_value = 0;
    if (level == "high")
        nice_value = -5;
    else if (level == "low")
        nice_value = 19;
    else if (level != "normal")
        return;
    // The engine's thread alone; a raise the system refuses leaves the priority as it was.
    setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), nice_value);
}

// The third header word is the action and the fourth the kind of data. A pair that matches no
// branch falls through to the user command at the end.
R clipboard(Engine& e) {
    QClipboard* cb = QGuiApplication::clipboard();
    const std::string& w = e.header[2];
    const std::string& q = e.header[3];
    if (w == "clear") {
        cb->clear();
        return std::nullopt;
    }
    if (w == "get" && q == "format") {
        const QMimeData* d = cb->mimeData();
        // The image is tested first, so a clipboard that offers both an image and text reports
        // "bitmap".
        if (d && d->hasImage()) return std::string("bitmap");
        if (d && d->hasText()) return std::string("text");
        return std::string("unknown");
    }
    if (w == "get" && q == "text") {
        // Cut before converting: a clipboard of 100 MB must not be copied whole.
        QString t = cb->text();
        // This cut counts UTF-16 units. The text is cut again after conversion, since its length
        // can change there.
        t.truncate(kClipboardText);
        return qt::cut_text(qt::from_qt(t), kClipboardText);
    }
    if ((w == "get" || w == "set") && q == "image") {
        // Both directions need an existing picture: "set" copies from it to the clipboard and
        // "get" replaces its contents.
        Picture* pic = draw::find_image(QtHost::of(e), e.args[0]).picture;
        if (!pic) {
            e.report_script_error("Invalid image.");
            return std::nullopt;
        }
        if (w == "set") {
            cb->setImage(pic->image);
        } else if (QImage im = cb->image(); !im.isNull()) {
            // A clipboard without an image never gets here and leaves the picture untouched. The
            // conversion gives three bytes per pixel and drops any alpha channel, so bits has to
            // be set to 24 along with it.
            pic->image = im.convertToFormat(QImage::Format_RGB888);
            pic->bits = 24;
        }
        return std::nullopt;
    }
    if (w == "set" && q == "text") {
        cb->setText(qt::to_qt(e.args[0]));
        return std::nullopt;
    }
    return e.call_user_command();
}

R names(const std::string& w) {
    if (w == "getcomputername") {
        char host[256] = {};
        // The buffer starts zeroed and its last byte is never offered to gethostname, so the name
        // is terminated even if it was cut short. A failure or an empty name yields no result.
        if (gethostname(host, sizeof host - 1) != 0 || !*host) return std::nullopt;
        return qt::cut_text(host, kComputerName);
    }
    // The effective user decides, not the one who logged in. The entry lives in storage that a
    // later lookup may overwrite, so the name is used at once.
    const passwd* pw = getpwuid(geteuid());
    if (!pw || !pw->pw_name) return std::nullopt;
    return qt::cut_text(pw->pw_name, kUserName);
}

// The second header word picks the service. Words that match nothing here, or nothing in a group
// such as "winapi", are passed to call_user_command, so a new built-in word takes precedence over
// a user command of that name.
R system_family(Engine& e) {
    QtHost& h = QtHost::of(e);
    const std::string& w = e.header[1];
    const std::string& a0 = e.args[0];
    // Read first: any library call below may change it.
    const int last_errno = errno;
    if (w == "battery") return battery(e);
    if (w == "vyrengine") {
        const std::string& m = e.header[2];
        if (m == "countinstances") return int_to_text(platform::count_instances("sem_dedazaziv"));
        if (m == "version") return std::string(kEngineVersion);
        if (m == "filename") return qt::from_qt(QCoreApplication::applicationFilePath());
        return e.call_user_command();
    }
    if (w == "ignorecriticalerrors") return std::nullopt; // the desktop shows no such boxes here
    if (w == "winapi") {
        if (e.header[2] == "lasterror") return int_to_text(last_errno);
        // Without a usable argument the message is for the errno saved on entry. The text is
        // copied into a string because strerror may reuse its buffer.
        if (e.header[2] == "errormsg") return std::string(std::strerror(eval_int(a0, last_errno)));
        return e.call_user_command();
    }
    if (w == "getmemoryinfo") return memory_info();
    if (w == "loadlibrary") return load_library(a0);
    if (w == "lasterror") return e.last_error;
    if (w == "priority") {
        set_priority(a0);
        return std::nullopt;
    }
    if (w == "doevents") {
        e.host().pump_messages();
        return std::nullopt;
    }
    if (w == "beep") {
        QApplication::beep();
        return std::nullopt;
    }
    if (w == "plateform") return int_to_text(e.subsystems.get<SystemState>().platform_id);
    if (w == "os") {
        const platform::OsVersion v = platform::os_version();
        // Keeps the remembered platform id in step with the version just read.
        e.subsystems.get<SystemState>().platform_id = v.platform_id;
        return platform::os_name(v.platform_id, v.major, v.minor);
    }
    if (w == "clipboard") return clipboard(e);
    if (w == "language") return platform::language_name(platform::user_locale());
    // Scripts get the shell's result code as it is: above 32 means success, such as 42 for opened,
    // while 2 means the file was not found. "print" and "explore" drop their codes.
    if (w == "execute") return int_to_text(system::shell_open(a0, e.args[1], e.args[2]));
    if (w == "print") {
        system::shell_print(a0);
        return std::nullopt;
    }
    if (w == "explore") {
        // An empty argument opens the current folder.
        system::shell_open(a0.empty() ? std::string(".") : a0, {}, {});
        return std::nullopt;
    }
    if (w == "getcolors") {
        const QScreen* scr = QGuiApplication::primaryScreen();
        // Without a primary screen, as when no display is attached, the depth is 0.
        return int_to_text(scr ? scr->depth() : 0);
    }
    if (w == "getcomputername" || w == "getusername") return names(w);
    if (w == "_showintaskbar") {
        h.show_in_taskbar = on(a0);
        return std::nullopt;
    }
    if (w == "_hidden") {
        h.hidden_mode = on(a0);
        return std::nullopt;
    }
    // Accepted without effect; returning here keeps the word from reaching call_user_command.
    if (w == "_debugmode") return std::nullopt;
    if (w == "_objectversion") {
        h.version = a0;
        return std::nullopt;
    }
    if (w == "createuniqueid") return make_random_id(random_source(e));
    if (w == "message") {
        e.host().show_message(a0);
        return std::nullopt;
    }
    if (w == "dialog") return system_dialog(e);
    return e.call_user_command();
}

} // namespace

void install_system_family(QtHost& h) {
    h.engine.set_family(Family::System, system_family);
}

} // namespace vyr::gui
