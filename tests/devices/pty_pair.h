#pragma once
// What the serial tests stand on: a pseudo-terminal pair made by the test, whose slave
// the engine opens by path while the test plays the device at the master; and an engine
// with the device families, driven statement by statement.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "script/engine.h"

namespace devtest {

class PtyPair {
  public:
    PtyPair();
    ~PtyPair();
    PtyPair(const PtyPair&) = delete;
    PtyPair& operator=(const PtyPair&) = delete;

    bool ok() const { return master_ >= 0 && slave_ >= 0; }
    const std::string& path() const { return path_; }
    // The test's own descriptor of the slave, opened before the engine's, to read back
    // the line settings the engine gave the terminal.
    int slave() const { return slave_; }

    // What the engine wrote: up to `n` bytes, waiting at most `timeout_ms` for them.
    std::vector<std::uint8_t> read(std::size_t n, int timeout_ms = 2000);
    // Everything that arrives until nothing has come for `quiet_ms`.
    std::vector<std::uint8_t> drain(int quiet_ms = 100);
    // Bytes from the device to the engine; false when the master did not take them all.
    bool write(std::initializer_list<std::uint8_t> bytes);
    // The far end goes away, as a pulled adapter would.
    void close_master();
    int master() const { return master_; }

  private:
    int master_ = -1;
    int slave_ = -1;
    std::string path_;
};

// The output speed the terminal holds, read through termios2: the C library's termios
// knows only the B-constants.
std::uint32_t held_baud(int fd);

// An engine with the device families installed.
struct DeviceEngine {
    vyr::Engine e;
    DeviceEngine();
    // Runs one statement: name words (family first) and its arguments.
    vyr::ResultText run(std::initializer_list<const char*> words,
                        std::initializer_list<std::string> args = {});
};

} // namespace devtest
