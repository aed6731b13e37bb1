// What reaches the audio output, recorded by a VYR_AUDIO_SINK that writes a WAV file
// (VYR_TEST_RECORDING names it).
#include <QFile>
#include <cstdlib>

#include "sound_fixture.h"

namespace {

using vyr::test::Recording;

class SoundRecorded : public vyr::test::SoundTest {
protected:
    void SetUp() override {
        const char* p = std::getenv("VYR_TEST_RECORDING");
        ASSERT_TRUE(p && *p) << "run with VYR_AUDIO_SINK writing to VYR_TEST_RECORDING";
        recording_ = p;
        QFile::remove(QString::fromStdString(recording_));
    }
    // Plays a sine of `seconds` once between `setup` and `after`, closes the channel, reads
    // what was written. With `once_loaded` the three run after the channel has loaded the
    // file, when the output already holds its start; otherwise with the create.
    Recording record(double seconds, const std::string& setup, const std::string& after = "",
                     bool once_loaded = false) {
        const std::string s = sine("r.wav", seconds);
        const std::string statements = setup + "\n  sound.&c.play()\n" + after + "\n";
        start_with("event.go\n  &c = sound.channel.create(" + quoted(s) + ")\n" + (once_loaded ? "" : statements) +
                   "event.end\nevent.set\n" + (once_loaded ? statements : "") +
                   "event.end\nevent.done\n  sound.0.close()\nevent.end\n");
        fire("go");
        if (once_loaded) {
            if (!wait_log("l0;")) {
                ADD_FAILURE() << "never loaded: " << var("log");
                return {};
            }
            fire("set");
        }
        if (!wait_log("f0;", 20000)) {
            ADD_FAILURE() << "no finished: " << var("log");
            return {};
        }
        fire("done");
        return finished_recording();
    }
    // The recorder writes the data size into its header when its pipeline ends, which on a
    // busy machine takes a moment after the channel closed: read once the file stops changing.
    Recording finished_recording() {
        Recording last = vyr::test::read_wav(recording_);
        for (int i = 0; i < 50; ++i) {
            settle(100);
            Recording now = vyr::test::read_wav(recording_);
            if (now.channels > 0 && now.seconds() > 0 && now.channels == last.channels &&
                now.seconds() == last.seconds())
                return now;
            last = now;
        }
        return last;
    }
    std::string recording_;
};

constexpr int kLeft = 0, kRight = 1;

struct SideCase {
    const char* name;
    const char* setup;
    const char* after;
    double left_peak, right_peak;  // of a sine at half level
    bool once_loaded;              // setup, play and after run once the channel has loaded
};

class RecordedSides : public SoundRecorded, public ::testing::WithParamInterface<SideCase> {};

// The levels hold from the first sample on: the opening 20 ms (several periods of the sine)
// carry them as the whole recording does.
TEST_P(RecordedSides, EachSideCarriesWhatTheChannelSays) {
    const SideCase& c = GetParam();
    const Recording r = record(0.5, c.setup, c.after, c.once_loaded);
    ASSERT_EQ(r.channels, 2);
    ASSERT_GT(r.seconds(), 0.4);
    EXPECT_NEAR(r.peak(kLeft), c.left_peak, 0.03);
    EXPECT_NEAR(r.peak(kRight), c.right_peak, 0.03);
    EXPECT_NEAR(r.peak(kLeft, 0, 0.02), c.left_peak, 0.03);
    EXPECT_NEAR(r.peak(kRight, 0, 0.02), c.right_peak, 0.03);
}

const SideCase kSides[] = {
    {"Centre", "", "", 0.5, 0.5, false},
    {"BalanceFullLeft", "  sound.&c.balance(-1000)", "", 0.5, 0, false},
    {"BalanceFullRight", "  sound.&c.balance(1000)", "", 0, 0.5, false},
    {"BalanceTwentyDecibelsRight", "  sound.&c.balance(200)", "", 0.05, 0.5, false},
    {"VolumeZeroIsSilent", "  sound.&c.volume(0)", "", 0, 0, false},
    {"VolumeMinusTwentyDecibels", "  sound.&c.volume(800)", "", 0.05, 0.05, false},
    {"MutedRightAfterPlay", "", "  sound.&c.mute(1)", 0, 0, false},
    {"PlayLiftsAnEarlierMute", "  sound.&c.mute(1)", "", 0.5, 0.5, false},
    // Loading has already put the start of the file through the output with the old levels.
    {"BalanceFullLeftOnceLoaded", "  sound.&c.balance(-1000)", "", 0.5, 0, true},
    {"VolumeMinusTwentyDecibelsOnceLoaded", "  sound.&c.volume(800)", "", 0.05, 0.05, true},
    {"VolumeZeroOnceLoaded", "  sound.&c.volume(0)", "", 0, 0, true},
    {"PlayLiftsAMuteSetOnceLoaded", "  sound.&c.mute(1)", "", 0.5, 0.5, true},
};
INSTANTIATE_TEST_SUITE_P(Channel, RecordedSides, ::testing::ValuesIn(kSides),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(SoundRecorded, WholeFileIsRecorded) {
    const Recording r = record(1.5, "");
    EXPECT_NEAR(r.seconds(), 1.5, 0.05);
}

TEST_F(SoundRecorded, SelectionRecordsOnlyItsRange) {
    const Recording r = record(3, "  sound.&c.selection(1000, 2000)");
    EXPECT_NEAR(r.seconds(), 1.0, 0.05);
    EXPECT_NEAR(r.peak(kLeft), 0.5, 0.03);
}

// The wave player has the engine's own volume for each side; it fires no events, so the
// recording is read after the engine has stopped it.
struct WaveCase {
    const char* name;
    const char* volume;
    double left_peak, right_peak;
};

class RecordedWave : public SoundRecorded, public ::testing::WithParamInterface<WaveCase> {};

TEST_P(RecordedWave, SidesFollowTheWaveVolume) {
    const std::string s = sine("w.wav", 0.5);
    run(std::string(GetParam().volume) + "\n  sound.play(" + quoted(s) + ")");
    settle(1000);
    stop();
    const Recording r = vyr::test::read_wav(recording_);
    ASSERT_EQ(r.channels, 2);
    ASSERT_GT(r.seconds(), 0.4);
    EXPECT_NEAR(r.peak(kLeft), GetParam().left_peak, 0.03);
    EXPECT_NEAR(r.peak(kRight), GetParam().right_peak, 0.03);
}

const WaveCase kWaves[] = {
    {"Full", "", 0.5, 0.5},
    {"LeftOff", "  sound.volume.left(0)", 0, 0.5},
    {"RightHalf", "  sound.volume.right(50)", 0.5, 0.248},
    {"BothHalf", "  sound.volume(50)", 0.248, 0.248},
};
INSTANTIATE_TEST_SUITE_P(Sound, RecordedWave, ::testing::ValuesIn(kWaves),
                         [](const auto& row) { return std::string(row.param.name); });

}  // namespace
