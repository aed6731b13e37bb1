#pragma once
// An engine whose script logs every channel event as <letter><channel>; into &log:
// l loaded (and &len the channel's length then), e endloop, f finished, x error.
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>
#include <string>

#include "../engine/engine_fixture.h"
#include "sound_files.h"

namespace vyr::test {

class SoundTest : public EngineTest {
protected:
    static constexpr const char* kHandlers = R"(
event.initialize
  &log = ""
event.end
event.sound:channel:loaded
  &c = window.eventauthor()
  &len = sound.&c.length()
  &log = &log "l" &c ";"
event.end
event.sound:channel:endloop
  &log = &log "e" window.eventauthor() ";"
event.end
event.sound:channel:finished
  &log = &log "f" window.eventauthor() ";"
event.end
event.sound:channel:error
  &log = &log "x" window.eventauthor() ";"
event.end
)";

    // Starts an engine with the handlers above and `events` (more event blocks).
    void start_with(const std::string& events) { start(std::string(kHandlers) + events); }
    void fire(const char* name) { host_->engine.fire_event(name, false, -1, false); }
    // Runs `body` as an event of its own now.
    void run(const std::string& body) {
        start_with("event.go\n" + body + "\nevent.end\n");
        fire("go");
    }
    // Waits until the log holds `text`; false when it never does.
    bool wait_log(const std::string& text, int ms = 8000) {
        return QTest::qWaitFor([&] { return var("log").find(text) != std::string::npos; }, ms);
    }
    // A sine file of the test's own folder.
    std::string sine(const char* name, double seconds, std::uint32_t claimed_frames = 0) {
        const std::string path = file(name);
        write_sine(path, seconds, claimed_frames);
        return path;
    }
    std::string file(const char* name) const { return QDir(dir_.path()).filePath(name).toStdString(); }
    static std::string quoted(const std::string& s) { return "\"" + s + "\""; }

    QTemporaryDir dir_;
};

}  // namespace vyr::test
