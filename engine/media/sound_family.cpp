// The "sound" family: wave playback with the engine's own wave volume, and the 64 media
// channels.
#include <QFileInfo>
#include <algorithm>
#include <cmath>

#include "files/paths.h"
#include "host/qt_host.h"
#include "media/sound_channels.h"
#include "script/expr.h"

namespace vyr::gui {

namespace {

using R = ResultText;
using media::PlayState;

// Used for a number outside 0 to 63, for a word no branch knows and for a failed create. An unused
// slot within the range gets kEmptyChannel instead.
constexpr const char* kBadChannel = "Invalid Channel ID or unknown keyword.";
constexpr const char* kEmptyChannel = "Invalid channel ID. Channel not created or has been closed.";
// 100 points make 65000, which still fits the 16 bits of one side. The initial full word of 65535
// reads back as 65535 / 650 = 100.
constexpr std::uint32_t kStep = 650;  // one point of wave volume in a channel word

// Returns no value, so a caller can report the error and leave in one statement.
R fail(Engine& e, const char* message) {
    e.report_script_error(message);
    return std::nullopt;
}

// Absolute, with "\" and drive letters mapped; media libraries want whole paths.
std::string media_path(const std::string& given) {
    const QString p = QString::fromStdString(map_script_path(given));
    return QFileInfo(p).absoluteFilePath().toStdString();
}

// The clamp comes before the multiplication, so the result is at most 65000 and a shift by 16
// cannot spill out of the high half.
std::uint32_t wave_step(const std::string& a0) {
    return static_cast<std::uint32_t>(std::clamp(eval_int(a0, 0), 0, 100)) * kStep;
}

// An empty argument reads and any other sets. Without a side, a set writes both halves and a read
// gives the louder one: left 30 and right 80 read as 80.
R wave_volume(Engine& e, SoundSystem& s) {
    const std::string& side = e.header[2];
    const std::string& a0 = e.args[0];
    const std::uint32_t word = s.wave_volume();
    const std::uint32_t left = word & 0xFFFF, right = word >> 16;
    if (side.empty()) {
        if (a0.empty()) return int_to_text(static_cast<std::int32_t>(std::max(left, right) / kStep));
        s.set_wave_volume(wave_step(a0) | wave_step(a0) << 16);
        return std::nullopt;
    }
    if (side == "left" || side == "right") {
        const bool is_left = side == "left";
        if (a0.empty()) return int_to_text(static_cast<std::int32_t>((is_left ? left : right) / kStep));
        // The mask keeps the other side's half as it was. Setting left to 50 puts 32500 in the low
        // 16 bits and leaves the high 16 alone.
        s.set_wave_volume(is_left ? (word & 0xFFFF0000u) | wave_step(a0) : (word & 0xFFFF) | wave_step(a0) << 16);
        return std::nullopt;
    }
    if (a0.empty()) return e.call_user_command();
    return std::nullopt;
}

R channel_command(Engine& e, SoundSystem& s) {
    const std::string& w = e.header[2];
    // Answered ahead of the availability test, so a script can ask even when there is no media
    // engine. Other channel statements then do nothing and raise no error.
    if (w == "isavailable") return bool_to_text(s.available());
    if (!s.available()) return std::nullopt;
    if (w != "create") return fail(e, kBadChannel);
    const int n = s.create();
    if (n < 0) return fail(e, kBadChannel);
    // The file is opened with the same flag as "load", not the one "play" uses. The result of the
    // open is not looked at: the script gets its channel number either way.
    if (!e.args[0].empty()) s.channel(n)->player->open(media_path(e.args[0]), false);
    return int_to_text(n);
}

R member(Engine& e, SoundSystem& s, int n, SoundChannel& c) {
    const std::string& m = e.header[2];
    const std::string& a0 = e.args[0];
    media::Player& p = *c.player;
    // Returns straight after the close, because c and p refer to the channel that was just closed.
    if (m == "close") {
        s.close(n);
        return std::nullopt;
    }
    if (m == "play") {
        if (p.state() == PlayState::Playing) p.stop();
        // Play lifts a mute, as the control's play did; lifted before the start, so the
        // start itself is heard.
        p.set_mute(false);
        if (!a0.empty()) p.open(media_path(a0), true);
        else p.play();
        // A new play or load starts the count of repeats again; repeat_count itself is kept from
        // one file to the next.
        c.play_counter = 0;
        return std::nullopt;
    }
    if (m == "load") {
        p.open(media_path(a0), false);
        c.play_counter = 0;
        return std::nullopt;
    }
    if (m == "stop") {
        c.play_counter = c.repeat_count;  // the stop ends the run
        p.stop();
        return std::nullopt;
    }
    if (m == "pause") {
        p.pause();
        return std::nullopt;
    }
    if (m == "mute") {
        // Only text that begins with "1" mutes; anything else, empty text included, lifts the
        // mute.
        p.set_mute(!a0.empty() && a0[0] == '1');
        return std::nullopt;
    }
    if (m == "volume") {
        if (a0.empty()) return int_to_text(1000 + c.volume / 10);
        // Scripts use 0 to 1000 for -10000 to 0: 750 gives 7500 - 10000 = -2500, and reading gives
        // 1000 - 250 = 750. The product is 64 bits wide so that a huge argument is clamped instead
        // of overflowing.
        const std::int64_t v = 10LL * eval_int(a0, 500) - 10000;
        c.volume = static_cast<std::int32_t>(std::clamp<std::int64_t>(v, -10000, 0));
        c.apply_volume();
        return std::nullopt;
    }
    if (m == "balance") {
        if (a0.empty()) return int_to_text(c.balance / 10);
        const std::int64_t b = 10LL * eval_int(a0, 0);
        // The script's range is -1000 to 1000, a tenth of the stored one. An argument of 2000
        // becomes 20000, is held at 10000 and reads back as 1000.
        c.balance = static_cast<std::int32_t>(std::clamp<std::int64_t>(b, -10000, 10000));
        c.apply_balance();
        return std::nullopt;
    }
    if (m == "rate") {
        if (a0.empty()) return int_to_text(c.rate);
        c.rate = std::max(1, eval_int(a0, 250));
        c.apply_rate();
        return std::nullopt;
    }
    if (m == "selection") {
        std::int32_t start = eval_int(a0, -1), end = eval_int(e.args[1], -1);
        if (start >= 0) start /= 1000;
        if (end >= 0) end /= 1000;
        // Start and end were cut from milliseconds to whole seconds first. With 5500 and 4000 they
        // are 5 and 4, so the end becomes 15; a start of 5000 with an end of -1 also gives 15.
        if (end < start) end = start + 10;
        p.set_selection(start, end);
        return std::nullopt;
    }
    if (m == "position") {
        if (a0.empty()) return int_to_text(static_cast<std::int32_t>(std::trunc(p.position() * 1000)));
        const std::int32_t ms = eval_int(a0, 0);
        // The player counts in seconds and scripts in milliseconds. Zero and negative positions go
        // to the beginning.
        p.set_position(ms > 0 ? ms * 0.001 : 0);
        return std::nullopt;
    }
    if (m == "length") return int_to_text(static_cast<std::int32_t>(std::trunc(p.duration() * 1000)));
    if (m == "status") {
        switch (p.state()) {
        case PlayState::Stopped: return std::string("Ready");
        case PlayState::Paused: return std::string("Paused");
        case PlayState::Playing: return std::string("Playing");
        }
        return std::string("Undefined");
    }
    if (m == "repeat") {
        const std::int32_t count = eval_int(a0, 0);
        // A count of 0 means repeat until stopped.
        c.repeat_count = count == 0 ? kEndlessRepeat : count;
        c.play_counter = 0;
        return std::nullopt;
    }
    if (m == "error") {
        if (e.header[3] == "description") return p.error_description();
        // The code is kept once for the whole sound system, while the description comes from this
        // channel's own player.
        if (e.header[3] == "code") return std::to_string(s.last_error);
    }
    return fail(e, kBadChannel);
}

R sound_family(Engine& e) {
    SoundSystem& s = SoundSystem::of(e);
    const std::string& w = e.header[1];
    if (w == "channel") return channel_command(e, s);
    if (w == "play") {
        const std::string path = media_path(e.args[0]);
        // A missing file or a folder is passed over without an error, and a wave that is already
        // playing goes on.
        if (!e.args[0].empty() && QFileInfo(QString::fromStdString(path)).isFile())
            s.play_wave(path, !e.args[1].empty() && e.args[1][0] == '1');
        return std::nullopt;
    }
    if (w == "stop") {
        s.stop_wave();
        return std::nullopt;
    }
    if (w == "volume") return wave_volume(e, s);
    // The wave statements above work without the media engine; numbered channels need it, so the
    // test stands here.
    if (!s.available()) return std::nullopt;
    // The fallback of -1 lies outside the channel range, so a word that yields it ends in the
    // kBadChannel error.
    const int n = eval_int(w, -1);
    if (n < 0 || n >= kMediaChannels) return fail(e, kBadChannel);
    SoundChannel* c = s.channel(n);
    if (!c) return fail(e, kEmptyChannel);
    return member(e, s, n, *c);
}

}  // namespace

void install_sound_family(QtHost& h) { h.engine.set_family(Family::Sound, sound_family); }

}  // namespace vyr::gui
