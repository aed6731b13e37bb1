// Picture files as the draw and appearance families read them. The first byte picks the
// reader (bitmap, JPEG, icon, or the format guessed from the content); the rest is the file.
#include <QCoreApplication>
#include <QImage>
#include <QString>

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

#include "windows/picture.h"
#include "windows/pixels.h"

namespace {

// The readers take a path: the input lives in an anonymous file reached through /proc.
QString as_file(const std::uint8_t* data, std::size_t size, int& fd) {
    fd = ::memfd_create("picture", 0);
    if (fd < 0) std::abort();
    std::size_t done = 0;
    while (done < size) {
        ssize_t n = ::write(fd, data + done, size - done);
        if (n <= 0) std::abort();
        done += static_cast<std::size_t>(n);
    }
    return QStringLiteral("/proc/self/fd/%1").arg(fd);
}

}  // namespace

// The JPEG and icon readers are plugins, found the way the engine finds them.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    int fd = -1;
    const QString path = as_file(data + 1, size - 1, fd);
    QImage im;
    switch (data[0] % 4) {
    case 0: im = vyr::gui::read_picture_file(path, "bmp"); break;
    case 1: im = vyr::gui::read_picture_file(path, "jpeg"); break;
    case 2: im = vyr::gui::read_icon_file(path, 32); break;
    default: im = vyr::gui::read_picture_file(path); break;
    }
    ::close(fd);
    if (im.isNull()) return 0;
    // Whatever was read lies inside the bounds the families promise, and every row of it
    // can be read (the sanitizer sees a short buffer).
    if (!vyr::gui::pixels::fits(im.width(), im.height())) std::abort();
    static volatile unsigned sink;
    unsigned sum = 0;
    for (int y = 0; y < im.height(); ++y) {
        const uchar* row = im.constScanLine(y);
        for (qsizetype x = 0; x < im.bytesPerLine(); ++x) sum += row[x];
    }
    sink = sum;
    return 0;
}
