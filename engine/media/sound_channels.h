#pragma once
// The sound subsystem of one engine: the 64 media channels, the wave player beside them
// and the engine's own wave volume. The media engine (a module) is loaded the first time a
// statement needs it.
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "media/media_player.h"

namespace vyr {
class Engine;
}

namespace vyr::gui {

class QtHost;
class SoundSystem;

inline constexpr int kMediaChannels = 64;
// RepeatCount for "until stopped".
inline constexpr std::int32_t kEndlessRepeat = 2000000000;

// One media channel (`TfMedia` of the channel table).
class SoundChannel final : public media::PlayerListener {
public:
    SoundChannel(SoundSystem& owner, int number) : owner_(owner), number_(number) {}
    int number() const { return number_; }

    std::int32_t repeat_count = 1;   // RepeatCount
    std::int32_t play_counter = 0;   // PlayCounter
    std::int32_t volume = 0;         // hundredths of a decibel, -10000 to 0
    std::int32_t balance = 0;        // hundredths of a decibel taken off the far side
    std::int32_t rate = 250;         // 250 is normal speed
    bool loop_wave = false;          // the wave player only: play again at the end
    std::unique_ptr<media::Player> player;

    void apply_volume();
    void apply_balance();
    void apply_rate();

    void stopped() override;
    void loaded() override;
    void failed(std::int32_t code) override;

private:
    void fire(const char* name);
    SoundSystem& owner_;
    int number_;  // -1 for the wave player
};

class SoundSystem {
public:
    SoundSystem() = default;
    SoundSystem(const SoundSystem&) = delete;
    SoundSystem& operator=(const SoundSystem&) = delete;
    ~SoundSystem();

    // The engine's subsystem, tied to its host.
    static SoundSystem& of(Engine& e);

    // MediaAvailable, loading the media engine on first use.
    bool available();
    // Tests give a media engine of their own before the first statement.
    void use_media(media::MediaEngine* m) { media_ = m, media_tried_ = true; }

    // Lowest empty slot filled, or -1 when all are taken.
    int create();
    SoundChannel* channel(int n);
    void close(int n);
    // Every channel and the wave stopped and closed, without events (engine shutdown).
    void stop_all();

    // Some channel or the wave is playing.
    bool sounding() const;

    void play_wave(const std::string& path, bool loop);
    void stop_wave();
    // Low 16 bits the left side, high 16 bits the right, 0 to 65535 each.
    std::uint32_t wave_volume() const { return wave_volume_; }
    void set_wave_volume(std::uint32_t word);

    std::int64_t last_error = 0;  // LastMediaError
    QtHost* host = nullptr;

private:
    media::MediaEngine* media_ = nullptr;
    bool media_tried_ = false;
    std::array<std::unique_ptr<SoundChannel>, kMediaChannels> channels_;
    std::unique_ptr<SoundChannel> wave_;
    std::uint32_t wave_volume_ = 0xFFFFFFFFu;
};

// Gain and pan for the control's units: hundredths of a decibel, -10000 being silence.
double gain_of_volume(std::int32_t hundredths_db);
double pan_of_balance(std::int32_t hundredths_db);
// Gain and pan that give the two sides of a wave volume word.
void wave_levels(std::uint32_t word, double& gain, double& pan);

// Stops all sound of the engine (at shutdown); nothing when the family was never used.
void stop_all_sound(Engine& e);

}  // namespace vyr::gui
