#include "lab_server.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <sstream>

namespace vyr::test {

LabServer::LabServer(const QString& script, const QStringList& args) {
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.start("/usr/bin/python3", QStringList{QString(NET_SERVERS) + "/" + script} + args);
    if (!process_.waitForStarted(10000)) {
        ADD_FAILURE() << "cannot start " << script.toStdString();
        return;
    }
    while (!process_.canReadLine() && process_.waitForReadyRead(10000)) {
    }
    port_ = process_.readLine().trimmed().toInt();
    if (port_ <= 0) ADD_FAILURE() << script.toStdString() << " gave no port";
}

LabServer::~LabServer() {
    if (process_.state() != QProcess::NotRunning) {
        process_.kill();
        process_.waitForFinished(5000);
    }
}

std::string file_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return "<missing>";
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void write_bytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string varied_bytes(std::size_t n, unsigned seed) {
    std::mt19937 gen(seed);
    std::string s(n, '\0');
    for (auto& c : s) c = static_cast<char>(gen() % 7 == 0 ? 0 : gen());
    return s;
}

}  // namespace vyr::test
