// A bare driver for whole-process timing of the codec: codec_tool compress|expand SRC DST.
// Exit status 0 when the operation's result is 1.
#include <cstdio>
#include <cstring>

#include "files/codec.h"

int main(int argc, char** argv) {
    if (argc != 4 || (std::strcmp(argv[1], "compress") != 0 && std::strcmp(argv[1], "expand") != 0)) {
        std::fprintf(stderr, "usage: codec_tool compress|expand SRC DST\n");
        return 2;
    }
    const bool compress = std::strcmp(argv[1], "compress") == 0;
    const int result = compress ? vyr::compress_file(argv[2], argv[3]) : vyr::expand_file(argv[2], argv[3]);
    return result == 1 ? 0 : 1;
}
