#pragma once
// The network library of the module, loaded on the first statement that needs it.
#include <string>

#include "net/net_library.h"

namespace vyr::net {

// nullptr when the module cannot be loaded; `why` then says why.
NetLibrary* library(std::string* why = nullptr);

// A URL fit for the trace: no user name or password.
std::string url_for_trace(const std::string& url);

}  // namespace vyr::net
