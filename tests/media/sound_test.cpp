// The sound family in an engine of the test process, playing in real time to whatever
// output the machine has (the silent one without a sound card).
#include <QFile>
#include <QImage>
#include <QProcess>
#include <fstream>
#include <random>
#include <unistd.h>

#include "media/sound_channels.h"
#include "sound_fixture.h"

namespace {

using vyr::test::SoundTest;

// The first text covers numbers outside 0 to 63, unknown words and a create with a full table; the
// second a number in range that has no channel. Tests compare the whole text.
constexpr const char* kBadChannel = "Invalid Channel ID or unknown keyword.";
constexpr const char* kEmptyChannel = "Invalid channel ID. Channel not created or has been closed.";

// ---- answers and messages that need no playing ----

struct QueryCase {
    const char* name;
    const char* setup;     // statements after `&c = sound.channel.create()` (channel &c)
    const char* query;     // the value asked for
    const char* expected;  // "" for no value
    const char* message;   // the error it reports, "" for none
};

class SoundQuery : public SoundTest, public ::testing::WithParamInterface<QueryCase> {};

// Setup and query run in one event, so an answer must reflect a setting at once. The message is
// compared in the good rows too, where it must be empty.
TEST_P(SoundQuery, AnswersAsTheChannelWasSet) {
    const QueryCase& q = GetParam();
    SCOPED_TRACE(q.query);
    run(std::string("  &c = sound.channel.create()\n") + q.setup + "\n  &r = " + q.query);
    EXPECT_EQ(var("c"), "0");
    EXPECT_EQ(var("r"), q.expected);
    EXPECT_EQ(last_message(), q.message);
}

// In script units a channel's volume runs from 0 to 1000, its balance from -1000 to 1000, and a
// rate of 250 is normal with 1 the least. The wave volume runs from 0 to 100 for each side, and
// without a side it answers the louder one: both at 10, then right at 40, gives 40. Values out of
// range are limited without a message.
const QueryCase kQueries[] = {
    {"NewChannelVolumeIsFull", "", "sound.&c.volume()", "1000", ""},
    {"VolumeAnswersWhatWasSet", "  sound.&c.volume(200)", "sound.&c.volume()", "200", ""},
    {"VolumeAboveRangeIsLimited", "  sound.&c.volume(4000)", "sound.&c.volume()", "1000", ""},
    {"VolumeBelowRangeIsSilence", "  sound.&c.volume(-30)", "sound.&c.volume()", "0", ""},
    {"NewChannelBalanceIsCentre", "", "sound.&c.balance()", "0", ""},
    {"BalanceAnswersWhatWasSet", "  sound.&c.balance(-350)", "sound.&c.balance()", "-350", ""},
    {"BalanceIsLimited", "  sound.&c.balance(7000)", "sound.&c.balance()", "1000", ""},
    {"NewChannelRateIsNormal", "", "sound.&c.rate()", "250", ""},
    {"RateZeroBecomesOne", "  sound.&c.rate(0)", "sound.&c.rate()", "1", ""},
    {"RateAnswersWhatWasSet", "  sound.&c.rate(500)", "sound.&c.rate()", "500", ""},
    {"NewChannelIsReady", "", "sound.&c.status()", "Ready", ""},
    {"EmptyChannelHasNoLength", "", "sound.&c.length()", "0", ""},
    {"NoErrorYet", "", "sound.&c.error.description()", "", ""},
    {"UnknownMember", "", "sound.&c.bounce()", "", kBadChannel},
    {"UnknownErrorWord", "", "sound.&c.error.colour()", "", kBadChannel},
    {"UnknownChannelWord", "", "sound.channel.destroy()", "", kBadChannel},
    {"ChannelAboveTable", "", "sound.64.play()", "", kBadChannel},
    {"NegativeChannel", "", "sound.-1.status()", "", kBadChannel},
    {"EmptySlot", "", "sound.5.play()", "", kEmptyChannel},
    {"ClosedSlot", "  sound.&c.close()", "sound.&c.status()", "", kEmptyChannel},
    {"Available", "", "sound.channel.isavailable()", "1", ""},
    {"WaveVolumeStartsFull", "", "sound.volume()", "100", ""},
    {"WaveVolumeBothSides", "  sound.volume(30)", "sound.volume.right()", "30", ""},
    {"WaveVolumeLeftOnly", "  sound.volume.left(50)", "sound.volume.left()", "50", ""},
    {"WaveVolumeLeftKeepsRight", "  sound.volume.left(50)", "sound.volume.right()", "100", ""},
    {"WaveVolumeRightKeepsLeft", "  sound.volume.right(20)", "sound.volume.left()", "100", ""},
    {"WaveVolumeAnswersTheLouderSide", "  sound.volume(10)\n  sound.volume.right(40)", "sound.volume()", "40", ""},
    {"WaveVolumeIsLimited", "  sound.volume(250)", "sound.volume()", "100", ""},
};
INSTANTIATE_TEST_SUITE_P(Channel, SoundQuery, ::testing::ValuesIn(kQueries),
                         [](const auto& row) { return std::string(row.param.name); });

// The loop's upper bound is exclusive, so the list runs from 0 to 63. The create after that
// answers nothing, and once slot 10 is closed the next one gets 10.
TEST_F(SoundTest, SixtyFourChannelsAndTheNextRefused) {
    run(R"(
  &made = ""
  for(&i, 0, 64)
    &c = sound.channel.create()
    &made = &made &c ","
  for.next
  &extra = sound.channel.create()
  sound.10.close()
  &again = sound.channel.create()
)");
    std::string expected;
    for (int i = 0; i < 64; ++i) expected += std::to_string(i) + ",";
    EXPECT_EQ(var("made"), expected);
    EXPECT_EQ(var("extra"), "");
    EXPECT_EQ(var("again"), "10");  // the lowest free slot
}

// The refused create is the last statement, so no later call stands between it and the message
// that is read.
TEST_F(SoundTest, TheSixtyFifthReportsTheMessage) {
    std::string body;
    for (int i = 0; i < 64; ++i) body += "  sound.channel.create()\n";
    run(body + "  &extra = sound.channel.create()");
    EXPECT_EQ(var("extra"), "");
    EXPECT_EQ(last_message(), kBadChannel);
}

// ---- events ----

TEST_F(SoundTest, RepeatThreePlaysThreeTimes) {
    const std::string s = sine("a.wav", 0.3);
    run("  &c = sound.channel.create(" + quoted(s) + ")\n  sound.&c.repeat(3)\n  sound.&c.play()");
    ASSERT_TRUE(wait_log("f0;")) << var("log");
    // Three plays have three ends: the first two log "e", and the last one logs "f" in place of an
    // "e".
    EXPECT_EQ(var("log"), "l0;e0;e0;f0;");
    EXPECT_EQ(var("len"), "300");  // known when "loaded" fired
    // Longer than the 0.3 s file, so an unwanted fourth play would have ended and been logged by
    // now.
    settle(500);
    EXPECT_EQ(var("log"), "l0;e0;e0;f0;");  // and nothing more
}

TEST_F(SoundTest, OnePlayIsOneFinished) {
    const std::string s = sine("a.wav", 0.25);
    run("  &c = sound.channel.create()\n  sound.&c.play(" + quoted(s) + ")");
    ASSERT_TRUE(wait_log("f0;")) << var("log");
    // Longer than the 0.25 s file, so a second play would show.
    settle(400);
    EXPECT_EQ(var("log"), "l0;f0;");
}

// repeat() without a number has no end of its own. The status after the stop is read in the same
// event, so it must be "Ready" at once, while the "finished" event is waited for separately.
TEST_F(SoundTest, StopEndsAnEndlessRunWithFinished) {
    const std::string s = sine("a.wav", 0.2);
    start_with("event.go\n  &c = sound.channel.create(" + quoted(s) +
               ")\n  sound.&c.repeat()\n  sound.&c.play()\nevent.end\n"
               "event.halt\n  &before = sound.0.status()\n  sound.0.stop()\n  &after = sound.0.status()\nevent.end\n");
    fire("go");
    ASSERT_TRUE(wait_log("e0;e0;e0;")) << var("log");
    fire("halt");
    ASSERT_TRUE(wait_log("f0;")) << var("log");
    EXPECT_EQ(var("before"), "Playing");
    EXPECT_EQ(var("after"), "Ready");
    // How many "e" entries came before the stop depends on timing, so the log is compared with
    // this copy and not with a fixed text.
    const std::string log = var("log");
    settle(500);
    EXPECT_EQ(var("log"), log);  // no play after the stop
}

// A count close to the signed 32-bit limit. The stop comes after at least one repeat, when the run
// is already counting.
TEST_F(SoundTest, HugeRepeatIsStoppedByStop) {
    const std::string s = sine("a.wav", 0.2);
    start_with("event.go\n  &c = sound.channel.create(" + quoted(s) +
               ")\n  sound.&c.repeat(2000000000)\n  sound.&c.play()\nevent.end\n"
               "event.halt\n  sound.0.stop()\nevent.end\n");
    fire("go");
    ASSERT_TRUE(wait_log("e0;")) << var("log");
    fire("halt");
    EXPECT_TRUE(wait_log("f0;")) << var("log");
}

// Both later loads replace a file that may still be loading. How many "l" entries come out is left
// open; what matters is that giving up a file is not reported as "finished".
TEST_F(SoundTest, LoadingIsNeverAStop) {
    const std::string a = sine("a.wav", 2), b = sine("b.wav", 2);
    run("  &c = sound.channel.create(" + quoted(a) + ")\n  sound.&c.load(" + quoted(b) + ")\n  sound.&c.load(" +
        quoted(a) + ")");
    ASSERT_TRUE(wait_log("l0;")) << var("log");
    settle(600);
    EXPECT_EQ(var("log").find('f'), std::string::npos) << var("log");
}

// The pause, the status and the first position share one event. A channel still running would move
// on by about 400 ms before the second reading. The lower limit of 200 ms leaves room for a slow
// start within the 500 ms of play.
TEST_F(SoundTest, PauseHoldsThePosition) {
    const std::string s = sine("a.wav", 3);
    start_with("event.go\n  &c = sound.channel.create(" + quoted(s) + ")\n  sound.&c.play()\nevent.end\n"
               "event.hold\n  sound.0.pause()\n  &status = sound.0.status()\n  &p1 = sound.0.position()\nevent.end\n"
               "event.look\n  &p2 = sound.0.position()\nevent.end\n");
    fire("go");
    ASSERT_TRUE(wait_log("l0;"));
    settle(500);
    fire("hold");
    settle(400);
    fire("look");
    EXPECT_EQ(var("status"), "Paused");
    EXPECT_GT(std::stoi(var("p1")), 200);
    EXPECT_EQ(var("p1"), var("p2"));
}

// The new position must be answered in the event that sets it, before anything plays. After about
// 300 ms of play it should be near 1800; a play that began at the start of the file would answer
// about 300.
TEST_F(SoundTest, PositionSetWhileStoppedIsAnswered) {
    const std::string s = sine("a.wav", 3);
    start_with("event.go\n  &c = sound.channel.create(" + quoted(s) + ")\nevent.end\n"
               "event.move\n  sound.0.position(1500)\n  &p = sound.0.position()\nevent.end\n"
               "event.play\n  sound.0.play()\nevent.end\nevent.ask\n  &q = sound.0.position()\nevent.end\n");
    fire("go");
    ASSERT_TRUE(wait_log("l0;"));
    fire("move");
    EXPECT_EQ(var("p"), "1500");
    fire("play");
    settle(300);
    fire("ask");
    EXPECT_GT(std::stoi(var("q")), 1600);  // played on from there
    EXPECT_LT(std::stoi(var("q")), 2500);
    EXPECT_TRUE(wait_log("f0;"));
}

// The handler closes the very channel whose notification is being delivered, so the engine must
// not touch that channel's player afterwards as if it still existed. The assignment after the
// close shows that the rest of the handler still runs.
TEST_F(SoundTest, CloseInsideItsOwnFinishedHandler) {
    const std::string s = sine("a.wav", 0.2);
    start_with("event.go\n  &c = sound.channel.create(" + quoted(s) + ")\n  sound.&c.play()\nevent.end\n"
               "event.sound:channel:finished\n  &w = window.eventauthor()\n  sound.&w.close()\n  &closed = 1\nevent.end\n");
    fire("go");
    ASSERT_TRUE(QTest::qWaitFor([&] { return var("closed") == "1"; }, 8000));
    fire("go");  // the slot is free again and plays again
    EXPECT_TRUE(QTest::qWaitFor([&] { return var("c") == "0"; }, 1000));
}

// ---- rate, selection and positions past the end ----

class SoundTiming : public SoundTest {
protected:
    // Milliseconds from play to "finished" of a file of `seconds`, after `setup`.
    qint64 play_time(double seconds, const std::string& setup) {
        const std::string s = sine("t.wav", seconds);
        start_with("event.go\n  &c = sound.channel.create(" + quoted(s) + ")\nevent.end\n"
                   "event.play\n" + setup + "\n  sound.0.play()\nevent.end\n");
        fire("go");
        // -1 stands for a file that never loaded or never finished, so callers check the sign
        // before they compare times. The clock starts after loading, and the setup statements run
        // in the same event as the play.
        if (!wait_log("l0;")) return -1;
        QElapsedTimer t;
        t.start();
        fire("play");
        if (!wait_log("f0;", 20000)) return -1;
        return t.elapsed();
    }
};

// A rate of 500 is twice the normal 250, so 1.6 s should take about 0.8 s. The limits of 35 and 70
// percent leave room for the start and end delays, which do not shrink with the rate.
TEST_F(SoundTiming, RateFiveHundredHalvesThePlayingTime) {
    const qint64 normal = play_time(1.6, "");
    const qint64 fast = play_time(1.6, "  sound.0.rate(500)");
    ASSERT_GT(normal, 0);
    ASSERT_GT(fast, 0);
    EXPECT_GE(normal, 1500);  // real time, even without a sound card
    EXPECT_GT(fast, normal * 35 / 100) << fast << " / " << normal;
    EXPECT_LT(fast, normal * 70 / 100) << fast << " / " << normal;
}

// One second out of three is selected. The upper limit of 1800 ms allows for delays and still
// rules out the whole file, and also a play from its start to the selection's end at 2000 ms.
TEST_F(SoundTiming, SelectionPlaysOnlyItsRange) {
    const qint64 whole = play_time(3, "");
    const qint64 part = play_time(3, "  sound.0.selection(1000, 2000)");
    ASSERT_GT(part, 0);
    EXPECT_GE(whole, 2900);
    EXPECT_GE(part, 900);
    EXPECT_LT(part, 1800);
}

struct EndCase {
    const char* name;
    const char* setup;
};

class SoundEnds : public SoundTiming, public ::testing::WithParamInterface<EndCase> {};

// Each ends with "finished", promptly and once.
TEST_P(SoundEnds, StillFinishes) {
    // Any time that is not -1 will do here. The wait below gives a second "finished" the chance to
    // appear.
    const qint64 t = play_time(2, GetParam().setup);
    EXPECT_GE(t, 0) << var("log");
    settle(300);
    EXPECT_EQ(var("log"), "l0;f0;");
}

// The file is 2000 ms long. One selection lies wholly behind it, the other begins inside at 1000
// and ends behind it. A rate of 1000000 is 4000 times the normal one, which would put the whole
// file into half a millisecond.
const EndCase kEnds[] = {
    {"RateOfAMillion", "  sound.0.rate(1000000)"},
    {"SelectionPastTheEnd", "  sound.0.selection(60000, 70000)"},
    {"SelectionEndPastTheEnd", "  sound.0.selection(1000, 90000)"},
    {"PositionPastTheEnd", "  sound.0.position(50000)"},
};
INSTANTIATE_TEST_SUITE_P(Channel, SoundEnds, ::testing::ValuesIn(kEnds),
                         [](const auto& row) { return std::string(row.param.name); });

// ---- formats ----

class SoundFormat : public SoundTest, public ::testing::WithParamInterface<const char*> {};

// The formats set-up installs decoders for (MP3 needs an encoder to be made here; its
// decoder comes with the same plugin set).
TEST_P(SoundFormat, LoadsWithItsLengthAndPlaysToTheEnd) {
    const std::string wav = sine("src.wav", 1);
    const std::string out = file("tone.") + GetParam();
    // sox chooses the format from the extension of the output file. execute() answers a negative
    // number when the program cannot be started, so a machine without sox fails here and not later
    // as a sound error.
    ASSERT_EQ(QProcess::execute("sox", {QString::fromStdString(wav), QString::fromStdString(out)}), 0);
    run("  &c = sound.channel.create(" + quoted(out) + ")\n  sound.&c.play()");
    ASSERT_TRUE(wait_log("f0;")) << var("log");
    EXPECT_EQ(var("log"), "l0;f0;");
    // The 30 ms of tolerance allow for encoders that work in blocks of samples.
    EXPECT_NEAR(std::stoi(var("len")), 1000, 30);
}
INSTANTIATE_TEST_SUITE_P(Channel, SoundFormat, ::testing::Values("wav", "flac", "ogg"));

// Both forms run, but the function adds one "x" per call, so "xx" would mean that the form with a
// value reached it too. That form must pass without a message.
TEST_F(SoundTest, OtherVolumeWordWithoutValueIsAUserCommand) {
    start_with("event.go\n  sound.volume.middle()\n  sound.volume.middle(5)\nevent.end\n"
               "function.sound:volume:middle()\n  &calls = &calls \"x\"\nfunction.end\n");
    fire("go");
    EXPECT_EQ(var("calls"), "x");  // only the query form reaches the script's function
    EXPECT_EQ(last_message(), "");
}

// ---- files that cannot be played ----

struct BadFile {
    const char* name;
    int code;
    // Puts something at the path, which has the same name bad.wav in all rows, so the extension
    // gives no hint of the case.
    void (*make)(const std::string& path);
};

class SoundBadFile : public SoundTest, public ::testing::WithParamInterface<BadFile> {};

TEST_P(SoundBadFile, ErrorEventWithCodeAndDescription) {
    const BadFile& b = GetParam();
    const std::string path = file("bad.wav");
    b.make(path);
    // The block for the error event stands beside the fixture's own one for the same event, and
    // the test needs both: one logs "x0;", the other reads code, text and status. The status must
    // already be "Ready" inside the handler.
    start_with("event.go\n  &c = sound.channel.create()\n  sound.&c.play(" + quoted(path) +
               ")\nevent.end\n"
               "event.sound:channel:error\n  &code = sound.0.error.code()\n  &text = sound.0.error.description()\n"
               "  &status = sound.0.status()\nevent.end\n");
    fire("go");
    ASSERT_TRUE(wait_log("x0;")) << var("log");
    EXPECT_EQ(var("code"), std::to_string(b.code)) << var("text");
    EXPECT_FALSE(var("text").empty());
    EXPECT_EQ(var("status"), "Ready");
    settle(300);
    EXPECT_EQ(var("log"), "x0;");  // no "loaded", no "finished"
}

// The fixed seed writes the same bytes on each run, so a failure can be repeated.
void random_bytes(const std::string& p) {
    std::mt19937 g(7);
    std::ofstream o(p, std::ios::binary);
    for (int i = 0; i < 20000; ++i) o.put(char(g()));
}
// Opening the stream creates the file, and its destructor closes it with nothing written.
void empty_file(const std::string& p) { std::ofstream o(p); }
void folder(const std::string& p) { QDir().mkpath(QString::fromStdString(p)); }
// Leaves the path without a file, which must give a code different from that of a folder or of
// unplayable content.
void missing(const std::string&) {}
void picture(const std::string& p) {
    QImage img(32, 32, QImage::Format_RGB32);
    img.fill(Qt::red);
    // The format is named because the path ends in .wav, which would not lead QImage to PNG.
    img.save(QString::fromStdString(p), "PNG");
}
// truncate() extends the file without writing data, so it takes hardly any disk space. 2LL << 30
// is 2147483648, one more than a signed 32-bit size can hold, and the LL keeps the shift itself
// from overflowing. ASSERT_EQ returns from the function it stands in, so such a maker has to be
// void.
void sparse_2gb(const std::string& p) {
    std::ofstream{p};
    ASSERT_EQ(::truncate(p.c_str(), 2LL << 30), 0);
}
void wave_without_data(const std::string& p) {
    vyr::test::write_sine(p, 0.5);
    QFile f(QString::fromStdString(p));
    ASSERT_TRUE(f.resize(30));  // the header cut in the middle
}

const BadFile kBadFiles[] = {
    {"RandomBytes", vyr::media::kNotMedia, random_bytes},
    {"EmptyFile", vyr::media::kNotMedia, empty_file},
    {"Folder", vyr::media::kCannotRead, folder},
    {"MissingFile", vyr::media::kFileNotFound, missing},
    {"Picture", vyr::media::kNotMedia, picture},
    {"SparseTwoGigabytes", vyr::media::kNotMedia, sparse_2gb},
    {"CutWaveHeader", vyr::media::kNotMedia, wave_without_data},
};
INSTANTIATE_TEST_SUITE_P(Channel, SoundBadFile, ::testing::ValuesIn(kBadFiles),
                         [](const auto& row) { return std::string(row.param.name); });

// The header claims 2646000 frames, a minute at 44.1 kHz, but 0.4 s are there. "finished" within
// 10 s shows that the end of the data counts and not the claimed length.
TEST_F(SoundTest, HeaderThatClaimsMoreThanThereIs) {
    const std::string s = sine("long.wav", 0.4, 44100 * 60);
    run("  &c = sound.channel.create(" + quoted(s) + ")\n  sound.&c.play()");
    ASSERT_TRUE(wait_log("f0;", 10000)) << var("log");
}

// The test waits for "loaded" so that the file is open before its name goes away. On Linux an open
// file stays readable after it is removed, so the play can reach its end.
TEST_F(SoundTest, FileDeletedWhilePlaying) {
    const std::string s = sine("gone.wav", 0.8);
    run("  &c = sound.channel.create(" + quoted(s) + ")\n  sound.&c.play()");
    ASSERT_TRUE(wait_log("l0;"));
    ASSERT_TRUE(QFile::remove(QString::fromStdString(s)));
    EXPECT_TRUE(wait_log("f0;")) << var("log");
}

TEST_F(SoundTest, SixtyFourChannelsPlayingAtOnce) {
    const std::string s = sine("a.wav", 0.5);
    run("  for(&i, 0, 64)\n    &c = sound.channel.create(" + quoted(s) + ")\n    sound.&c.play()\n  for.next");
    EXPECT_TRUE(QTest::qWaitFor([&] {
        const std::string log = var("log");
        int finished = 0;
        // The log holds just the letters l, e, f and x with numbers and semicolons, so each "f" is
        // one "finished". Stepping one past each hit keeps the search from finding the same one
        // again.
        for (std::size_t at = 0; (at = log.find('f', at)) != std::string::npos; ++at) ++finished;
        return finished == 64;
    }, 20000)) << var("log");
}

// ---- resources ----

long status_field(const char* name) {
    // The name is given with its colon, as the file writes it. Lines with another key are skipped
    // whole, so a word inside a value cannot pass for a key. The answer is -1 when no line
    // matches; memory sizes are in kB.
    std::ifstream in("/proc/self/status");
    std::string key;
    long value = 0;
    while (in >> key)
        if (key == name) {
            in >> value;
            return value;
        } else {
            std::getline(in, key);
        }
    return -1;
}

// The first 300 cycles load whatever stays in memory for good, so the figures taken after them
// show growth by the cycles alone. Then come 10000 channels without a file and 10000 with one,
// each closed in the statement after its create and so possibly in the middle of loading.
TEST_F(SoundTest, CreateAndCloseTenThousandTimesLeavesNothingBehind) {
    const std::string s = sine("a.wav", 0.2);
    start_with("event.cycle\n  for(&i, 0, &n)\n    &c = sound.channel.create(" + quoted(s) +
               ")\n    sound.&c.close()\n  for.next\nevent.end\n"
               "event.empty\n  for(&i, 0, 10000)\n    &c = sound.channel.create()\n    sound.&c.close()\n"
               "  for.next\nevent.end\n");
    host_->engine.set_variable("n", "300");
    fire("cycle");  // the media engine and its plugins are loaded by now
    settle(200);
    const long rss0 = status_field("VmRSS:"), threads0 = status_field("Threads:");
    fire("empty");
    host_->engine.set_variable("n", "10000");
    fire("cycle");
    settle(200);
    // A create takes the lowest free slot, so 0 on the last cycle means that the closes before it
    // gave their slot back.
    EXPECT_EQ(var("c"), "0");
    EXPECT_LE(status_field("Threads:"), threads0);
    // 8192 kB over 20000 cycles is about 0.4 kB for each, so even a small object left behind per
    // channel would exceed it.
    EXPECT_LT(status_field("VmRSS:") - rss0, 8 * 1024) << "kB grown";
}

// The file lasts 5 s and the wait for sound at most 3 s, so it is the shutdown and not the end of
// the file that silences it. The reference to the SoundSystem is used again after
// shutdown_engine(), which therefore must not destroy it.
TEST_F(SoundTest, WaveStillPlayingWhenTheEngineStops) {
    const std::string s = sine("w.wav", 5);
    run("  sound.play(" + quoted(s) + ", 1)\n  sound.volume.left(10)");
    auto& sound = vyr::gui::SoundSystem::of(host_->engine);
    ASSERT_TRUE(QTest::qWaitFor([&] { return sound.sounding(); }, 3000));
    host_->shutdown_engine();
    EXPECT_FALSE(sound.sounding());
}

}  // namespace
