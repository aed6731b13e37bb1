// The source line compiler over arbitrary bytes: it must return a code, never crash or hang.
#include <cstddef>
#include <cstdint>
#include <string>

#include "script/compiler.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string out;
    vyr::compile_source_line(std::string_view(reinterpret_cast<const char*>(data), size), out);
    return 0;
}
