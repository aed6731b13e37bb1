// Writes starting inputs for fuzz_picture: small valid bitmaps of every depth and
// compression the readers know, JPEGs (baseline and progressive) and icons with one and
// two images, each behind the byte that picks its reader. Every seed is read back by the
// same reader before it is kept, so a writer and reader that disagree fail this program.
//
// Usage: picture_seeds OUT_FOLDER   (writes OUT_FOLDER/fuzz_picture/)
#include <QBuffer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

#include "windows/bmp_writer.h"
#include "windows/picture.h"

namespace fs = std::filesystem;

namespace {

enum Reader : std::uint8_t { Bmp = 0, Jpeg = 1, Icon = 2, Guess = 3 };
using Bytes = std::vector<std::uint8_t>;

int failures = 0;
fs::path out;
QTemporaryDir scratch;

QImage sample(int w, int h) {
    QImage im(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) im.setPixel(x, y, qRgb(x * 255 / w, y * 255 / h, (x ^ y) * 16 & 255));
    return im;
}

Bytes read_all(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    const QByteArray b = f.readAll();
    return Bytes(b.begin(), b.end());
}

// Keeps the seed when its reader reads it back at the expected size.
void keep(const std::string& name, Reader reader, const Bytes& file, QSize expected) {
    const QString path = scratch.filePath(QString::fromStdString(name));
    {
        std::ofstream f(path.toStdString(), std::ios::binary);
        f.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    }
    QImage back;
    switch (reader) {
    case Bmp: back = vyr::gui::read_picture_file(path, "bmp"); break;
    case Jpeg: back = vyr::gui::read_picture_file(path, "jpeg"); break;
    case Icon: back = vyr::gui::read_icon_file(path, expected.width()); break;
    case Guess: back = vyr::gui::read_picture_file(path); break;
    }
    if (back.size() != expected) {
        std::fprintf(stderr, "picture_seeds: %s reads back as %dx%d\n", name.c_str(), back.width(), back.height());
        ++failures;
        return;
    }
    std::ofstream seed(out / name, std::ios::binary);
    seed.put(static_cast<char>(reader));
    seed.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
}

void put16(Bytes& b, unsigned v) {
    b.push_back(v & 0xFF);
    b.push_back((v >> 8) & 0xFF);
}
void put32(Bytes& b, std::uint32_t v) {
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}

// A bitmap written by hand, for the forms our own writer never makes: run-length encoded
// rows, top-down rows and colour masks.
Bytes handmade_bmp(int w, int h, int bits, int compression, const Bytes& pixels, int palette,
                   const std::vector<std::uint32_t>& masks = {}) {
    Bytes b;
    const std::uint32_t header = 14 + 40 + static_cast<std::uint32_t>(masks.size() * 4 + palette * 4);
    b.push_back('B');
    b.push_back('M');
    put32(b, header + static_cast<std::uint32_t>(pixels.size()));
    put32(b, 0);
    put32(b, header);
    put32(b, 40);
    put32(b, static_cast<std::uint32_t>(w));
    put32(b, static_cast<std::uint32_t>(h));  // negative: rows from the top
    put16(b, 1);
    put16(b, static_cast<unsigned>(bits));
    put32(b, static_cast<std::uint32_t>(compression));
    put32(b, static_cast<std::uint32_t>(pixels.size()));
    put32(b, 2835);
    put32(b, 2835);
    put32(b, static_cast<std::uint32_t>(palette));
    put32(b, 0);
    for (std::uint32_t m : masks) put32(b, m);
    for (int i = 0; i < palette; ++i) put32(b, static_cast<std::uint32_t>(i * 0x00101010));
    b.insert(b.end(), pixels.begin(), pixels.end());
    return b;
}

void bitmaps() {
    const QImage im = sample(13, 7);  // odd width: every row is padded
    for (int bits : {1, 4, 8, 15, 16, 24, 32}) {
        const QString path = scratch.filePath(QStringLiteral("d%1.bmp").arg(bits));
        if (!vyr::gui::write_bmp(path, im, bits)) {
            std::fprintf(stderr, "picture_seeds: cannot write a %d-bit bitmap\n", bits);
            ++failures;
            continue;
        }
        keep("bmp_" + std::to_string(bits) + "bit", Bmp, read_all(path), im.size());
    }
    // 8-bit run lengths: two rows of runs, an absolute run, end of line, end of picture.
    const Bytes rle8 = {4, 1, 2, 2, 0, 0, 0, 3, 5, 6, 7, 0, 3, 9, 0, 0, 0, 1};
    keep("bmp_rle8", Bmp, handmade_bmp(6, 2, 8, 1, rle8, 16), QSize(6, 2));
    // 4-bit run lengths with a delta move.
    const Bytes rle4 = {6, 0x12, 0, 0, 0, 2, 2, 1, 4, 0x34, 0, 0, 0, 1};
    keep("bmp_rle4", Bmp, handmade_bmp(6, 3, 4, 2, rle4, 16), QSize(6, 3));
    // 16 bits with 5-6-5 masks, rows from the top.
    Bytes px;
    for (int i = 0; i < 4 * 2; ++i) put16(px, static_cast<unsigned>(i * 0x0841));
    keep("bmp_565_topdown", Bmp, handmade_bmp(4, -2, 16, 3, px, 0, {0xF800, 0x07E0, 0x001F}), QSize(4, 2));
    keep("guess_bmp", Guess, read_all(scratch.filePath(QStringLiteral("d24.bmp"))), im.size());
}

Bytes saved(const QImage& im, const char* format, bool progressive = false, int quality = -1) {
    QBuffer buf;
    buf.open(QIODevice::WriteOnly);
    QImageWriter w(&buf, format);
    w.setProgressiveScanWrite(progressive);
    if (quality >= 0) w.setQuality(quality);
    if (!w.write(im)) {
        std::fprintf(stderr, "picture_seeds: cannot write %s: %s\n", format, qPrintable(w.errorString()));
        ++failures;
    }
    return Bytes(buf.data().begin(), buf.data().end());
}

void jpegs() {
    const QImage im = sample(16, 9);
    keep("jpeg_baseline", Jpeg, saved(im, "jpeg", false, 40), im.size());
    keep("jpeg_progressive", Jpeg, saved(im, "jpeg", true, 40), im.size());
    keep("jpeg_gray", Jpeg, saved(im.convertToFormat(QImage::Format_Grayscale8), "jpeg", false, 40), im.size());
    keep("guess_jpeg", Guess, saved(im, "jpeg", false, 20), im.size());
}

// One icon file holding two images: the directory names both, each stored as Qt writes it.
Bytes two_image_icon() {
    const Bytes a = saved(sample(16, 16), "ico");
    const Bytes b = saved(sample(8, 8), "ico");
    const std::size_t head = 6, entry = 16;
    if (a.size() < head + entry || b.size() < head + entry) return {};
    Bytes out = {0, 0, 1, 0, 2, 0};
    const std::uint32_t data_a = 6 + 2 * 16;
    const std::uint32_t size_a = static_cast<std::uint32_t>(a.size() - head - entry);
    Bytes ea(a.begin() + 6, a.begin() + 6 + 16), eb(b.begin() + 6, b.begin() + 6 + 16);
    auto set_offset = [](Bytes& e, std::uint32_t off) {
        for (int k = 0; k < 4; ++k) e[12 + k] = static_cast<std::uint8_t>(off >> (8 * k));
    };
    set_offset(ea, data_a);
    set_offset(eb, data_a + size_a);
    out.insert(out.end(), ea.begin(), ea.end());
    out.insert(out.end(), eb.begin(), eb.end());
    out.insert(out.end(), a.begin() + head + entry, a.end());
    out.insert(out.end(), b.begin() + head + entry, b.end());
    return out;
}

void icons() {
    keep("ico_16", Icon, saved(sample(16, 16), "ico"), QSize(16, 16));
    keep("ico_two_images", Icon, two_image_icon(), QSize(8, 8));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: picture_seeds OUT_FOLDER\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    out = fs::path(argv[1]) / "fuzz_picture";
    fs::create_directories(out);
    bitmaps();
    jpegs();
    icons();
    return failures == 0 ? 0 : 1;
}
