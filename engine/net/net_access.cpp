/*
 * Resolves the network module's entry point and calls it for the library object, and strips log-in
 * data from URLs before they are traced.
 */
#include "net/net_access.h"

#include "host/module_loader.h"

namespace vyr::net {

NetLibrary* library(std::string* why) {
    void* entry = gui::module_symbol(kNetModule, kNetEntry, why);
    if (!entry) return nullptr;
    return reinterpret_cast<NetLibraryEntry>(entry)();
}

std::string url_for_trace(const std::string& url) {
    const auto scheme = url.find("://");
    const std::size_t host = scheme == std::string::npos ? 0 : scheme + 3;
    const auto end = url.find_first_of("/?#", host);
    const auto at = url.rfind('@', end == std::string::npos ? url.size() : end);
    if (at == std::string::npos || at < host) return url;
    return url.substr(0, host) + url.substr(at + 1);
}

}  // namespace vyr::net
