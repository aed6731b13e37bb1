// Pictures from and to files: .bmp, .jpg and .ico in, .bmp (any depth) and .jpg out.
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QThread>

#include "windows/bmp_writer.h"
#include "windows/draw_internal.h"

namespace vyr::gui::draw {

namespace {

// A saved file that never becomes readable is given up on after this long.
constexpr int kSaveWaitMs = 500;

// Paints one icon onto the picture at the position in arguments 1 and 2, sized by arguments 3 and
// 4 (32 by 32 when left out). Unlike the .bmp and .jpg path in load_member, it does not grow the
// picture first, and its result is the width alone.
R load_icon(Engine& e, Picture& pic, const QString& path) {
    const int w = arg_int(e, 3, 32), h = arg_int(e, 4, 32);
    // Take the stored size closest to the one asked for, then scale it there.
    QImage best = read_icon_file(path, w);
    // The size is checked before scaled() runs, so a zero, negative or oversized request ends as a
    // script error and never as a huge allocation.
    if (best.isNull() || w <= 0 || h <= 0 || !pixels::fits(w, h)) {
        e.report_script_error("Image cannot be read : " + e.args[0]);
        return std::nullopt;
    }
    if (best.size() != QSize(w, h)) best = best.scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const QPoint at(arg_int(e, 1, 0), arg_int(e, 2, 0));
    paint_on(pic.image, QRect(at, best.size()), [&](QPainter& p) { p.drawImage(at, best); });
    return int_to_text(best.width());
}

}  // namespace

std::string extension_of(const std::string& name) {
    std::size_t dot = name.rfind('.');
    // "Photo.old.JPG" gives ".jpg". A name without a dot gives an empty string, which matches none
    // of the formats compared below.
    std::string ext = dot == std::string::npos ? std::string() : name.substr(dot);
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

R load_member(Engine& e, Picture& pic) {
    const std::string ext = extension_of(e.args[0]);
    const QString path = script_file(e.args[0]);
    const bool exists = !e.args[0].empty() && QFileInfo(path).isFile();
    if (ext == ".ico" || ext == ".bmp" || ext == ".jpg") {
        if (!exists) {
            e.report_script_error("Image cannot be found : " + e.args[0]);
            return std::nullopt;
        }
        if (ext == ".ico") return load_icon(e, pic, path);
    }
    QImage loaded;
    if (ext == ".bmp" || ext == ".jpg") {
        loaded = read_picture_file(path, ext == ".bmp" ? "bmp" : "jpeg");
        if (loaded.isNull()) {
            e.report_script_error("Image cannot be read : " + e.args[0]);
            return std::nullopt;
        }
    }
    const int x = arg_int(e, 1, 0), y = arg_int(e, 2, 0);
    // The edges are added as long long, since x near the int limit plus the image width would
    // overflow before grown() could refuse it.
    if (!grown(e, pic, static_cast<long long>(x) + loaded.width(), static_cast<long long>(y) + loaded.height()))
        return std::nullopt;
    pic.make_24();
    if (!loaded.isNull())
        paint_on(pic.image, QRect(QPoint(x, y), loaded.size()), [&](QPainter& p) { p.drawImage(x, y, loaded); });
    // For a name with another extension the image stays null and counts as 0 by 0, so the result
    // is "0^^0".
    return std::to_string(loaded.width()) + "^^" + std::to_string(loaded.height());
}

R save_member(Engine& e, Picture& pic) {
    const std::string ext = extension_of(e.args[0]);
    const QString path = script_file(e.args[0]);
    std::string result = "success";
    if (ext == ".bmp") {
        // The word "high" keeps the picture's own depth and anything else means 32, but a number
        // that is a valid depth overrides both.
        int bits = e.args[1] == "high" ? pic.bits : 32;
        if (const int asked = arg_int(e, 1, 0); is_picture_depth(asked)) bits = asked;
        if (!write_bmp(path, pic.image, bits)) {
            e.report_script_error("Cannot write file " + e.args[0]);
            result = "toolarge";
        }
    } else if (ext == ".jpg") {
        QImage im = pic.image.convertToFormat(QImage::Format_RGB888);
        if (given(e, 2) && e.args[2] == "1") im = im.convertToFormat(QImage::Format_Grayscale8);
        // Only the low byte counts: 300 becomes 44, and 256 becomes 0 and is then raised to 1.
        // Values from 101 to 255 are cut to 100 below.
        int quality = arg_int(e, 1, 80) & 0xff;
        if (quality == 0) quality = 1;
        QImageWriter writer(path, "jpeg");
        writer.setQuality(std::min(quality, 100));
        writer.setOptimizedWrite(true);
        if (im.isNull() || !writer.write(im)) result = "toolarge";
    }
    // Whoever reads the file next must find it complete.
    QFile f(path);
    // At most 50 sleeps of 10 ms. Running out of time does not change the result.
    for (int waited = 0; !f.open(QIODevice::ReadOnly) && waited < kSaveWaitMs; waited += 10) QThread::msleep(10);
    return result;
}

}  // namespace vyr::gui::draw
