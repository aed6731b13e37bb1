#include "media/module/gst_player.h"

#include <QMetaObject>
#include <algorithm>
#include <cmath>

namespace vyr::media {

namespace {

constexpr guint kPlayAudioOnly = 0x2;  // playbin's "audio" flag: no picture, no subtitles

// The channel's error code and the first words of its description.
std::pair<std::int32_t, const char*> classify(GQuark domain, int code) {
    if (domain == GST_RESOURCE_ERROR) {
        switch (code) {
        case GST_RESOURCE_ERROR_NOT_FOUND: return {kFileNotFound, "The file cannot be found"};
        case GST_RESOURCE_ERROR_OPEN_WRITE:
        case GST_RESOURCE_ERROR_OPEN_READ_WRITE:
        case GST_RESOURCE_ERROR_WRITE:
        case GST_RESOURCE_ERROR_BUSY:
        case GST_RESOURCE_ERROR_SETTINGS:
        case GST_RESOURCE_ERROR_NO_SPACE_LEFT: return {kOutputFailed, "The audio output failed"};
        default: return {kCannotRead, "The file cannot be read"};
        }
    }
    if (domain == GST_STREAM_ERROR) {
        switch (code) {
        case GST_STREAM_ERROR_TYPE_NOT_FOUND:
        case GST_STREAM_ERROR_WRONG_TYPE: return {kNotMedia, "The file is not a media file"};
        case GST_STREAM_ERROR_CODEC_NOT_FOUND: return {kNoDecoder, "No decoder is installed for this media format"};
        case GST_STREAM_ERROR_DECODE:
        case GST_STREAM_ERROR_DEMUX:
        case GST_STREAM_ERROR_FORMAT: return {kDamaged, "The media file is damaged"};
        default: return {kNotMedia, "The file holds no sound that can be played"};
        }
    }
    if (domain == GST_CORE_ERROR && code == GST_CORE_ERROR_MISSING_PLUGIN)
        return {kNoDecoder, "No decoder is installed for this media format"};
    return {kOtherFailure, "The media cannot be played"};
}

// Runs on whatever thread posted the message: copies what the player needs and hands it to
// the engine's thread. Nothing waits for the engine.
GstBusSyncReply on_bus(GstBus*, GstMessage* msg, gpointer data) {
    auto* relay = static_cast<BusRelay*>(data);
    GstPlayer::Message m{GST_MESSAGE_TYPE(msg), relay->generation.load(), 0, 0, {}};
    const bool wanted = m.type == GST_MESSAGE_EOS || m.type == GST_MESSAGE_ASYNC_DONE ||
                        m.type == GST_MESSAGE_DURATION_CHANGED || m.type == GST_MESSAGE_ERROR;
    if (m.type == GST_MESSAGE_ERROR) {
        GError* err = nullptr;
        gst_message_parse_error(msg, &err, nullptr);
        if (err) {
            m.domain = err->domain;
            m.code = err->code;
            m.text = err->message ? err->message : "";
            g_error_free(err);
        }
    }
    gst_message_unref(msg);  // a handler that drops a message owns it
    if (!wanted) return GST_BUS_DROP;
    std::lock_guard<std::mutex> hold(relay->lock);
    if (QObject* target = relay->target) {
        // The receiver's queue drops the call when the player is gone first.
        GstPlayer* player = relay->player;
        QMetaObject::invokeMethod(target, [player, m] { player->handle(m); }, Qt::QueuedConnection);
    }
    return GST_BUS_DROP;
}

// The channel's levels and the output in one sink: playbin queues up to a second of sound
// between its audio filter and its sink, so levels set there would be heard that late (and a
// level set before play would miss what the queue took in while loading).
GstElement* make_output(GstElement* sink, GstElement** volume, GstElement** panorama) {
    GstElement* bin = gst_bin_new(nullptr);
    GstElement* convert = gst_element_factory_make("audioconvert", nullptr);
    *panorama = gst_element_factory_make("audiopanorama", nullptr);
    *volume = gst_element_factory_make("volume", nullptr);
    if (!convert || !*panorama || !*volume) {
        for (GstElement* e : {convert, *panorama, *volume, sink})
            if (e) gst_object_unref(gst_object_ref_sink(e));
        gst_object_unref(gst_object_ref_sink(bin));
        *volume = *panorama = nullptr;
        return nullptr;
    }
    // The simple method weakens only the far side, so each side alone stays at full level.
    gst_util_set_object_arg(G_OBJECT(*panorama), "method", "simple");
    gst_bin_add_many(GST_BIN(bin), convert, *panorama, *volume, sink, nullptr);
    gst_element_link_many(convert, *panorama, *volume, sink, nullptr);
    GstPad* in = gst_element_get_static_pad(convert, "sink");
    gst_element_add_pad(bin, gst_ghost_pad_new("sink", in));
    gst_object_unref(in);
    return bin;
}

}  // namespace

GstPlayer::GstPlayer(PlayerListener& listener, SinkMaker& sinks)
    : listener_(listener), sinks_(sinks), receiver_(std::make_unique<QObject>()) {}

GstPlayer::~GstPlayer() {
    if (!pipeline_) return;
    {
        std::lock_guard<std::mutex> hold(relay_->lock);
        relay_->target = nullptr;
    }
    // Joins the streaming threads; the relay goes with the bus.
    gst_element_set_state(pipeline_, GST_STATE_NULL);
    gst_object_unref(pipeline_);
}

// The pipeline is made on the first file, so an empty channel costs next to nothing.
bool GstPlayer::build() {
    if (pipeline_) return true;
    GstElement* sink = sinks_.make_sink();
    if (!sink) return false;
    GstElement* output = make_output(sink, &volume_, &panorama_);
    if (!output) return false;
    GstElement* playbin = gst_element_factory_make("playbin", nullptr);
    if (!playbin) {
        gst_object_unref(gst_object_ref_sink(output));
        volume_ = panorama_ = nullptr;
        return false;
    }
    g_object_set(playbin, "flags", kPlayAudioOnly, "audio-sink", output, nullptr);
    pipeline_ = playbin;
    relay_ = new BusRelay;
    relay_->target = receiver_.get();
    relay_->player = this;
    GstBus* bus = gst_element_get_bus(pipeline_);
    gst_bus_set_sync_handler(bus, on_bus, relay_, [](gpointer p) { delete static_cast<BusRelay*>(p); });
    gst_object_unref(bus);
    g_object_set(volume_, "volume", gain_, "mute", mute_ ? TRUE : FALSE, nullptr);
    g_object_set(panorama_, "panorama", static_cast<gfloat>(pan_), nullptr);
    return true;
}

void GstPlayer::set_pipeline_state(GstState s) {
    if (gst_element_set_state(pipeline_, s) == GST_STATE_CHANGE_FAILURE && s != GST_STATE_NULL) {
        // The bus says why; when it does not (a sink that cannot open), say it here.
        if (error_.empty()) {
            GstPlayer::Message m{GST_MESSAGE_ERROR, relay_->generation.load(), GST_RESOURCE_ERROR,
                                 GST_RESOURCE_ERROR_OPEN_WRITE, "the pipeline cannot start"};
            QMetaObject::invokeMethod(receiver_.get(), [this, m] { handle(m); }, Qt::QueuedConnection);
        }
    }
}

void GstPlayer::open(const std::string& path, bool autostart) {
    if (!build()) return;
    ++relay_->generation;
    gst_element_set_state(pipeline_, GST_STATE_NULL);
    GError* err = nullptr;
    gchar* uri = gst_filename_to_uri(path.c_str(), &err);
    if (err) g_error_free(err);
    uri_ = uri ? uri : "";
    g_free(uri);
    state_ = autostart ? PlayState::Playing : PlayState::Stopped;
    prerolled_ = positioned_ = loaded_told_ = start_stale_ = false;
    duration_ = 0;
    error_.clear();
    start_pos_ = sel_start_ = sel_end_ = -1;
    if (uri_.empty()) {
        handle({GST_MESSAGE_ERROR, relay_->generation.load(), GST_RESOURCE_ERROR, GST_RESOURCE_ERROR_NOT_FOUND, path});
        return;
    }
    g_object_set(pipeline_, "uri", uri_.c_str(), nullptr);
    prerolling_ = true;
    set_pipeline_state(GST_STATE_PAUSED);
}

void GstPlayer::clear() {
    uri_.clear();
    state_ = PlayState::Stopped;
    prerolling_ = prerolled_ = positioned_ = false;
    duration_ = 0;
    if (!pipeline_) return;
    ++relay_->generation;
    gst_element_set_state(pipeline_, GST_STATE_NULL);
}

void GstPlayer::play() {
    if (state_ == PlayState::Playing || uri_.empty() || !pipeline_) return;
    const bool resume = state_ == PlayState::Paused;
    state_ = PlayState::Playing;
    if (resume) {
        set_pipeline_state(GST_STATE_PLAYING);
    } else if (prerolled_) {
        start_playing();
    } else if (!prerolling_) {  // after an error: try the file again
        prerolling_ = true;
        set_pipeline_state(GST_STATE_PAUSED);
    }
}

void GstPlayer::start_playing() {
    if (!positioned_) {
        const double from = start_pos_ > 0 ? start_pos_ : range_start();
        ++relay_->generation;
        if (!seek(from)) {
            end_later();
            return;
        }
    }
    positioned_ = false;
    start_pos_ = -1;
    set_pipeline_state(GST_STATE_PLAYING);
}

void GstPlayer::stop() {
    if (state_ == PlayState::Stopped) return;
    state_ = PlayState::Stopped;
    start_pos_ = -1;
    if (prerolled_) park();
    listener_.stopped();
}

void GstPlayer::pause() {
    if (state_ != PlayState::Playing) return;
    state_ = PlayState::Paused;
    if (prerolled_) set_pipeline_state(GST_STATE_PAUSED);
}

// Held where it is: the next play seeks to its start. Seeking back at once would flush
// the output, and a recording output (a file sink) starts its file again on a flush.
void GstPlayer::park() {
    ++relay_->generation;
    set_pipeline_state(GST_STATE_PAUSED);
    positioned_ = false;
}

bool GstPlayer::seek(double from) {
    const auto flags = static_cast<GstSeekFlags>(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE);
    const gint64 start = static_cast<gint64>(std::max(0.0, from) * GST_SECOND);
    if (sel_end_ >= 0) {
        const gint64 stop = static_cast<gint64>(sel_end_ * GST_SECOND);
        if (stop <= start) return false;
        return gst_element_seek(pipeline_, rate_, GST_FORMAT_TIME, flags, GST_SEEK_TYPE_SET, start,
                                GST_SEEK_TYPE_SET, stop);
    }
    return gst_element_seek(pipeline_, rate_, GST_FORMAT_TIME, flags, GST_SEEK_TYPE_SET, start,
                            GST_SEEK_TYPE_NONE, GST_CLOCK_TIME_NONE);
}

// A seek while playing that lands nowhere (past the end) ends the play as the end would.
void GstPlayer::seek_or_end(double from) {
    ++relay_->generation;
    if (!seek(from) && state_ == PlayState::Playing) end_later();
}

// From the event loop, never from inside the call that found the end: a listener that
// plays again at once must not recurse.
void GstPlayer::end_later() {
    const unsigned g = relay_->generation.load();
    QMetaObject::invokeMethod(receiver_.get(), [this, g] { handle({GST_MESSAGE_EOS, g, 0, 0, {}}); },
                              Qt::QueuedConnection);
}

void GstPlayer::reached_end() {
    state_ = PlayState::Stopped;
    start_pos_ = -1;
    park();
    listener_.stopped();  // last: the listener may play again
}

// A picture or a video without sound opens without an error: it is still nothing to hear.
bool GstPlayer::has_sound() const {
    gint streams = 0;
    g_object_get(pipeline_, "n-audio", &streams, nullptr);
    return streams > 0;
}

void GstPlayer::update_duration() {
    gint64 d = 0;
    if (pipeline_ && gst_element_query_duration(pipeline_, GST_FORMAT_TIME, &d) && d > 0)
        duration_ = static_cast<double>(d) / GST_SECOND;
}

void GstPlayer::handle(const Message& m) {
    if (!pipeline_ || m.generation != relay_->generation.load()) return;
    switch (m.type) {
    case GST_MESSAGE_ASYNC_DONE:
        if (prerolled_ || !prerolling_) return;
        if (!has_sound()) {
            handle({GST_MESSAGE_ERROR, m.generation, GST_STREAM_ERROR, GST_STREAM_ERROR_WRONG_TYPE,
                    "no sound in it"});
            return;
        }
        prerolling_ = false;
        prerolled_ = true;
        positioned_ = default_segment() && !start_stale_;
        start_stale_ = false;
        update_duration();
        if (state_ == PlayState::Playing) start_playing();
        if (!loaded_told_) {
            loaded_told_ = true;
            listener_.loaded();
        }
        return;
    case GST_MESSAGE_DURATION_CHANGED: update_duration(); return;
    case GST_MESSAGE_EOS:
        if (state_ == PlayState::Playing) reached_end();
        return;
    case GST_MESSAGE_ERROR: {
        auto [code, lead] = classify(m.domain, m.code);
        error_ = std::string(lead) + (m.text.empty() ? "" : ": " + m.text);
        ++relay_->generation;
        gst_element_set_state(pipeline_, GST_STATE_NULL);
        state_ = PlayState::Stopped;
        prerolling_ = prerolled_ = positioned_ = false;
        listener_.failed(code);
        return;
    }
    default: return;
    }
}

// The output holds the start of the sound, made while loading or parking with the levels of
// then. A level changed before the channel sounds makes that start again, so the level holds
// from the first sample.
void GstPlayer::level_changed() {
    if (prerolling_) start_stale_ = true;
    else if (prerolled_ && state_ == PlayState::Stopped) positioned_ = false;
}

void GstPlayer::set_mute(bool on) {
    if (on == mute_) return;
    mute_ = on;
    if (volume_) g_object_set(volume_, "mute", on ? TRUE : FALSE, nullptr);
    level_changed();
}

void GstPlayer::set_gain(double gain) {
    const double g = std::clamp(gain, 0.0, 1.0);
    if (g == gain_) return;
    gain_ = g;
    if (volume_) g_object_set(volume_, "volume", gain_, nullptr);
    level_changed();
}

void GstPlayer::set_pan(double pan) {
    const double p = std::clamp(pan, -1.0, 1.0);
    if (p == pan_) return;
    pan_ = p;
    if (panorama_) g_object_set(panorama_, "panorama", static_cast<gfloat>(pan_), nullptr);
    level_changed();
}

void GstPlayer::set_rate(double rate) {
    if (!(rate > 0) || !std::isfinite(rate)) return;
    rate_ = rate;
    if (!prerolled_) return;
    if (state_ == PlayState::Stopped) {
        positioned_ = false;
        return;
    }
    seek_or_end(position());
}

void GstPlayer::set_selection(double start, double end) {
    sel_start_ = start;
    sel_end_ = end;
    if (!prerolled_) return;
    if (state_ == PlayState::Stopped) {
        positioned_ = false;
        return;
    }
    seek_or_end(range_start());
}

void GstPlayer::set_position(double seconds) {
    start_pos_ = std::max(0.0, seconds);
    if (!prerolled_) return;
    if (state_ == PlayState::Stopped) {
        // Parked there at once, so the position answers what was set.
        ++relay_->generation;
        positioned_ = seek(start_pos_);
        return;
    }
    seek_or_end(start_pos_);
    start_pos_ = -1;
}

double GstPlayer::position() const {
    // A position set while not playing is where the next play starts.
    if (start_pos_ >= 0 && state_ != PlayState::Playing) return start_pos_;
    if (state_ == PlayState::Stopped) return range_start();  // where the next play begins
    if (!pipeline_ || !prerolled_) return 0;
    gint64 p = 0;
    if (!gst_element_query_position(pipeline_, GST_FORMAT_TIME, &p) || p < 0) return 0;
    return static_cast<double>(p) / GST_SECOND;
}

}  // namespace vyr::media
