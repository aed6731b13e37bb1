/*
 * Turns channel settings into calls on media players, and the players' notifications into repeats
 * or queued host events. A SoundSystem keeps a fixed table of numbered channels and one wave
 * channel, numbered -1, that fires no events. Each channel is the listener of its own player, so
 * the end of a sound comes back to the channel that started it. The media engine is looked up
 * once, when a channel or a wave is first wanted, and the outcome stands for the life of the
 * SoundSystem.
 */
#include "media/sound_channels.h"

#include <QMetaObject>
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "host/module_loader.h"
#include "host/qt_host.h"

namespace vyr::gui {

namespace {

// Errors the control raised for conditions scripts were never told about: stored, not fired.
constexpr std::uint32_t kQuietErrors[] = {0x800A0005u, 0x80004005u};

}  // namespace

double gain_of_volume(std::int32_t hundredths_db) {
    // The formula would still give 0.00001 at -10000; the bottom of the scale has to be true
    // silence.
    if (hundredths_db <= -10000) return 0;
    // -2000 gives 10^-1 = 0.1 and 0 gives 1; positive values are held at 0, so nothing is
    // amplified.
    return std::pow(10.0, std::min(0, hundredths_db) / 2000.0);
}

double pan_of_balance(std::int32_t hundredths_db) {
    // The far side's gain becomes a distance from the centre: -600 gives far = 0.501 and pan =
    // -0.499, which leaves the left side full and the right at about half. -10000 gives exactly
    // -1.
    const double far = gain_of_volume(-std::abs(hundredths_db));
    return hundredths_db < 0 ? -(1 - far) : (1 - far);
}

void wave_levels(std::uint32_t word, double& gain, double& pan) {
    // The low half is the left level, the high half the right. The louder side becomes the gain
    // and the ratio the pan: 0x8000FFFF gives gain 1 and pan about -0.5. Two zero levels skip the
    // division.
    const double left = (word & 0xFFFF) / 65535.0, right = (word >> 16) / 65535.0;
    gain = std::max(left, right);
    pan = gain <= 0 ? 0 : (left < right ? 1 - left / right : -(1 - right / left));
}

void SoundChannel::apply_volume() {
    if (player) player->set_gain(gain_of_volume(volume));
}

void SoundChannel::apply_balance() {
    if (player) player->set_pan(pan_of_balance(balance));
}

void SoundChannel::apply_rate() {
    // 250 is normal speed, so 500 plays at double speed.
    if (player) player->set_rate(rate / 250.0);
}

// Handlers run from the event loop, never inside the player's own notification, so a
// handler may close its channel.
void SoundChannel::fire(const char* name) {
    QtHost* h = owner_.host;
    if (!h || number_ < 0) return;
    // The queued call holds copies and not the channel, which may be closed before it runs. The
    // name is kept as a bare pointer, so pass string literals.
    const int n = number_;
    QMetaObject::invokeMethod(h, [h, name, n] { h->fire(name, n, false); }, Qt::QueuedConnection);
}

void SoundChannel::stopped() {
    if (number_ < 0) {
        if (loop_wave && player) player->play();
        return;
    }
    // Counted in 64 bits: a stop sets the counter to RepeatCount, which may be the largest.
    const std::int64_t done = static_cast<std::int64_t>(play_counter) + 1;
    // The count includes the first play: with repeat_count 3 the counter goes 1, 2, then finished
    // after the third play. 0 and 1 both play once.
    if (done < repeat_count) {
        play_counter = static_cast<std::int32_t>(done);
        player->play();
        fire("sound:channel:endloop");
    } else {
        play_counter = 0;
        fire("sound:channel:finished");
    }
}

void SoundChannel::loaded() { fire("sound:channel:loaded"); }

void SoundChannel::failed(std::int32_t code) {
    if (number_ < 0) return;
    // Shared by all numbered channels, and stored before the quiet check so that unfired errors
    // can still be read. Widening first keeps the absolute value of the lowest 32-bit code in
    // range.
    owner_.last_error = std::llabs(static_cast<std::int64_t>(code));
    for (std::uint32_t quiet : kQuietErrors)
        if (static_cast<std::uint32_t>(code) == quiet) return;
    fire("sound:channel:error");
}

SoundSystem& SoundSystem::of(Engine& e) {
    SoundSystem& s = e.subsystems.get<SoundSystem>();
    if (!s.host) s.host = &QtHost::of(e);
    return s;
}

SoundSystem::~SoundSystem() { stop_all(); }

bool SoundSystem::available() {
    if (!media_tried_) {
        // Set before the attempt, so a failed load is neither repeated nor traced again.
        media_tried_ = true;
        std::string why;
        if (auto entry = reinterpret_cast<media::MediaEngineEntry>(module_symbol("media", media::kMediaEngineSymbol, &why)))
            media_ = entry();
        else if (host)
            host->trace("sound: media engine not available: " + why);
    }
    return media_ && media_->available();
}

int SoundSystem::create() {
    if (!available()) return -1;
    for (int n = 0; n < kMediaChannels; ++n) {
        if (channels_[static_cast<std::size_t>(n)]) continue;
        // The lowest free number is reused. The channel comes before its player, which needs it as
        // listener, and enters the table only once it has one; other methods use the player of a
        // stored channel unchecked.
        auto c = std::make_unique<SoundChannel>(*this, n);
        c->player = media_->make_player(*c);
        if (!c->player) return -1;
        channels_[static_cast<std::size_t>(n)] = std::move(c);
        return n;
    }
    return -1;
}

SoundChannel* SoundSystem::channel(int n) {
    if (n < 0 || n >= kMediaChannels) return nullptr;
    return channels_[static_cast<std::size_t>(n)].get();
}

void SoundSystem::close(int n) {
    SoundChannel* c = channel(n);
    if (!c) return;
    // The player is silent from here on: closing is not a stop the script hears of.
    c->player->clear();
    channels_[static_cast<std::size_t>(n)].reset();
}

void SoundSystem::stop_all() {
    for (int n = 0; n < kMediaChannels; ++n) close(n);
    wave_.reset();
}

bool SoundSystem::sounding() const {
    auto playing = [](const std::unique_ptr<SoundChannel>& c) {
        return c && c->player && c->player->state() == media::PlayState::Playing;
    };
    // Paused channels do not count as sounding.
    return playing(wave_) || std::any_of(channels_.begin(), channels_.end(), playing);
}

void SoundSystem::play_wave(const std::string& path, bool loop) {
    if (!available()) return;
    if (!wave_) {
        wave_ = std::make_unique<SoundChannel>(*this, -1);
        wave_->player = media_->make_player(*wave_);
        if (!wave_->player) {
            wave_.reset();
            return;
        }
        // Needed only for a new player; later waves reuse it with its levels kept.
        set_wave_volume(wave_volume_);
    }
    wave_->loop_wave = loop;
    wave_->player->open(path, true);
}

void SoundSystem::stop_wave() {
    if (!wave_) return;
    // Cleared first: stop() calls stopped() before it returns, and a flag still set would start
    // the wave again.
    wave_->loop_wave = false;
    wave_->player->stop();
}

void SoundSystem::set_wave_volume(std::uint32_t word) {
    // Remembered even with no wave channel, for play_wave to apply when it makes one.
    wave_volume_ = word;
    if (!wave_) return;
    double gain = 1, pan = 0;
    wave_levels(word, gain, pan);
    wave_->player->set_gain(gain);
    wave_->player->set_pan(pan);
}

void stop_all_sound(Engine& e) {
    if (SoundSystem* s = e.subsystems.find<SoundSystem>()) s->stop_all();
}

}  // namespace vyr::gui
