#pragma once
// What the sound family asks of the media engine, and all the media engine module offers:
// players with the transport, units and notifications of a media channel. The module
// (media/module/) implements it over GStreamer and is loaded the first time a script makes
// sound; nothing here pulls GStreamer into the engine.
#include <cstdint>
#include <memory>
#include <string>

namespace vyr::media {

// Play states as scripts see them through "status".
enum class PlayState { Stopped = 0, Paused = 1, Playing = 2 };

// Error codes of a player ("error:code"); never 0 and never one of the two codes the
// family stores without firing an event.
enum MediaError : std::int32_t {
    kFileNotFound = 1,     // missing file or folder
    kCannotRead = 2,       // exists but cannot be opened or read (a folder, no permission)
    kNotMedia = 3,         // not a media file, or a format nothing here can read
    kNoDecoder = 4,        // a media format whose decoder is not installed
    kDamaged = 5,          // a media file whose data cannot be decoded
    kOutputFailed = 6,     // the audio output refused the sound
    kOtherFailure = 7,
};

// Told, on the engine's thread, what a player did. A player never calls back into script
// code itself: the listener decides what happens next.
class PlayerListener {
public:
    virtual ~PlayerListener() = default;
    // The play state became Stopped: by `stop`, or the end of the media (or of the
    // selection) was reached. Opening a file or an error is not a stop.
    virtual void stopped() = 0;
    // The file opened last is ready to play; its length is known.
    virtual void loaded() = 0;
    // The file cannot be played; the player is Stopped and says why in error_description().
    virtual void failed(std::int32_t code) = 0;
};

// One media channel. Every call returns at once: opening and seeking finish in the
// background and report through the listener.
class Player {
public:
    virtual ~Player() = default;  // silent: no notification after destruction starts
    // Opens a file (path on this machine); starts playing when `autostart`.
    virtual void open(const std::string& path, bool autostart) = 0;
    // Forgets the file (the channel's FileName cleared); Stopped without notification.
    virtual void clear() = 0;
    virtual void play() = 0;
    virtual void stop() = 0;
    virtual void pause() = 0;
    virtual void set_mute(bool on) = 0;
    // Linear gain, 0 silent to 1 full.
    virtual void set_gain(double gain) = 0;
    // −1 the left side only, 0 both at full, +1 the right side only; in between the other
    // side is weakened linearly.
    virtual void set_pan(double pan) = 0;
    // Speed factor, above 0 (1 is normal).
    virtual void set_rate(double rate) = 0;
    // Play range in seconds; a negative start is the beginning, a negative end the end.
    virtual void set_selection(double start, double end) = 0;
    // Seconds from the beginning of the media.
    virtual void set_position(double seconds) = 0;
    virtual double position() const = 0;
    // Seconds; 0 while unknown.
    virtual double duration() const = 0;
    virtual PlayState state() const = 0;
    // Empty while there has been no error since the last open.
    virtual std::string error_description() const = 0;
};

class MediaEngine {
public:
    virtual ~MediaEngine() = default;
    // The elements a channel needs can be made.
    virtual bool available() const = 0;
    // The audio output players use, for messages and benchmarks ("pulsesink", "silent", ...).
    virtual std::string output() const = 0;
    virtual std::unique_ptr<Player> make_player(PlayerListener& listener) = 0;
};

// The module's one entry: the process-wide media engine (made on the first call, never
// destroyed: GStreamer keeps threads of its own).
using MediaEngineEntry = MediaEngine* (*)();
inline constexpr const char* kMediaEngineSymbol = "orrel_media_engine";

}  // namespace vyr::media
