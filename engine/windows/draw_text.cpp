// Text on pictures: plain text with box alignment, font settings, and rotated text.
#include <QFontMetrics>
#include <QPainter>

#include "platform/text.h"
#include "windows/draw_internal.h"

namespace vyr::gui::draw {

namespace {

constexpr int kDefaultFontPixels = 16;  // a font description with height 0

// Takes (x, y) as the top left corner of the text, in the canvas's current font and colour.
// Callers must set both beforehand and grow the picture if they want it to fit.
void write_text(Picture& pic, int x, int y, const QString& text, double angle = 0) {
    const QFontMetrics fm(pic.canvas.font);
    // Turned text can reach anywhere; level text stays in its line.
    const QRect area = angle != 0 ? pic.image.rect()
                                  : QRect(x, y, fm.horizontalAdvance(text), fm.height()).adjusted(-4, -4, 4, 4);
    paint_on(pic.image, area, [&](QPainter& p) {
        p.setFont(pic.canvas.font);
        p.setPen(to_qcolor(pic.canvas.font_colour));
        p.setBrush(Qt::NoBrush);
        // Moving the origin before rotating makes the text turn around (x, y) and not around the
        // picture's corner.
        p.translate(x, y);
        if (angle != 0) p.rotate(-angle);  // escapement turns counter-clockwise
        // drawText expects the baseline, so the font's ascent is added to bring the top of the
        // line to y.
        p.drawText(QPoint(0, fm.ascent()), text);
    });
}

R plain_text(Engine& e, Picture& pic) {
    const QString text = qt::to_qt(e.args[4]);
    const QFontMetrics fm(pic.canvas.font);
    const int tw = fm.horizontalAdvance(text), th = fm.height();
    int x = arg_int(e, 0, 0), y = arg_int(e, 1, 0);
    // Alignment needs a box size; without one, x and y are used as given. Centring text 30 wide in
    // a box of 100 adds 50 - 15 = 35 to x, and text wider than the box starts left of it.
    if (given(e, 2)) {
        const int bw = arg_int(e, 2, 0);
        if (e.args[6] == "center") x += bw / 2 - tw / 2;
        else if (e.args[6] == "right") x += bw - tw;
    }
    if (given(e, 3)) {
        const int bh = arg_int(e, 3, 0);
        if (e.args[7] == "center") y += bh / 2 - th / 2;
        else if (e.args[7] == "bottom") y += bh - th;
    }
    pic.canvas.font_colour = static_cast<quint32>(arg_int(e, 5, 0));
    // Runs after alignment, because the picture must hold the place where the text finally lands.
    if (!grown(e, pic, static_cast<long long>(x) + tw, static_cast<long long>(y) + th)) return std::nullopt;
    write_text(pic, x, y, text);
    return std::nullopt;
}

// A font built from scratch, each given argument applied on top of the defaults.
R extended_text(Engine& e, Picture& pic) {
    QFont f;
    f.setPixelSize(kDefaultFontPixels);
    if (given(e, 3)) f.setFamily(qt::to_qt(e.args[3]).left(31));
    if (given(e, 4)) {
        // The sign of the height is ignored, so -20 and 20 are the same, and 0 keeps the default
        // of 16 pixels.
        const int hgt = std::abs(arg_int(e, 4, 0));
        if (hgt > 0) f.setPixelSize(std::min(hgt, 4096));
    }
    if (given(e, 5)) pic.canvas.font_colour = static_cast<quint32>(arg_int(e, 5, 0));
    if (given(e, 6)) {
        const int weight = arg_int(e, 6, 0);
        // Weight 1 is a switch for bold; larger numbers are taken as weights on the font's own
        // scale up to 1000.
        if (weight == 1) f.setWeight(QFont::Bold);
        else if (weight > 0) f.setWeight(static_cast<QFont::Weight>(std::clamp(weight, 1, 1000)));
    }
    if (given(e, 7)) {
        // A character width: stretch the face until its average width matches.
        const int want = arg_int(e, 7, 0);
        const int have = QFontMetrics(f).averageCharWidth();
        // Stretch is a percentage: wanting 12 where the average is 8 gives 150. The family, size
        // and weight must be set before this, since the measured average depends on them.
        if (want > 0 && have > 0) f.setStretch(std::clamp(want * 100 / have, 1, 4000));
    }
    double angle = 0;
    if (given(e, 8)) angle = arg_int(e, 8, 0);
    if (given(e, 9)) f.setItalic(e.args[9] == "1");
    if (given(e, 10)) f.setUnderline(e.args[10] == "1");
    // The built font replaces the canvas font, so later plain text uses it too. This holds for
    // "getwidth" as well, which measures without painting.
    pic.canvas.font = f;
    const QString text = qt::to_qt(e.args[2]);
    if (e.header[4] != "getwidth") write_text(pic, arg_int(e, 0, 0), arg_int(e, 1, 0), text, angle);
    return int_to_text(QFontMetrics(f).horizontalAdvance(text));
}

}  // namespace

// The fourth header word picks the action: empty draws text, most others change the canvas font
// for later calls, and an unknown word is passed on as a user command.
R text_member(Engine& e, Picture& pic) {
    const std::string& q = e.header[3];
    QFont& f = pic.canvas.font;
    if (q.empty()) return plain_text(e, pic);
    if (q == "getwidth") return int_to_text(QFontMetrics(f).horizontalAdvance(qt::to_qt(e.args[0])));
    if (q == "size") {
        // A QFont holds either a point size or a pixel size, so "size" here and "height" below
        // replace each other and the last one used wins.
        f.setPointSize(std::clamp(arg_int(e, 0, 10), 1, 2000));
        return std::nullopt;
    }
    if (q == "height") {
        f.setPixelSize(std::clamp(arg_int(e, 0, 10), 1, 4096));
        return std::nullopt;
    }
    if (q == "style") {
        f.setBold(e.args[0] == "1");
        f.setItalic(e.args[1] == "1");
        f.setUnderline(e.args[2] == "1");
        f.setStrikeOut(e.args[3] == "1");
        return std::nullopt;
    }
    if (q == "font") {
        QString face = qt::to_qt(e.args[0]);
        if (e.args[1] == "1") face += " Bold";
        f.setFamily(face);
        return std::nullopt;
    }
    if (q == "charset") {
        // Fonts here are Unicode: the number is read and kept, and chooses no glyphs.
        pic.canvas.charset = arg_int(e, 0, 0);
        return std::nullopt;
    }
    if (q == "ex") return extended_text(e, pic);
    return e.call_user_command();
}

}  // namespace vyr::gui::draw
