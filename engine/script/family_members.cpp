// Every family's member statements in one place: the reference for script authors is tested
// against this table, and a test of the engine sources keeps it from falling behind the
// handlers.
#include "script/family_members.h"

#include <array>
#include <vector>

namespace vyr {

namespace {

using M = std::string_view;

// clang-format off: the tables read best packed, many members to a line.
constexpr M kBare[] = {""};
// The empty row stands for the family word alone, and ANY, being in capitals, takes whatever first
// word comes. It covers one word only: in unknown_member_word the words x, y give 1, because x
// uses up ANY and nothing is left to take y.
constexpr M kHttp[] = {"", "ANY"}; // any word: the family does nothing
// The empty row lists the bare statement. unknown_member_word skips it as soon as there is a word
// to match, so it neither helps nor blocks next and exit: nxt gives 0, and next followed by
// another word gives 1.
constexpr M kFor[] = {"", "next", "exit"};
constexpr M kIf[] = {"", "else", "end"};
constexpr M kWhile[] = {"", "end", "exit"};
// There is no empty row, so the table lists only the form with an event name. The check returns -1
// for an empty word list in every family, so this difference matters only to readers of the table
// itself.
constexpr M kDoEvent[] = {"EVENT"};
// EVENT already takes any first word, so end and exit never decide the outcome of the check; their
// rows list them as statements of their own. For the word end two kinds of row survive, EVENT and
// end, both with nothing left to read, and the result is -1.
constexpr M kEvent[] = {"EVENT", "end", "exit"};
constexpr M kFunction[] = {"NAME", "end"};

// Rows that share a first word are narrowed together: after tick the rests are get, getlastreset
// and reset. The next word must equal one of them in full, so tick.getlast gives 1 although a
// longer name starts that way.
constexpr M kTime[] = {"tick.get",      "tick.getlastreset", "tick.reset",   "chrono.start",
                       "chrono.stop",   "chrono.get",        "datetonumber", "numbertoyear",
                       "numbertomonth", "numbertoday",       "hour",         "minute",
                       "second",        "millisecond",       "day",          "month",
                       "year",          "dayofweek",         "date",         "zone",
                       "daylight"};

// Every row is a single word and none is a placeholder, so a misspelt name gives 0 and a word
// after a known name, as in abs.x, gives 1.
constexpr M kNum[] = {"compute", "eval",   "abs",         "not",         "sin",
                      "cos",     "rgb",    "red",         "green",       "blue",
                      "char",    "random", "changeangle", "getdistance", "getangle"};

// Rows that start with IMAGE accept any first word, so a typo there is noticed one word later. For
// men.create the mem rows drop out, the IMAGE rows take men as an image name, and create fits none
// of their rests: the result is 1, not 0. Words compare letter for letter, so the last row matches
// isegual in that spelling only.
constexpr M kDraw[] = {"mem.create",
                       "mem.exists",
                       "mem.delete",
                       "isequal.x",
                       "isequal.y",
                       "mx.effects",
                       "mx.deform",
                       "IMAGE.paint",
                       "IMAGE.line",
                       "IMAGE.rect",
                       "IMAGE.ellipse",
                       "IMAGE.polygon",
                       "IMAGE.getpixel",
                       "IMAGE.setpixel",
                       "IMAGE.copymode",
                       "IMAGE.width",
                       "IMAGE.height",
                       "IMAGE.size",
                       "IMAGE.pixelformat",
                       "IMAGE.text",
                       "IMAGE.text.getwidth",
                       "IMAGE.text.size",
                       "IMAGE.text.height",
                       "IMAGE.text.style",
                       "IMAGE.text.font",
                       "IMAGE.text.charset",
                       "IMAGE.text.ex",
                       "IMAGE.text.ex.getwidth",
                       "IMAGE.load",
                       "IMAGE.save",
                       "IMAGE.copyfrom.SOURCE",
                       "IMAGE.brushfrom.SOURCE",
                       "IMAGE.rotate.SOURCE",
                       "IMAGE.isegual.SOURCE"};

// No placeholder here, so an unknown first word gives 0. count is a member both alone and after
// array; the two rows do not mix, since count leaves an empty rest while array leaves count,
// countex, getstring and the others.
constexpr M kVar[] = {"array.count",  "array.countex", "array.getstring", "array.clear",
                      "array.remove", "array.insert",  "array.sort",      "inc",
                      "dec",          "free",          "exists",          "count",
                      "get",          "set",           "getname",         "getindex"};

// A single unknown word is read as a window name, so titel alone gives -1 while main.titel gives
// 1. Placeholders may also stand last, as in WINDOW.shape.from.IMAGE: main.shape.from.pic fits,
// whereas main.shape.form.pic gives 2, since form is none of the words known after shape.
constexpr M kWindow[] = {"count",
                         "create",
                         "eventauthor",
                         "cancelclose",
                         "group.getlist",
                         "group.count",
                         "exists",
                         "frompoint",
                         "WINDOW.title",
                         "WINDOW.icon",
                         "WINDOW.tooltip",
                         "WINDOW.monitor.left",
                         "WINDOW.monitor.top",
                         "WINDOW.monitor.width",
                         "WINDOW.monitor.height",
                         "WINDOW.monitor.index",
                         "WINDOW.handle",
                         "WINDOW.state",
                         "WINDOW.left",
                         "WINDOW.top",
                         "WINDOW.width",
                         "WINDOW.height",
                         "WINDOW.border.left",
                         "WINDOW.border.top",
                         "WINDOW.border.right",
                         "WINDOW.border.bottom",
                         "WINDOW.clientwidth",
                         "WINDOW.clientheight",
                         "WINDOW.clientarea",
                         "WINDOW.repaint",
                         "WINDOW.timer.enabled",
                         "WINDOW.timer.delay",
                         "WINDOW.pos",
                         "WINDOW.pos.now",
                         "WINDOW.pos.rel",
                         "WINDOW.pos.save",
                         "WINDOW.pos.load",
                         "WINDOW.create",
                         "WINDOW.getparentid",
                         "WINDOW.parent",
                         "WINDOW.parent.left",
                         "WINDOW.parent.top",
                         "WINDOW.parent.width",
                         "WINDOW.parent.height",
                         "WINDOW.zorder",
                         "WINDOW.formstyle",
                         "WINDOW.stayontop",
                         "WINDOW.zinsertafter",
                         "WINDOW.setforegroundwindow",
                         "WINDOW.bringtofront",
                         "WINDOW.sendtoback",
                         "WINDOW.group.get",
                         "WINDOW.group.set",
                         "WINDOW.enabled",
                         "WINDOW.setfocus",
                         "WINDOW.visible",
                         "WINDOW.cangoout",
                         "WINDOW.autoclose",
                         "WINDOW.movable",
                         "WINDOW.close",
                         "WINDOW.borderstyle",
                         "WINDOW.bordericon",
                         "WINDOW.transparency",
                         "WINDOW.shape.elliptic",
                         "WINDOW.shape.rect",
                         "WINDOW.shape.polygon",
                         "WINDOW.shape.load",
                         "WINDOW.shape.from.IMAGE",
                         "WINDOW.image.load",
                         "WINDOW.statusicon.show",
                         "WINDOW.statusicon.hide",
                         "WINDOW.appbar.enable",
                         "WINDOW.appbar.setpos",
                         "WINDOW.appbar.refreshpos"};

// pos and posex need separate rows because the check compares whole words and not beginnings: pose
// gives 0.
constexpr M kStr[] = {"sub",     "len",  "char",  "right", "left",    "lower",
                      "upper",   "trim", "posex", "pos",   "replace", "adjustlinebreaks",
                      "wraptext"};

// The button rows and the WINDOW rows both survive the word button, as it could be a window name.
// The next word, left, fits no WINDOW row, so from there only down, up and click remain, and
// button.left.clik gives 2.
constexpr M kMouse[] = {"x",
                        "y",
                        "cursor",
                        "visible",
                        "pos",
                        "button.left.down",
                        "button.left.up",
                        "button.left.click",
                        "button.right.down",
                        "button.right.up",
                        "button.right.click",
                        "fingerdriven",
                        "load",
                        "isovervyr",
                        "isoverqex",
                        "rightclickmode",
                        "WINDOW.x",
                        "WINDOW.y",
                        "WINDOW.cursor",
                        "WINDOW.isoverwindow"};

constexpr M kRs232[] = {"open", "send", "get", "close", "checksum"};

// With one shared first word, anything but aimotor gives 0. pos and resolution are never members
// by themselves here, yet aimotor.pos passes the check, which looks for a word that cannot fit and
// not for a name that ends early.
constexpr M kRobot[] = {"aimotor.pos.set",     "aimotor.pos.setfromarray",
                        "aimotor.pos.request", "aimotor.resolution.request",
                        "aimotor.actdown",     "aimotor.setgain",
                        "aimotor.setbound",    "aimotor.setresolution",
                        "aimotor.powerdown"};

// Only copyto is followed by a chosen name, so copyto.pic fits with any second word, while
// width.pic gives 1.
constexpr M kScreen[] = {
    "monitor.count",  "monitor.left", "monitor.top",  "monitor.width",  "monitor.height",
    "width",          "height",       "desktop.left", "desktop.top",    "desktop.width",
    "desktop.height", "getpixel",     "copyto.IMAGE", "resolution.set", "resolution.restore"};

// WINDOW takes the word global as well, so global.char gives -1 through the WINDOW.char row even
// though the global rows list only code. A literal first word does not narrow a family that also
// has placeholder rows.
constexpr M kKeyboard[] = {"keystate", "global.code", "WINDOW.code", "WINDOW.char"};

constexpr M kPath[] = {"rsc",       "temp",         "app",    "startmenu", "other",   "desktop",
                       "favorites", "programs",     "recent", "startup",   "cookies", "history",
                       "personal",  "programfiles", "system", "windows"};

// Placeholders occur at several depths. For b.html.main.title, ID takes b, html matches, ANY takes
// main and title ends the row, giving -1; with titel at the end the result is 3. Where ANY stands
// beside literal words, as with get and frompoint after html, both kinds of row survive the
// literal word. COMMAND accepts any word after selection, so paste, get and isempty are listed for
// their own sake.
constexpr M kBrowser[] = {"isavailable",
                          "manualcommand",
                          "eventframe",
                          "status",
                          "frompoint",
                          "create",
                          "ID.cancel",
                          "ID.execscript",
                          "ID.getsource",
                          "ID.html.ANY.title",
                          "ID.html.ANY.background.color",
                          "ID.html.ANY.link.color",
                          "ID.html.frompoint.attribute",
                          "ID.html.frompoint.tagname",
                          "ID.html.get.element.list",
                          "ID.html.get.element.content",
                          "ID.html.get.element.attribute",
                          "ID.html.set.element.content",
                          "ID.field.ANY.textarea",
                          "ID.field.ANY.text",
                          "ID.field.ANY.password",
                          "ID.field.ANY.radio",
                          "ID.field.ANY.checkbox",
                          "ID.field.get.select",
                          "ID.field.ANY.select",
                          "ID.selection.paste",
                          "ID.selection.get",
                          "ID.selection.isempty",
                          "ID.selection.COMMAND",
                          "ID.handle",
                          "ID.parent",
                          "ID.get.status",
                          "ID.get.url",
                          "ID.get.mailto",
                          "ID.visible",
                          "ID.pos",
                          "ID.left",
                          "ID.top",
                          "ID.width",
                          "ID.height",
                          "ID.zoom",
                          "ID.repaint",
                          "ID.scrollbar.visible",
                          "ID.navigate",
                          "ID.open",
                          "ID.newwindow",
                          "ID.gohome",
                          "ID.goback",
                          "ID.goforward",
                          "ID.gosearch",
                          "ID.stop",
                          "ID.refresh",
                          "ID.silent",
                          "ID.offline",
                          "ID.print",
                          "ID.print.pagesetup",
                          "ID.saveas",
                          "ID.copyto.IMAGE",
                          "ID.property",
                          "ID.options.connection",
                          "ID.options.general",
                          "ID.manualmailto",
                          "ID.rzbackcolor",
                          "ID.download.current",
                          "ID.download.max"};

// KIND leaves the word after sendmessage open, so ed.sendmessage.x fits whatever x is, but a
// fourth word gives 3.
constexpr M kSci[] = {"ID.create",    "ID.pos",      "ID.setfocus",     "ID.sendmessage.KIND",
                      "ID.getstring", "eventauthor", "messagereceived", "charreceived"};

constexpr M kMenu[] = {"create",    "popup.create", "popup.show",   "add.item",   "add.separator",
                       "add.popup", "item.checked", "item.enabled", "item.radio", "destroy",
                       "redraw",    "getitem",      "set"};

// A member that is also the start of longer ones keeps a row of its own. After file.load the rests
// are the empty text, decode, array and array.append; the empty one marks file.load as complete,
// and the others let the words go on. So file.load.array.append gives -1 and file.load.aray gives
// 2. Dropping the shorter row would not change the check, which accepts beginnings, but the member
// would vanish from the table.
constexpr M kDisk[] = {"file.copy",
                       "file.move",
                       "file.delete",
                       "file.exists",
                       "file.size",
                       "file.compress",
                       "file.expand",
                       "file.list",
                       "file.older",
                       "file.date.get",
                       "file.date.set",
                       "file.load",
                       "file.load.decode",
                       "file.load.array",
                       "file.load.array.append",
                       "file.save",
                       "file.save.encode",
                       "file.save.array",
                       "file.save.array.encode",
                       "file.merge",
                       "folder.create",
                       "folder.remove",
                       "folder.exists",
                       "folder.list",
                       "folder.setassystem",
                       "drive.list",
                       "drive.type",
                       "drive.freespace",
                       "drive.totalspace",
                       "drive.ffreespace",
                       "drive.label",
                       "drive.sysname",
                       "dialogbox.folder",
                       "dialogbox.open",
                       "dialogbox.save",
                       "dialogbox.save.getfilter"};

// connect and request stand both alone and with a second word, unlike queryinfo and data, which
// have rows only with one. connect.http gives 1, as only https and ftp may follow.
constexpr M kInet[] = {"isglobaloffline",
                       "setglobaloffline",
                       "islanalive",
                       "isinternetalive",
                       "isdestinationreachable",
                       "isconnected",
                       "checkconnection",
                       "close",
                       "open",
                       "connect",
                       "connect.https",
                       "connect.ftp",
                       "queryinfo.lastmodified",
                       "queryinfo.status",
                       "queryinfo.type",
                       "queryinfo.headers",
                       "request",
                       "request.https",
                       "request.url",
                       "request.close",
                       "querydataavailable",
                       "read",
                       "data.get",
                       "data.save",
                       "data.size"};

// The word channel matches its own rows and also passes as a CHANNEL name, so channel.create fits
// by the literal row and channel.play by the placeholder row. For music.error.text the result is
// 2: error is known after a channel name, but only description and code follow it.
constexpr M kSound[] = {"play",
                        "stop",
                        "volume",
                        "volume.left",
                        "volume.right",
                        "channel.isavailable",
                        "channel.create",
                        "CHANNEL.close",
                        "CHANNEL.play",
                        "CHANNEL.load",
                        "CHANNEL.stop",
                        "CHANNEL.pause",
                        "CHANNEL.mute",
                        "CHANNEL.volume",
                        "CHANNEL.balance",
                        "CHANNEL.rate",
                        "CHANNEL.selection",
                        "CHANNEL.position",
                        "CHANNEL.length",
                        "CHANNEL.status",
                        "CHANNEL.repeat",
                        "CHANNEL.error.description",
                        "CHANNEL.error.code"};

constexpr M kUdp[] = {"send",     "received",  "fromip",     "status",    "bytesreceived",
                      "fromport", "localport", "remoteport", "remotehost"};

constexpr M kFtp[] = {"connect", "changedir", "status", "uploadrestore", "bytessent", "upload"};

// After get the second word must be given whole: get.title gives 1, although titlefrompoint and
// titlefromhandle begin with it.
constexpr M kExtern[] = {"activate",
                         "openicon",
                         "isiconic",
                         "get.titlefrompoint",
                         "get.handlefrompoint",
                         "get.titlefromhandle",
                         "get.foregroundwindow",
                         "get.desktopwindow",
                         "get.handle",
                         "get.windowmodulefilename",
                         "get.pos",
                         "close",
                         "endtask",
                         "exists",
                         "ishandle",
                         "isvisible",
                         "isenabled",
                         "sendmessage",
                         "postmessage",
                         "sendnum",
                         "sendstart",
                         "send",
                         "sendfinish",
                         "received",
                         "receivednum",
                         "remotehandle"};

constexpr M kApp[] = {"booster",         "icon",        "minimize",       "restore",
                      "close",           "title",       "filename",       "name",
                      "familyid",        "version",     "getparam",       "execute",
                      "execute.hidden",  "cancelclose", "countinstances", "uninstall.create",
                      "uninstall.remove"};

// The names with a leading underscore are literals, since is_placeholder_word looks at the first
// character and an underscore lies outside A to Z. A literal added here must not begin with a
// capital, or it would take any word.
constexpr M kSystem[] = {"battery.aclinestatus",
                         "battery.lifepercent",
                         "battery.lifetime",
                         "battery.fulllifetime",
                         "battery.batteryflag",
                         "vyrengine.countinstances",
                         "vyrengine.version",
                         "vyrengine.filename",
                         "ignorecriticalerrors",
                         "winapi.lasterror",
                         "winapi.errormsg",
                         "getmemoryinfo",
                         "loadlibrary",
                         "lasterror",
                         "priority",
                         "doevents",
                         "beep",
                         "plateform",
                         "os",
                         "clipboard.clear",
                         "clipboard.get.format",
                         "clipboard.get.text",
                         "clipboard.get.image",
                         "clipboard.set.text",
                         "clipboard.set.image",
                         "language",
                         "execute",
                         "print",
                         "explore",
                         "getcolors",
                         "getcomputername",
                         "getusername",
                         "_showintaskbar",
                         "_hidden",
                         "_debugmode",
                         "_objectversion",
                         "createuniqueid",
                         "message",
                         "dialog"};

constexpr M kVyr[] = {"rebuild",           "create",  "header.get",         "currentheader.set",
                      "currentheader.get", "extract", "extracted.familyid", "code.compile"};

// Each row begins with WINDOW, so the first word is never refused. move is listed with and without
// a further word: w.move and w.move.x both fit, and w.move.x.y gives 3.
constexpr M kAnim[] = {"WINDOW.turn.left", "WINDOW.turn.right", "WINDOW.move",
                       "WINDOW.move.ANY",  "WINDOW.direction",  "WINDOW.sensibility",
                       "WINDOW.friction",  "WINDOW.speed"};

// ROOT accepts any word, so the check does not judge whether the root named after read or write
// exists. After load or save only shared is accepted, and load.other gives 1.
constexpr M kReg[] = {"load",           "load.shared",    "save",
                      "save.shared",    "read.ROOT",      "write.ROOT",
                      "createkey.ROOT", "deletekey.ROOT", "deletevalue.ROOT"};

constexpr M kShortcut[] = {"create"};

// Because of WINDOW.text.ANY.list, no third word after text is refused: w.text.colour gives -1, as
// it could still go on to list. A fourth word must then be list, so w.text.color.x gives 3.
constexpr M kInputBox[] = {"caret.x",
                           "caret.y",
                           "WINDOW.multilines",
                           "WINDOW.wordwrap",
                           "WINDOW.wantreturns",
                           "WINDOW.wanttabs",
                           "WINDOW.oemconvert",
                           "WINDOW.select",
                           "WINDOW.selection.start",
                           "WINDOW.selection.len",
                           "WINDOW.selection.text",
                           "WINDOW.selection.clear",
                           "WINDOW.selection.hide",
                           "WINDOW.cut",
                           "WINDOW.copy",
                           "WINDOW.paste",
                           "WINDOW.canundo",
                           "WINDOW.undo",
                           "WINDOW.visible",
                           "WINDOW.pos",
                           "WINDOW.editable",
                           "WINDOW.back.border",
                           "WINDOW.back.color",
                           "WINDOW.text.color",
                           "WINDOW.text.size",
                           "WINDOW.text.font",
                           "WINDOW.text.tabsstops",
                           "WINDOW.text.set",
                           "WINDOW.text.set.list",
                           "WINDOW.text",
                           "WINDOW.text.ANY.list",
                           "WINDOW.setfocus",
                           "WINDOW.scrollbar.visible"};

// Only the first word is a placeholder, so every later word must match exactly: t.text.blod gives
// 2, and t.selecteditem.text.add gives 3.
constexpr M kTreeView[] = {"WINDOW.visible",
                           "WINDOW.pos",
                           "WINDOW.loadfromfile",
                           "WINDOW.savetofile",
                           "WINDOW.autoexpand",
                           "WINDOW.enabled",
                           "WINDOW.readonly",
                           "WINDOW.rowselect",
                           "WINDOW.showbuttons",
                           "WINDOW.showlines",
                           "WINDOW.rightclickselect",
                           "WINDOW.showroot",
                           "WINDOW.sorttype",
                           "WINDOW.cursor",
                           "WINDOW.hideselection",
                           "WINDOW.hottrack",
                           "WINDOW.changedelay",
                           "WINDOW.indent",
                           "WINDOW.fullcollapse",
                           "WINDOW.fullexpand",
                           "WINDOW.back.border",
                           "WINDOW.back.color",
                           "WINDOW.text.color",
                           "WINDOW.text.size",
                           "WINDOW.text.font",
                           "WINDOW.text.bold",
                           "WINDOW.multistyle.enabled",
                           "WINDOW.multistyle.set",
                           "WINDOW.multistyle.setcolors",
                           "WINDOW.selecteditem.new",
                           "WINDOW.selecteditem.newchild",
                           "WINDOW.selecteditem.delete",
                           "WINDOW.selecteditem.text.set",
                           "WINDOW.selecteditem.text.get"};

// clang-format on

// In the order of the Family enumeration.
constexpr std::array<FamilyMembers, static_cast<std::size_t>(Family::Count)> kMembers{{
    {Family::Value, true, kBare},
    {Family::Choice, true, kBare},
    {Family::For, true, kFor},
    {Family::If, true, kIf},
    {Family::DoEvent, true, kDoEvent},
    {Family::Event, true, kEvent},
    {Family::Function, true, kFunction},
    {Family::Return, true, kBare},
    {Family::While, true, kWhile},
    {Family::Time, false, kTime},
    {Family::Num, false, kNum},
    {Family::Draw, false, kDraw},
    {Family::Var, false, kVar},
    {Family::Window, false, kWindow},
    {Family::Str, false, kStr},
    {Family::Mouse, false, kMouse},
    {Family::Rs232, false, kRs232},
    {Family::Robot, false, kRobot},
    {Family::Screen, false, kScreen},
    {Family::Keyboard, false, kKeyboard},
    {Family::Path, false, kPath},
    {Family::Browser, false, kBrowser},
    {Family::Sci, false, kSci},
    {Family::Menu, false, kMenu},
    {Family::Disk, false, kDisk},
    {Family::Http, false, kHttp},
    {Family::Inet, false, kInet},
    {Family::Sound, false, kSound},
    {Family::Udp, false, kUdp},
    {Family::Ftp, false, kFtp},
    {Family::Extern, false, kExtern},
    {Family::App, false, kApp},
    {Family::System, false, kSystem},
    {Family::Vyr, false, kVyr},
    {Family::Anim, false, kAnim},
    {Family::Reg, false, kReg},
    {Family::Shortcut, false, kShortcut},
    {Family::InputBox, false, kInputBox},
    {Family::TreeView, false, kTreeView},
}};

// Evaluated at compile time by the assertion below. family_members uses the enumerator as an
// index, so a row out of place would hand one family the members of another.
constexpr bool in_family_order() {
    // The array is sized by Family::Count, so a forgotten row is not a size error: the last
    // element is filled with zeros instead, and its family reads as Value. With 39 families that
    // element has index 38, not 0, and the comparison fails. The loop therefore catches missing
    // rows as well as swapped ones.
    for (std::size_t i = 0; i < kMembers.size(); ++i)
        if (static_cast<std::size_t>(kMembers[i].family) != i) return false;
    return true;
}
static_assert(in_family_order(), "one row per family, in the order of Family");

// Returned for Family::Count and values beyond it, so callers get an empty member list and need no
// null check.
constexpr FamilyMembers kNone{Family::Count, false, {}};

// Without a dot, find returns npos and substr takes the whole text: tick.get gives tick, abs gives
// abs, and the empty text stays empty. The result is a view into the argument and copies nothing.
std::string_view first_word(std::string_view member) {
    return member.substr(0, member.find('.'));
}

} // namespace

// The reference is to a constant with static storage, so it stays valid for the whole run. Reading
// by index relies on the row order asserted above.
const FamilyMembers& family_members(Family f) {
    const auto i = static_cast<std::size_t>(f);
    return i < kMembers.size() ? kMembers[i] : kNone;
}

// Only the first character counts, and only ASCII capitals qualify: IMAGE is a placeholder,
// _hidden and the empty text are not. The emptiness test has to come first, because front on an
// empty view is undefined.
bool is_placeholder_word(std::string_view word) {
    return !word.empty() && word.front() >= 'A' && word.front() <= 'Z';
}

// Walks all rows in step with the words, keeping for each surviving row the part not yet read.
// Tracking every candidate avoids choosing between a literal and a placeholder too early: for
// Mouse, the word x keeps the row x and also the WINDOW rows, and the next word decides which of
// them lives on.
int unknown_member_word(Family f, std::span<const std::string_view> words) {
    const auto members = family_members(f).members;
    // The members still possible after the words read so far, as their unread rest.
    std::vector<std::string_view> rest(members.begin(), members.end());
    // One pass per word. The place returned is the index in words, so the family word itself is
    // not counted.
    for (std::size_t i = 0; i < words.size(); ++i) {
        // Survivors go into a fresh list, since rest is still being read. The same rest may appear
        // more than once, as get does for Time after an empty first word, from both tick.get and
        // chrono.get; this does not affect the result.
        std::vector<std::string_view> next;
        for (std::string_view m : rest) {
            if (m.empty()) continue; // a whole member takes no further word
            // m is the unread rest, so its first word is the one that belongs at place i.
            const std::string_view head = first_word(m);
            // A row stays if the word is empty, equals the head, or meets a placeholder. An empty
            // word keeps every unfinished row: for Time, an empty word followed by reset gives -1
            // through tick.reset, and followed by x gives 1.
            if (!words[i].empty() && head != words[i] && !is_placeholder_word(head)) continue;
            // A head shorter than m means a dot follows, and the added 1 steps over it: for
            // tick.get the head has 4 characters and the rest starts at 5, giving get. Without the
            // size test, abs would ask for position 4 of 3 characters and substr would throw. The
            // empty view marks the row as fully read.
            next.push_back(head.size() < m.size() ? m.substr(head.size() + 1) : std::string_view());
        }
        // Stops at the first word that leaves no candidate. For Family::Count the list is empty
        // from the start, so any word gives 0.
        if (next.empty()) return static_cast<int>(i);
        rest = std::move(next);
    }
    // Reached when each word left at least one candidate, or when there were no words. It does not
    // require a fully read row: tick alone gives -1 for Time.
    return -1;
}

} // namespace vyr
