#pragma once
// One media channel over a GStreamer playbin.
#include <gst/gst.h>

#include <QObject>
#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include "media/media_player.h"

namespace vyr::media {

// Makes the audio output of a new player: the override, the desktop's sink or the silent
// clock-synchronised one.
class SinkMaker {
public:
    virtual ~SinkMaker() = default;
    virtual GstElement* make_sink() = 0;
};

// What the bus handler (on GStreamer's threads) shares with its player: the object that
// receives the messages on the engine's thread, cleared before the player goes.
class GstPlayer;
struct BusRelay {
    std::mutex lock;
    QObject* target = nullptr;
    GstPlayer* player = nullptr;
    // Bumped whenever earlier messages stop meaning anything (a new file, a flush).
    std::atomic<unsigned> generation{0};
};

class GstPlayer final : public Player {
public:
    GstPlayer(PlayerListener& listener, SinkMaker& sinks);
    ~GstPlayer() override;

    void open(const std::string& path, bool autostart) override;
    void clear() override;
    void play() override;
    void stop() override;
    void pause() override;
    void set_mute(bool on) override;
    void set_gain(double gain) override;
    void set_pan(double pan) override;
    void set_rate(double rate) override;
    void set_selection(double start, double end) override;
    void set_position(double seconds) override;
    double position() const override;
    double duration() const override { return duration_; }
    PlayState state() const override { return state_; }
    std::string error_description() const override { return error_; }

    struct Message {
        GstMessageType type;
        unsigned generation;
        GQuark domain;
        int code;
        std::string text;
    };
    void handle(const Message& m);

private:
    bool build();
    void set_pipeline_state(GstState s);
    // Flushing seek to `from` seconds with the current rate and range end.
    bool seek(double from);
    // After a stop or the end: paused; the next play seeks to the start of the range.
    void park();
    void start_playing();
    void reached_end();
    void seek_or_end(double from);
    void end_later();
    double range_start() const { return sel_start_ > 0 ? sel_start_ : 0; }
    bool default_segment() const { return rate_ == 1.0 && sel_start_ <= 0 && sel_end_ < 0 && start_pos_ <= 0; }
    void update_duration();
    bool has_sound() const;
    void level_changed();

    PlayerListener& listener_;
    SinkMaker& sinks_;
    std::unique_ptr<QObject> receiver_;
    BusRelay* relay_ = nullptr;  // owned by the bus handler
    GstElement* pipeline_ = nullptr;
    GstElement* volume_ = nullptr;
    GstElement* panorama_ = nullptr;
    std::string uri_;
    PlayState state_ = PlayState::Stopped;
    bool prerolling_ = false;   // asked for PAUSED, waiting for it
    bool prerolled_ = false;
    bool positioned_ = false;   // parked where the next play starts, with rate and range
    bool loaded_told_ = false;
    bool start_stale_ = false;  // a level changed while loading: the loaded start is old
    double duration_ = 0;
    double rate_ = 1.0;
    double sel_start_ = -1, sel_end_ = -1;
    double start_pos_ = -1;
    double gain_ = 1.0;
    double pan_ = 0;
    bool mute_ = false;
    std::string error_;
};

}  // namespace vyr::media
