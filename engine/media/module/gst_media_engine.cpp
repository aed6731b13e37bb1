// The module's entry: GStreamer started once per process, the audio output chosen once.
#include <gst/gst.h>

#include <QByteArray>
#include <QtGlobal>
#include <cstdio>

#include "media/module/gst_player.h"

namespace vyr::media {

namespace {

// Made and dropped at once: tells whether this machine has the element at all.
bool can_make(const char* factory) {
    GstElement* e = gst_element_factory_make(factory, nullptr);
    if (!e) return false;
    // A new element starts with a floating reference; sinking it makes that reference ours, so the
    // unref really frees the element.
    gst_object_unref(gst_object_ref_sink(e));
    return true;
}

// A sink that opens: the desktop's sound server or card is there.
bool sink_opens(const char* factory) {
    GstElement* e = gst_element_factory_make(factory, nullptr);
    if (!e) return false;
    gst_object_ref_sink(e);
    // Going to READY makes the sink open its device without playing anything. It must be back in
    // NULL before the last unref, since GStreamer does not allow an element to be disposed of in a
    // higher state.
    const bool ok = gst_element_set_state(e, GST_STATE_READY) != GST_STATE_CHANGE_FAILURE;
    gst_element_set_state(e, GST_STATE_NULL);
    gst_object_unref(e);
    return ok;
}

// Makes players and, as their SinkMaker, the sink each one builds its output on. Players keep a
// reference to this object, so it has to outlive them.
class GstMediaEngine final : public MediaEngine, public SinkMaker {
public:
    GstMediaEngine() {
        GError* err = nullptr;
        // Reports failure to the caller where gst_init would end the process. After a failure
        // available() stays false and output() stays "none".
        if (!gst_init_check(nullptr, nullptr, &err)) {
            if (err) g_error_free(err);
            return;
        }
        available_ = can_make("playbin") && can_make("audioconvert") && can_make("audiopanorama") &&
                     can_make("volume") && can_make("fakesink");
        override_ = qgetenv("VYR_AUDIO_SINK").toStdString();
        if (!override_.empty()) {
            output_ = override_;
            return;
        }
        // The first sink that opens wins, so the sound server is preferred to the bare card; both
        // are skipped when the override is set.
        for (const char* candidate : {"pulsesink", "alsasink"})
            if (sink_opens(candidate)) {
                desktop_ = candidate;
                break;
            }
        output_ = desktop_.empty() ? "silent" : desktop_;
    }

    bool available() const override { return available_; }
    std::string output() const override { return output_; }
    std::unique_ptr<Player> make_player(PlayerListener& listener) override {
        if (!available_) return nullptr;
        return std::make_unique<GstPlayer>(listener, *this);
    }

    GstElement* make_sink() override {
        if (!override_.empty()) {
            GError* err = nullptr;
            // TRUE gives the bin ghost pads for its unlinked pads, so a chain of several elements
            // can be linked like a single sink.
            GstElement* bin = gst_parse_bin_from_description(override_.c_str(), TRUE, &err);
            if (bin) return bin;
            std::fprintf(stderr, "VYR_AUDIO_SINK: %s; playing silently\n", err ? err->message : "unusable");
            if (err) g_error_free(err);
        } else if (!desktop_.empty()) {
            if (GstElement* e = gst_element_factory_make(desktop_.c_str(), nullptr)) return e;
        }
        // No sound card: still in real time, so positions, rates and events stay true.
        GstElement* silent = gst_element_factory_make("fakesink", nullptr);
        // By default fakesink ignores the clock: a ten-second file would reach its end as fast as
        // it could be decoded.
        if (silent) g_object_set(silent, "sync", TRUE, nullptr);
        return silent;
    }

private:
    bool available_ = false;
    std::string override_;
    std::string desktop_;
    std::string output_ = "none";
};

}  // namespace

}  // namespace vyr::media

extern "C" __attribute__((visibility("default"))) vyr::media::MediaEngine* orrel_media_engine() {
    static auto* engine = new vyr::media::GstMediaEngine;
    return engine;
}
