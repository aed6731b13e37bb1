// What the family makes of its players' notifications and of the control's units, with a
// media engine of the test's own: the rules hold whatever plays the sound.
#include "media/sound_channels.h"
#include "sound_fixture.h"

namespace {

using vyr::gui::SoundSystem;
using vyr::media::Player;
using vyr::media::PlayerListener;
using vyr::media::PlayState;

// Plays nothing; the test says when it stops, loads or fails.
class ScriptedPlayer final : public Player {
public:
    explicit ScriptedPlayer(PlayerListener& l) : listener(l) {}
    // Tells the listener nothing, so no "l" reaches the log in these tests. An autostart sets
    // Playing without counting in plays, which leaves that counter to explicit play() calls.
    void open(const std::string&, bool autostart) override { state_ = autostart ? PlayState::Playing : PlayState::Stopped; }
    void clear() override { state_ = PlayState::Stopped; }
    void play() override { state_ = PlayState::Playing, ++plays; }
    // Stopping a stopped player notifies nobody. The state changes before the listener is told, so
    // a listener that calls play() from stopped() leaves the player Playing.
    void stop() override {
        if (state_ == PlayState::Stopped) return;
        state_ = PlayState::Stopped;
        listener.stopped();
    }
    void pause() override {}
    void set_mute(bool) override {}
    void set_gain(double) override {}
    void set_pan(double) override {}
    void set_rate(double) override {}
    void set_selection(double, double) override {}
    void set_position(double) override {}
    double position() const override { return 0; }
    double duration() const override { return 0; }
    PlayState state() const override { return state_; }
    std::string error_description() const override { return "scripted"; }
    // The sound running out by itself. The listener gets the same stopped() as from stop(), so the
    // family has to know on its own which of the two happened.
    void end() {
        state_ = PlayState::Stopped;
        listener.stopped();
    }
    PlayerListener& listener;
    int plays = 0;

private:
    PlayState state_ = PlayState::Stopped;
};

class ScriptedMedia final : public vyr::media::MediaEngine {
public:
    bool available() const override { return on; }
    std::string output() const override { return "scripted"; }
    std::unique_ptr<Player> make_player(PlayerListener& l) override {
        auto p = std::make_unique<ScriptedPlayer>(l);
        // Ownership goes to the caller; this pointer to the newest player dangles once the owner
        // drops it.
        last = p.get();
        return p;
    }
    bool on = true;
    ScriptedPlayer* last = nullptr;
};

class SoundRules : public vyr::test::SoundTest {
protected:
    // The engine must exist before its SoundSystem can be reached, and the media is swapped before
    // the test fires the event that creates a channel, so that channel gets a ScriptedPlayer.
    void start_scripted(const std::string& events) {
        start_with(events);
        SoundSystem::of(host_->engine).use_media(&media);
    }
    ScriptedMedia media;
};

struct ErrorCase {
    const char* name;
    std::uint32_t code;
    const char* stored;  // what error.code answers
    bool fired;
};

class SoundErrorCodes : public SoundRules, public ::testing::WithParamInterface<ErrorCase> {};

TEST_P(SoundErrorCodes, StoredAndFiredUnlessQuiet) {
    const ErrorCase& c = GetParam();
    start_scripted("event.go\n  &c = sound.channel.create()\nevent.end\nevent.ask\n  &code = sound.0.error.code()\nevent.end\n");
    fire("go");
    ASSERT_NE(media.last, nullptr);
    media.last->listener.failed(static_cast<std::int32_t>(c.code));
    settle(50);
    fire("ask");
    EXPECT_EQ(var("code"), c.stored);
    EXPECT_EQ(var("log"), c.fired ? "x0;" : "");
}

// The test casts each code to a signed 32-bit value and the script reads its absolute value:
// 0xFFFFFFF9 is -7 and answers 7, 0x800A0005 is -2146828283. The last row differs from a quiet
// code by one and still fires, so quiet codes are matched exactly.
const ErrorCase kErrors[] = {
    {"OwnCode", vyr::media::kDamaged, "5", true},
    {"NegativeCodeStoredAbsolute", 0xFFFFFFF9u, "7", true},
    {"QuietNotSupported", 0x800A0005u, "2146828283", false},
    {"QuietUnspecified", 0x80004005u, "2147467259", false},
    {"CodeNextToAQuietOne", 0x800A0006u, "2146828282", true},
};
INSTANTIATE_TEST_SUITE_P(Channel, SoundErrorCodes, ::testing::ValuesIn(kErrors),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(SoundRules, UnavailableMediaAnswersNothing) {
    media.on = false;
    start_scripted("event.go\n  &a = sound.channel.isavailable()\n  &c = sound.channel.create()\n"
                   "  &s = sound.0.status()\nevent.end\n");
    fire("go");
    EXPECT_EQ(var("a"), "0");
    EXPECT_EQ(var("c"), "");
    EXPECT_EQ(var("s"), "");
    EXPECT_EQ(last_message(), "");
}

// The counter of a run against the count of plays asked for, the ends coming one by one.
TEST_F(SoundRules, EachEndOfARunPlaysAgainUntilTheCount) {
    start_scripted("event.go\n  &c = sound.channel.create()\n  sound.&c.repeat(4)\n  sound.&c.play(\"x.wav\")\nevent.end\n"
                   "event.halt\n  sound.0.stop()\nevent.end\n");
    fire("go");
    ScriptedPlayer& p = *media.last;
    // Of the four plays the first comes from open() with autostart, which plays does not count.
    // Three ends each log "e" and call play() again, giving 3; the fourth end logs "f" and must
    // leave the counter there.
    for (int i = 0; i < 3; ++i) {
        p.end();
        settle(20);
    }
    EXPECT_EQ(p.plays, 3);
    EXPECT_EQ(var("log"), "e0;e0;e0;");
    p.end();
    settle(20);
    EXPECT_EQ(var("log"), "e0;e0;e0;f0;");
    EXPECT_EQ(p.plays, 3);
}

// 2147483647 is the largest signed 32-bit value, so a counter pushed one past it would overflow.
// After one end has logged "e", the stop must log "f" although the player reports both alike.
TEST_F(SoundRules, StopAtTheLargestRepeatEndsTheRun) {
    start_scripted("event.go\n  &c = sound.channel.create()\n  sound.&c.repeat(2147483647)\n  sound.&c.play(\"x.wav\")\nevent.end\n"
                   "event.halt\n  sound.0.stop()\nevent.end\n");
    fire("go");
    media.last->end();
    settle(20);
    fire("halt");
    settle(20);
    EXPECT_EQ(var("log"), "e0;f0;");
}

// The channel is closed while its player is Playing; the wait gives a late "finished" time to show
// up in the log.
TEST_F(SoundRules, CloseIsSilent) {
    start_scripted("event.go\n  &c = sound.channel.create()\n  sound.&c.play(\"x.wav\")\n  sound.&c.close()\nevent.end\n");
    fire("go");
    settle(50);
    EXPECT_EQ(var("log"), "");
}

// ---- units of the control ----

struct LevelCase {
    const char* name;
    // The left side is the low 16 bits and the right side the high 16, each from 0 to 65535.
    std::uint32_t word;
    double gain, pan;
};

class WaveLevels : public ::testing::TestWithParam<LevelCase> {};

TEST_P(WaveLevels, BothSidesComeOutAsTheWordSays) {
    double gain = -1, pan = -9;
    vyr::gui::wave_levels(GetParam().word, gain, pan);
    EXPECT_NEAR(gain, GetParam().gain, 1e-4);
    EXPECT_NEAR(pan, GetParam().pan, 1e-4);
    // What a simple panner then gives each side.
    const double left = gain * (pan > 0 ? 1 - pan : 1), right = gain * (pan < 0 ? 1 + pan : 1);
    EXPECT_NEAR(left, (GetParam().word & 0xFFFF) / 65535.0, 1e-4);
    EXPECT_NEAR(right, (GetParam().word >> 16) / 65535.0, 1e-4);
}

const LevelCase kLevels[] = {
    {"Full", 0xFFFFFFFFu, 1, 0},
    {"Silent", 0, 0, 0},
    {"LeftOnly", 0x0000FFFFu, 1, -1},
    {"RightHalf", 0x7FFFFFFFu, 1, -(1 - 32767 / 65535.0)},
    {"LeftQuarterOfHalfRight", 0x7FFF1FFFu, 32767 / 65535.0, 1 - 8191 / 32767.0},
};
INSTANTIATE_TEST_SUITE_P(Sound, WaveLevels, ::testing::ValuesIn(kLevels),
                         [](const auto& row) { return std::string(row.param.name); });

struct DecibelCase {
    const char* name;
    std::int32_t hundredths;
    double gain;
};

class ChannelGain : public ::testing::TestWithParam<DecibelCase> {};

TEST_P(ChannelGain, HundredthsOfADecibel) {
    EXPECT_NEAR(vyr::gui::gain_of_volume(GetParam().hundredths), GetParam().gain, 1e-6);
}

// The gain is 10^(hundredths / 2000), so -600 gives 10^-0.3. The floor is a case of its own: the
// formula would give 0.00001 there, which the tolerance of 1e-6 rejects.
const DecibelCase kGains[] = {
    {"Full", 0, 1},
    {"MinusTwentyDecibels", -2000, 0.1},
    {"MinusSixDecibels", -600, 0.501187},
    {"FloorIsSilence", -10000, 0},
};
INSTANTIATE_TEST_SUITE_P(Sound, ChannelGain, ::testing::ValuesIn(kGains),
                         [](const auto& row) { return std::string(row.param.name); });

// Negative is left. The far side drops by the balance in hundredths of a decibel: 2000 leaves it
// 0.1, hence pan 0.9. The ends must be exactly 1 and -1, not the 0.99999 of the formula.
TEST(ChannelBalance, EndsSilenceTheFarSide) {
    EXPECT_DOUBLE_EQ(vyr::gui::pan_of_balance(-10000), -1);
    EXPECT_DOUBLE_EQ(vyr::gui::pan_of_balance(10000), 1);
    EXPECT_DOUBLE_EQ(vyr::gui::pan_of_balance(0), 0);
    EXPECT_NEAR(vyr::gui::pan_of_balance(2000), 0.9, 1e-9);  // far side at -20 dB
}

}  // namespace
