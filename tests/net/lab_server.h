#pragma once
// A test server of tests/net/servers, started on 127.0.0.1 for one test or suite and
// stopped with it.
#include <QProcess>
#include <QStringList>
#include <string>

namespace vyr::test {

class LabServer {
public:
    // Runs python3 servers/<script> with `args`; the server prints its port first.
    LabServer(const QString& script, const QStringList& args);
    ~LabServer();
    LabServer(const LabServer&) = delete;
    LabServer& operator=(const LabServer&) = delete;
    int port() const { return port_; }
    // 127.0.0.1:<port>
    std::string address() const { return "127.0.0.1:" + std::to_string(port_); }
    // Waits until the server has exited (servers that run a fixed job).
    bool wait_done(int ms) { return process_.waitForFinished(ms); }

private:
    QProcess process_;
    int port_ = 0;
};

// The whole file, or "<missing>".
std::string file_bytes(const std::string& path);
void write_bytes(const std::string& path, const std::string& bytes);
// n bytes that a lost, doubled or moved block would change, zero bytes included.
std::string varied_bytes(std::size_t n, unsigned seed);

}  // namespace vyr::test
