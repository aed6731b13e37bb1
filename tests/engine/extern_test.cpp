// The extern family between engines made in this process: each has its own windows on the
// test's X server, and every message travels through the server as between processes.
#include <xcb/xcb.h>

#include <QElapsedTimer>
#include <QtGui/qguiapplication_platform.h>

#include "engine_fixture.h"
#include "platform/engine_messages.h"
#include "system/engine_mailbox.h"

namespace {

using vyr::gui::QtHost;
using vyr::test::EngineTest;
using vyr::test::var_of;

// An engine whose main window is titled `title` and keeps what it receives.
std::string receiver(const std::string& title) {
    // The raw literal ends at the first )" so the quote just before it belongs to the script, and
    // the title lands between two script quotes. It is inserted as it is and must not contain a
    // quote itself. The counters texts, numbers, downs and clicks remain without a value until
    // their event first runs, which is how the tests recognise that nothing arrived.
    return R"(
event.load
  window.main.title(")" + title + R"(")
  window.main.pos(30, 40, 120, 90)
  &me = window.main.handle()
event.end
event.extern:received
  var.inc(texts)
  &text = extern.received()
  &from = extern.remotehandle()
event.end
event.extern:received:num
  var.inc(numbers)
  &n0 = extern.receivednum(0)
  &n1 = extern.receivednum(1)
  &n2 = extern.receivednum(2)
  &n3 = extern.receivednum(3)
event.end
event.keyboard:down
  var.inc(downs)
event.end
event.mouse:click
  var.inc(clicks)
event.end
event.terminate
  &bye = 1
event.end
)";
}

// A sender: its events are fired by the tests.
constexpr const char* kSender = R"(
event.load
  window.main.pos(300, 40, 60, 60)
  &me = window.main.handle()
event.end
event.find
  &h = extern.get.handle(&title)
event.end
event.hi
  extern.sendstart(&h)
  extern.send(&h, 104)
  extern.send(&h, 65000)
  extern.send(&h, 0)
  extern.send(&h, 105)
  extern.sendfinish(&h)
event.end
event.nums
  extern.sendnum(&h, 70000, 1, 2, 3)
event.end
event.negative
  extern.sendnum(&h, -1, 65536, 65535, 32768)
event.end
event.open_a
  extern.sendstart(&h)
  extern.send(&h, 97)
event.end
event.close_b
  extern.send(&h, 98)
  extern.sendfinish(&h)
event.end
event.other
  extern.sendstart(&h)
  extern.send(&h, 120)
  extern.sendfinish(&h)
event.end
event.flood
  extern.sendstart(&h)
  for(&i, 0, 65001)
    extern.send(&h, 120)
  for.next
  extern.sendfinish(&h)
event.end
event.ok
  extern.sendstart(&h)
  extern.send(&h, 111)
  extern.send(&h, 107)
  extern.sendfinish(&h)
event.end
event.key_sent
  extern.sendmessage(&h, 256, 65, 0)
  &after = 1
event.end
event.key_posted
  extern.postmessage(&h, 256, 66, 0)
event.end
event.click
  extern.postmessage(&h, 513, 1, 655370)
  extern.postmessage(&h, 514, 0, 655370)
event.end
event.close
  extern.postmessage(&h, 16, 0, 0)
event.end
event.end_it
  extern.endtask(&h)
event.end
)";

// All engines share one application and its event loop, so a single settle() lets sender and
// receiver both work. Tests that read a result without settling check what happened during the
// sender's own statement.
class ExternTest : public EngineTest {
protected:
    // The sender in host_, the receiver in the first other engine, found by its title.
    QtHost& pair(const std::string& title) {
        // The order matters: start() stops all engines, so the receiver can only be added after
        // it. The receiver's window must then be on the server with its title before "find" looks
        // for it.
        start(kSender);
        QtHost& r = start_other(receiver(title));
        settle(50);
        host_->engine.set_variable("title", title);
        fire("find");
        // Compares the handle found by title with the one the receiver reports for itself. If they
        // differed, everything sent later would go to some other window. The title passed to
        // pair() differs from test to test for the same reason.
        EXPECT_EQ(var("h"), var_of(r, "me"));
        return r;
    }
    // Without a second argument the event goes to the sender in host_.
    void fire(const char* event, QtHost* h = nullptr) {
        (h ? *h : *host_).engine.fire_event(event, false, -1, false);
    }
};

// Four codes are sent in one transfer and arrive as a single event. 65000 is 253 * 256 + 232, so
// its low eight bits are 232, or 0xE8. The 0 neither adds a character nor ends the text, since the
// "i" after it still arrives.
TEST_F(ExternTest, TextArrivesWithItsSenderAndTheLowEightBitsOfEachCode) {
    QtHost& r = pair("Receiver text");
    fire("hi");
    settle(100);
    EXPECT_EQ(var_of(r, "texts"), "1");
    EXPECT_EQ(var_of(r, "text"), "h\xE8i");  // 65000 inside a transfer is code 232; 0 adds nothing
    EXPECT_EQ(var_of(r, "from"), var("me"));
}

// Values wrap at 65536: 70000 - 65536 = 4464, -1 becomes 65535 and 65536 becomes 0. 32768 must
// stay positive, which would fail if the receiver read the numbers as signed.
TEST_F(ExternTest, NumbersArriveAsUnsignedSixteenBitValues) {
    QtHost& r = pair("Receiver numbers");
    fire("nums");
    settle(100);
    EXPECT_EQ(var_of(r, "numbers"), "1");
    EXPECT_EQ(var_of(r, "n0") + " " + var_of(r, "n1") + " " + var_of(r, "n2") + " " + var_of(r, "n3"), "4464 1 2 3");
    // The second event overwrites n0 to n3, so the same variables can be read again.
    fire("negative");
    settle(100);
    EXPECT_EQ(var_of(r, "n0") + " " + var_of(r, "n1") + " " + var_of(r, "n2") + " " + var_of(r, "n3"),
              "65535 0 65535 32768");
}

// The first sender opens a transfer with "a" and leaves it open, the second sends a whole "x",
// then the first adds "b" and finishes. The text "ab" with one event shows that the "x" was
// neither mixed in nor kept for later.
TEST_F(ExternTest, ASecondSenderIsIgnoredUntilTheFirstFinishes) {
    QtHost& r = pair("Receiver two");
    // r stays valid although another engine is added to others_: the vector holds pointers, so
    // growing it does not move the hosts.
    QtHost& other = start_other(kSender);
    other.engine.set_variable("title", "Receiver two");
    fire("find", &other);
    fire("open_a");
    // Lets the first sender's opening arrive before the second one begins; otherwise it would not
    // be settled which of them holds the transfer.
    settle(50);
    fire("other", &other);
    settle(50);
    fire("close_b");
    settle(100);
    EXPECT_EQ(var_of(r, "texts"), "1");
    EXPECT_EQ(var_of(r, "text"), "ab");
    EXPECT_EQ(var_of(r, "from"), var("me"));
    // Once the first has finished, the second is heard.
    fire("other", &other);
    settle(100);
    EXPECT_EQ(var_of(r, "texts"), "2");
    EXPECT_EQ(var_of(r, "text"), "x");
    EXPECT_EQ(var_of(r, "from"), var_of(other, "me"));
}

// "flood" sends more than 65000 characters in one transfer. The receiver must keep the first
// 65000, raise no event for them and be ready for the next sender.
TEST_F(ExternTest, ATextBeyondTheLimitIsCutWithoutAnEventAndTheNextOneArrives) {
    QtHost& r = pair("Receiver limit");
    fire("flood");
    // No event announces the end of this transfer, so the mailbox itself is polled until it
    // records a sender, for at most 100 * 50 ms = 5 seconds.
    for (int i = 0; i < 100 && r.engine.subsystems.get<vyr::system::EngineMailbox>().received.remote_handle == 0; ++i)
        settle(50);
    const auto& got = r.engine.subsystems.get<vyr::system::EngineMailbox>().received;
    EXPECT_EQ(got.text.size(), 65000u);
    // Zero means that no transfer is open, so the cut text does not block the next one.
    EXPECT_EQ(got.current_sender, 0u);
    EXPECT_EQ(var_of(r, "texts"), "<none>");
    fire("ok");
    settle(100);
    EXPECT_EQ(var_of(r, "texts"), "1");
    // Only "ok", so nothing of the cut text was carried over into the new transfer.
    EXPECT_EQ(var_of(r, "text"), "ok");
}

// Needs just one engine, since nothing is sent. Joining "=" with the result makes an absent value
// visible: "=" alone means the call gave nothing. The calls with valid arguments show the state
// before any message: numbers and handle 0, text empty.
TEST_F(ExternTest, ReceivedNumberIndexOutsideZeroToThreeReports) {
    start("event.go\n  &a = \"=\"extern.receivednum(4)\n  &b = \"=\"extern.receivednum(-1)\n"
          "  &c = extern.receivednum(3)\n  &d = extern.remotehandle()\n  &e = extern.received()\nevent.end\n");
    host_->engine.fire_event("go", false, -1, false);
    EXPECT_EQ(var("a"), "=");  // no value
    EXPECT_EQ(var("b"), "=");
    EXPECT_EQ(last_message(), "Invalid param ID (must be 0, 1, 2 or 3)");
    EXPECT_EQ(var("c"), "0");
    EXPECT_EQ(var("d"), "0");
    EXPECT_EQ(var("e"), "");
}

// There is deliberately no settle() between "key_sent" and its checks: the receiver must have
// counted the key while the sender's statement was still running. For the posted message the count
// is still 1 straight afterwards and becomes 2 only once the event loop has run.
TEST_F(ExternTest, ASentMessageIsHandledBeforeTheStatementReturnsAndAPostedOneLater) {
    QtHost& r = pair("Receiver keys");
    fire("key_sent");
    EXPECT_EQ(var_of(r, "downs"), "1");
    EXPECT_EQ(var("after"), "1");
    fire("key_posted");
    EXPECT_EQ(var_of(r, "downs"), "1");
    settle(100);
    EXPECT_EQ(var_of(r, "downs"), "2");
}

// The two posted messages, a press and a release at the same place, must together raise one click
// event in the receiver.
TEST_F(ExternTest, MouseMessagesAreTheWindowsOwnInput) {
    QtHost& r = pair("Receiver mouse");
    fire("click");
    settle(100);
    EXPECT_EQ(var_of(r, "clicks"), "1");
}

// The receiver's terminate event sets bye, so its value tells whether the closing events ran. The
// host object outlives its engine's closing, which is why its variables can still be read here.
TEST_F(ExternTest, TheCloseMessageEndsTheOtherEngineThroughItsClosingEvents) {
    QtHost& r = pair("Receiver close");
    fire("close");
    settle(100);
    EXPECT_TRUE(r.engine.closing);
    EXPECT_EQ(var_of(r, "bye"), "1");
    EXPECT_FALSE(host_->engine.closing);
}

// The counterpart of the test above: the window is gone and the engine is closing, but bye has no
// value because the terminate event was skipped.
TEST_F(ExternTest, EndTaskEndsTheOtherEngineWithoutItsClosingEvents) {
    QtHost& r = pair("Receiver end");
    fire("end_it");
    settle(100);
    EXPECT_TRUE(r.engine.closing);
    EXPECT_EQ(r.windows[0].window, nullptr);
    EXPECT_EQ(var_of(r, "bye"), "<none>");
    EXPECT_FALSE(host_->engine.closing);
}

TEST_F(ExternTest, ASentMessageToAWindowThatNeverAnswersReturns) {
    // A window that says it is an engine's but whose program never reads its messages.
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    // A separate connection makes the window belong to another client of the server. Nothing in
    // the test reads events from it, so a message sent there can never be answered.
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    ASSERT_FALSE(xcb_connection_has_error(c));
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_window_t mute = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, mute, screen->root, 0, 0, 10, 10, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      screen->root_visual, 0, nullptr);
    // The window is created over one connection and marked afterwards, so the request to create it
    // has to be sent off first.
    xcb_flush(c);
    ASSERT_NE(x11, nullptr);
    vyr::platform::mark_engine_window(mute);
    xcb_flush(x11->connection());
    start(kSender);
    // A handle is the X window id in decimal, so the script can be given this window without
    // searching for it by title.
    host_->engine.set_variable("h", std::to_string(mute));
    QElapsedTimer t;
    t.start();
    fire("key_sent");
    // The script went on to its next statement, so an unanswered message does not hold the sender
    // for good.
    EXPECT_EQ(var("after"), "1");
    EXPECT_GE(t.elapsed(), 4000);  // it did wait for the word that never came
    // Closing the connection also makes the server destroy the window that was created over it.
    xcb_disconnect(c);
}

// The event carries the atom the engines use but is filled with 0xFF bytes. The ordinary text sent
// afterwards must arrive as the only one, which shows that the bad event neither raised an event
// nor left a transfer half open.
TEST_F(ExternTest, AMalformedMessageOfOurAtomIsDropped) {
    QtHost& r = pair("Receiver malformed");
    xcb_connection_t* c = qApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
    // The length 14 must match the name. The 0 before it asks the server to create the atom if it
    // does not exist, so a reply always holds a usable one.
    auto* a = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, 14, "_ORREL_MESSAGE"), nullptr);
    xcb_client_message_event_t ev{};
    ev.response_type = XCB_CLIENT_MESSAGE;
    ev.format = 8;
    ev.window = static_cast<xcb_window_t>(std::stoul(var_of(r, "me")));
    ev.type = a->atom;
    // xcb allocates each reply with malloc and leaves freeing it to the caller.
    std::free(a);
    for (int i = 0; i < 20; ++i) ev.data.data8[i] = 0xFF;
    // With an empty event mask the server delivers the event to the client that created the
    // window, which is how it reaches the receiver.
    xcb_send_event(c, 0, ev.window, 0, reinterpret_cast<const char*>(&ev));
    xcb_flush(c);
    settle(50);
    fire("hi");
    settle(100);
    EXPECT_EQ(var_of(r, "texts"), "1");
    EXPECT_EQ(var_of(r, "numbers"), "<none>");
}

// A third engine looks at the receiver from outside. The expected values come from the receiver's
// own script: position (30, 40) and size 120 by 90. The point (40, 50) lies inside that area, so
// both lookups by point must find this window.
TEST_F(ExternTest, WindowsOfAnotherEngineAreFoundAndRead) {
    QtHost& r = pair("Receiver read");
    start_other(R"(
event.go
  &exists = extern.exists("Receiver read", "")
  &other_class = extern.exists("Receiver read", "no_such_class")
  &title = extern.get.titlefromhandle(&h)
  &pos = extern.get.pos(&h)
  &at = extern.get.handlefrompoint(40, 50)
  &title_at = extern.get.titlefrompoint(40, 50)
  &module = extern.get.windowmodulefilename(&h)
  &visible = extern.isvisible(&h)
  &handle = extern.ishandle(&h)
  &enabled = extern.isenabled(&h)
  &iconic = extern.isiconic(&h)
  &desktop = extern.get.desktopwindow()
  &activated = extern.activate("Receiver read")
event.end
event.after
  &fore = extern.get.foregroundwindow()
event.end
)");
    QtHost& reader = *others_.back();
    // Set from C++ before "go" is fired, which is why the queries are not placed in "load".
    reader.engine.set_variable("h", var_of(r, "me"));
    fire("go", &reader);
    settle(100);
    // The foreground window is read in an event of its own after a wait, because the activation
    // requested in "go" needs time to take effect on the server.
    fire("after", &reader);
    EXPECT_EQ(var_of(reader, "exists"), "1");
    EXPECT_EQ(var_of(reader, "other_class"), "0");
    EXPECT_EQ(var_of(reader, "title"), "Receiver read");
    EXPECT_EQ(var_of(reader, "pos"), "30^^40^^120^^90");
    EXPECT_EQ(var_of(reader, "at"), var_of(r, "me"));
    EXPECT_EQ(var_of(reader, "title_at"), "Receiver read");
    char self[4096] = {};
    // readlink adds no terminating zero. The buffer starts out zeroed and its last byte is
    // withheld, so the path ends properly. All engines here run in the test's process, so the
    // receiver's module is the test program itself.
    ASSERT_GT(readlink("/proc/self/exe", self, sizeof self - 1), 0);
    EXPECT_EQ(var_of(reader, "module"), self);
    EXPECT_EQ(var_of(reader, "visible"), "1");
    EXPECT_EQ(var_of(reader, "handle"), "1");
    EXPECT_EQ(var_of(reader, "enabled"), "1");
    EXPECT_EQ(var_of(reader, "iconic"), "0");
    xcb_connection_t* c = qApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
    EXPECT_EQ(var_of(reader, "desktop"), std::to_string(xcb_setup_roots_iterator(xcb_get_setup(c)).data->root));
    EXPECT_EQ(var_of(reader, "activated"), "1");
    EXPECT_EQ(var_of(reader, "fore"), var_of(r, "me"));
}

// Handles that name no window: every command answers plainly and nothing is reported.
class BadHandles : public ExternTest, public ::testing::WithParamInterface<const char*> {};

// Runs every command on one bad handle and checks the answers together. "done" is set by the last
// statement, so it shows that none of the commands ended the event early.
TEST_P(BadHandles, GiveEmptyAnswersWithoutErrors) {
    start(R"(
event.go
  &ishandle = extern.ishandle(&h)
  &visible = extern.isvisible(&h)
  &enabled = extern.isenabled(&h)
  &iconic = extern.isiconic(&h)
  &openicon = extern.openicon(&h)
  &title = "="extern.get.titlefromhandle(&h)
  &module = "="extern.get.windowmodulefilename(&h)
  &pos = extern.get.pos(&h)
  extern.sendmessage(&h, 256, 65, 0)
  extern.postmessage(&h, 16, 0, 0)
  extern.sendnum(&h, 1, 2, 3, 4)
  extern.sendstart(&h)
  extern.send(&h, 65)
  extern.sendfinish(&h)
  extern.endtask(&h)
  &done = 1
event.end
event.made
  &w = window.create(1, "", 1, 1, 1, 0, 0)
  &closed = window.&w.handle()
  window.&w.close()
event.end
)");
    std::string h = GetParam();
    // A handle that was real until a moment ago: the script creates a window, notes its handle and
    // closes it. The wait lets the window disappear before the handle is used.
    if (h == "closed") {
        fire("made");
        settle(50);
        h = var("closed");
    }
    host_->engine.set_variable("h", h);
    fire("go");
    settle(50);
    EXPECT_EQ(var("done"), "1");
    EXPECT_EQ(var("ishandle"), "0");
    EXPECT_EQ(var("visible"), "0");
    EXPECT_EQ(var("enabled"), "0");
    EXPECT_EQ(var("iconic"), "0");
    // The one command here that answers 1 for a bad handle; the expectation keeps it that way.
    EXPECT_EQ(var("openicon"), "1");
    EXPECT_EQ(var("title"), "=");  // no value
    EXPECT_EQ(var("module"), "=");
    EXPECT_EQ(var("pos"), "0^^0^^0^^0");
    EXPECT_EQ(host_->engine.last_error, "");
    // The script posted a close message and asked to end the task, both aimed at the bad handle.
    // Neither may fall back on the engine that issued it.
    EXPECT_FALSE(host_->engine.closing);
}

// 1099511627776 is 2 to the 40th, wider than a 32-bit window id; cut down to 32 bits it would be
// 0.
INSTANTIATE_TEST_SUITE_P(Extern, BadHandles, ::testing::Values("0", "-1", "1099511627776", "closed"),
                         [](const auto& case_info) {
                             // The parameters cannot serve as names directly, since GoogleTest
                             // does not allow the minus sign in "-1", so each is mapped to words.
                             const std::string p = case_info.param;
                             return p == "0" ? std::string("zero") : p == "-1" ? std::string("minus_one")
                                    : p == "closed" ? std::string("closed_window") : std::string("two_to_the_40");
                         });

// The title is handed over as a variable, so the script itself stays short. All four commands look
// a window up by this title and must answer 0, including close, which then has nothing to close.
TEST_F(ExternTest, AHundredThousandCharacterTitleFindsNothing) {
    start(R"(
event.go
  &handle = extern.get.handle(&t)
  &exists = extern.exists(&t, "")
  &activated = extern.activate(&t)
  &closed = extern.close(&t)
event.end
)");
    host_->engine.set_variable("t", std::string(100000, 'T'));
    fire("go");
    EXPECT_EQ(var("handle"), "0");
    EXPECT_EQ(var("exists"), "0");
    EXPECT_EQ(var("activated"), "0");
    EXPECT_EQ(var("closed"), "0");
}

}  // namespace
