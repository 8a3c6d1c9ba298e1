// Draws the calculator icon at every size the program ships and writes the
// hicolor PNGs, the window icon's pixels, and the images of the Windows .ico
// as PNG files, which generate.sh packs with icotool.
//
// Usage: icongen OUTPUT_DIR IMAGES_DIR
//   OUTPUT_DIR/hicolor/calculator_<N>.png   N = 16 24 32 48 64 128 256
//   OUTPUT_DIR/argb/calculator_<N>.argb     the same sizes, as the window's icon holds them
//   IMAGES_DIR/calculator_32bit_<N>.png     N = 16 24 32 48 64 128 256
//   IMAGES_DIR/calculator_8bit_<N>.png      N = 16 24 32 48 64
//
// Each size has its own whole-pixel geometry and every colour is fixed, so
// two runs write the same bytes.

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QList>
#include <QPainter>
#include <QPainterPath>
#include <QRect>
#include <QString>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// Colours of the program's own style, so the icon matches the window.
const QColor kPanel(227, 229, 234);
const QColor kButton(180, 182, 194);
const QColor kHover(65, 78, 129);
const QColor kPressed(35, 42, 75);
const QColor kFocus(43, 52, 84);
const QColor kBorder(154, 160, 185);
const QColor kTitle(50, 60, 115);
const QColor kSelection(132, 156, 208);
const QColor kWhite(255, 255, 255);
const QColor kBlack(0, 0, 0);

// One size's geometry in whole pixels. The body is a dark slab holding the
// display on top and a grid of keys below it.
struct Layout {
    int size;
    int cols, rows;
    int keyW, keyH, gapX, gapY;
    int side, top, displayH, spacing, bottom;
    qreal bodyRadius, displayRadius, keyRadius;
    int rim;    // dark outline and light top edge of the body
    int bezel;  // grey frame around the display
    int shade;  // darker bottom edge of each key
};

// Small sizes drop to a 3 x 3 or 3 x 2 grid without glyphs so the shape
// still reads as a calculator at 16 and 24 pixels.
constexpr std::array<Layout, 7> kLayouts{{
    // size cols rows  kW kH gX gY  side top dispH spac bot  rBody rDisp rKey rim bezel shade
    {256, 4, 4, 34, 28, 8, 8, 16, 16, 56, 16, 16, 24.0, 8.0, 5.0, 3, 3, 3},
    {128, 4, 4, 17, 14, 4, 4, 8, 8, 28, 8, 8, 12.0, 4.0, 2.5, 2, 2, 2},
    {64, 4, 4, 8, 7, 2, 2, 5, 5, 14, 4, 5, 6.0, 2.0, 1.5, 1, 1, 1},
    {48, 4, 4, 6, 5, 2, 2, 4, 4, 10, 3, 4, 4.5, 1.0, 1.0, 1, 1, 1},
    {32, 4, 4, 3, 3, 2, 1, 3, 3, 6, 3, 3, 3.0, 0.0, 0.0, 1, 0, 0},
    {24, 3, 3, 4, 3, 1, 1, 2, 2, 5, 2, 2, 2.0, 0.0, 0.0, 0, 0, 0},
    {16, 3, 2, 2, 2, 1, 1, 2, 2, 3, 2, 2, 1.5, 0.0, 0.0, 0, 0, 0},
}};

enum class Key { Digit, Operator, Equals };
enum class Glyph { None, Divide, Multiply, Minus, Plus, Equals };

// Operators down the right column, "=" beside "+" in the bottom row. The
// small grids keep the right column and put "=" in its corner.
Key keyAt(const Layout &l, int row, int col)
{
    if (l.cols == 4) {
        if (row == 3 && col == 2)
            return Key::Equals;
        return col == 3 ? Key::Operator : Key::Digit;
    }
    if (row == l.rows - 1 && col == l.cols - 1)
        return Key::Equals;
    return col == l.cols - 1 ? Key::Operator : Key::Digit;
}

Glyph glyphAt(const Layout &l, int row, int col)
{
    if (l.cols != 4 || l.keyH < 7)
        return Glyph::None;
    if (row == 3 && col == 2)
        return Glyph::Equals;
    if (col != 3)
        return Glyph::None;
    constexpr std::array<Glyph, 4> column{Glyph::Divide, Glyph::Multiply, Glyph::Minus,
                                          Glyph::Plus};
    return column[static_cast<std::size_t>(row)];
}

struct KeyColours {
    QColor face, shade, glyph;
};

KeyColours coloursOf(Key key)
{
    switch (key) {
    case Key::Operator:
        return {kSelection, kHover, kPressed};
    case Key::Equals:
        return {kPanel, kBorder, kTitle};
    case Key::Digit:
        break;
    }
    return {kButton, kBorder, kPressed}; // digits carry no glyph
}

void fill(QPainter &p, const QRect &r, const QColor &c)
{
    p.fillRect(r, c);
}

void fillRounded(QPainter &p, const QRectF &r, qreal radius, const QColor &c)
{
    if (radius <= 0) {
        p.fillRect(r, c);
        return;
    }
    QPainterPath path;
    path.addRoundedRect(r, radius, radius);
    p.fillPath(path, c);
}

void drawGlyph(QPainter &p, const QRect &face, Glyph glyph, const QColor &c)
{
    if (glyph == Glyph::None)
        return;
    const int t = std::max(1, (face.height() + 4) / 8);      // stroke
    const int arm = std::max(2, (face.height() * 7) / 20);   // half length
    const int cx = face.x() + face.width() / 2;
    const int cy = face.y() + (face.height() - t) / 2;
    const QRect bar(cx - arm, cy, 2 * arm, t);
    switch (glyph) {
    case Glyph::Plus:
        fill(p, bar, c);
        fill(p, QRect(cx - t / 2, cy + t / 2 - arm + (t % 2), t, 2 * arm - (t % 2)), c);
        break;
    case Glyph::Minus:
        fill(p, bar, c);
        break;
    case Glyph::Equals: {
        const int gap = std::max(1, t);
        fill(p, bar.translated(0, -(gap + t) / 2 - (gap + t) % 2), c);
        fill(p, bar.translated(0, (gap + t) / 2), c);
        break;
    }
    case Glyph::Divide: {
        fill(p, bar, c);
        const int space = std::max(1, t / 2);
        fill(p, QRect(cx - t / 2, cy - space - t, t, t), c);
        fill(p, QRect(cx - t / 2, cy + t + space, t, t), c);
        break;
    }
    case Glyph::Multiply: {
        if (t <= 2) {
            // Thin strokes: step the diagonals pixel by pixel, smoothing
            // would turn a cross this small into a blot.
            const int span = 2 * arm - t + 1;
            const int x0 = cx - arm, y0 = face.y() + (face.height() - 2 * arm) / 2;
            for (int i = 0; i < span; ++i) {
                fill(p, QRect(x0 + i, y0 + i, t, t), c);
                fill(p, QRect(x0 + i, y0 + span - 1 - i, t, t), c);
            }
            break;
        }
        p.save();
        p.setRenderHint(QPainter::Antialiasing);
        p.translate(cx, cy + t / 2.0);
        p.rotate(45);
        const qreal len = arm * 2.2;
        const qreal w = t * 1.1;
        p.fillRect(QRectF(-len / 2, -w / 2, len, w), c);
        p.fillRect(QRectF(-w / 2, -len / 2, w, len), c);
        p.restore();
        break;
    }
    case Glyph::None:
        break;
    }
}

// Segments a..g of a seven-segment digit, drawn as bars with small gaps the
// way a liquid-crystal display shows them.
void drawDigit(QPainter &p, const QRect &box, char digit, const QColor &c)
{
    static constexpr std::array<std::uint8_t, 10> segments{
        0x3f, 0x06, 0x5b, 0x4f, 0x66, 0x6d, 0x7d, 0x07, 0x7f, 0x6f};
    const int x = box.x(), y = box.y(), w = box.width(), h = box.height();
    const int t = std::max(1, h / 7);
    const int upper = (h - 3 * t) / 2;
    const int lower = h - 3 * t - upper;
    const int mid = y + t + upper;
    const std::array<QRect, 7> bars{
        QRect(x + t, y, w - 2 * t, t),                  // a
        QRect(x + w - t, y + t, t, upper),              // b
        QRect(x + w - t, mid + t, t, lower),            // c
        QRect(x + t, y + h - t, w - 2 * t, t),          // d
        QRect(x, mid + t, t, lower),                    // e
        QRect(x, y + t, t, upper),                      // f
        QRect(x + t, mid, w - 2 * t, t),                // g
    };
    const std::uint8_t on = segments[static_cast<std::size_t>(digit - '0')];
    for (std::size_t i = 0; i < bars.size(); ++i)
        if (on & (1u << i))
            fill(p, bars[i], c);
}

// "123" in a 3 x 5 pixel font, for displays too small for segments.
void drawPixelDigits(QPainter &p, int right, int top, const QColor &c)
{
    static constexpr std::array<const char *, 3> font[]{
        {".#.", "###", "###"}, {"##.", "..#", "..#"}, {".#.", "###", ".##"},
        {".#.", "#..", "..#"}, {"###", "###", "###"}};
    const int left = right - 3 * 3 - 2;
    for (int y = 0; y < 5; ++y)
        for (int d = 0; d < 3; ++d)
            for (int x = 0; x < 3; ++x)
                if (font[y][static_cast<std::size_t>(d)][x] == '#')
                    fill(p, QRect(left + d * 4 + x, top + y, 1, 1), c);
}

void drawReadout(QPainter &p, const QRect &screen)
{
    const int h = screen.height();
    if (h < 5)
        return;
    if (h == 5) {
        // No room for figures: a dark stroke where the number would be.
        const int len = std::max(2, screen.width() / 3);
        fill(p, QRect(screen.right() - len, screen.y() + 2, len, 1), kBlack);
        return;
    }
    if (h < 10) {
        drawPixelDigits(p, screen.right() + 1 - (h > 6 ? 2 : 1), screen.y() + (h - 5) / 2, kBlack);
        return;
    }
    const int digitH = (h * 3 + 2) / 5;
    const int digitW = std::max(4, (digitH * 6 + 5) / 11);
    const int step = digitW + std::max(2, digitW / 3);
    const int right = screen.right() + 1 - std::max(2, h / 4);
    const int y = screen.y() + (h - digitH) / 2;
    const char text[] = "123";
    for (int i = 0; i < 3; ++i) {
        const int x = right - digitW - (2 - i) * step;
        drawDigit(p, QRect(x, y, digitW, digitH), text[i], kBlack);
    }
}

QImage draw(const Layout &l)
{
    const int padW = l.cols * l.keyW + (l.cols - 1) * l.gapX;
    const int padH = l.rows * l.keyH + (l.rows - 1) * l.gapY;
    const int bodyW = 2 * l.side + padW;
    const int bodyH = l.top + l.displayH + l.spacing + padH + l.bottom;
    const QRect body((l.size - bodyW) / 2, (l.size - bodyH) / 2, bodyW, bodyH);
    const QRect display(body.x() + l.side, body.y() + l.top, padW, l.displayH);
    const int padY = display.bottom() + 1 + l.spacing;

    QImage image(l.size, l.size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);

    // Body: a dark outline keeps the silhouette on light backgrounds, a
    // lighter top edge lifts it off dark ones.
    const QRectF outer(body);
    if (l.rim > 0) {
        fillRounded(p, outer, l.bodyRadius, kPressed);
        const QRectF inner = outer.adjusted(l.rim, l.rim, -l.rim, -l.rim);
        const qreal r = std::max<qreal>(0, l.bodyRadius - l.rim);
        fillRounded(p, inner, r, kHover);
        fillRounded(p, inner.adjusted(0, l.rim, 0, 0), r, kTitle);
    } else {
        fillRounded(p, outer, l.bodyRadius, kTitle);
    }

    // Display.
    if (l.bezel > 0) {
        fillRounded(p, QRectF(display), l.displayRadius, kBorder);
        const QRectF glass = QRectF(display).adjusted(l.bezel, l.bezel, -l.bezel, -l.bezel);
        fillRounded(p, glass, std::max<qreal>(0, l.displayRadius - l.bezel / 2.0), kWhite);
    } else {
        fillRounded(p, QRectF(display), l.displayRadius, kWhite);
    }
    drawReadout(p, display.adjusted(l.bezel, l.bezel, -l.bezel, -l.bezel));

    // Keys.
    for (int row = 0; row < l.rows; ++row) {
        for (int col = 0; col < l.cols; ++col) {
            const QRect key(display.x() + col * (l.keyW + l.gapX), padY + row * (l.keyH + l.gapY),
                            l.keyW, l.keyH);
            const KeyColours colours = coloursOf(keyAt(l, row, col));
            QRect face = key;
            if (l.shade > 0) {
                fillRounded(p, QRectF(key), l.keyRadius, colours.shade);
                face.setBottom(face.bottom() - l.shade);
            }
            fillRounded(p, QRectF(face), l.keyRadius, colours.face);
            drawGlyph(p, face, glyphAt(l, row, col), colours.glyph);
        }
    }
    p.end();
    return image.convertToFormat(QImage::Format_ARGB32);
}

// ---- Files -------------------------------------------------------------

QByteArray png(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    writer.setQuality(0); // strongest compression
    if (!writer.write(image)) {
        std::fprintf(stderr, "icongen: PNG: %s\n", qPrintable(writer.errorString()));
        std::exit(1);
    }
    return bytes;
}

// The same pixels with a colour table, where at most 256 colours occur. The
// window loads the hicolor PNGs at every start, and a paletted PNG is
// smaller and decodes faster than a full-colour one.
QImage paletted(const QImage &image)
{
    QList<QRgb> table;
    QImage indexed(image.size(), QImage::Format_Indexed8);
    for (int y = 0; y < image.height(); ++y) {
        const auto *row = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        uchar *out = indexed.scanLine(y);
        for (int x = 0; x < image.width(); ++x) {
            qsizetype at = table.indexOf(row[x]);
            if (at < 0) {
                if (table.size() == 256)
                    return image;
                at = table.size();
                table.append(row[x]);
            }
            out[x] = static_cast<uchar>(at);
        }
    }
    indexed.setColorTable(table);
    return indexed;
}

// A pixel this transparent is left to the background in the AND mask; the
// 8-bit images have nothing finer. generate.sh gives icotool the same limit.
bool transparent(QRgb px)
{
    return qAlpha(px) < 128;
}

// The fixed 256-colour palette: black first (what transparent pixels hold),
// the style's colours, steps between the body colour and what sits on it
// (the anti-aliased edges), the web-safe cube, then greys to fill up.
std::vector<QRgb> palette()
{
    std::vector<QRgb> colours{kBlack.rgb(), kWhite.rgb(), kPanel.rgb(), kButton.rgb(),
                              kHover.rgb(), kPressed.rgb(), kFocus.rgb(), kBorder.rgb(),
                              kTitle.rgb(), kSelection.rgb()};
    auto add = [&colours](QRgb c) {
        if (colours.size() < 256 && std::find(colours.begin(), colours.end(), c) == colours.end())
            colours.push_back(c);
    };
    auto mix = [](const QColor &a, const QColor &b, int num, int den) {
        return qRgb((a.red() * (den - num) + b.red() * num + den / 2) / den,
                    (a.green() * (den - num) + b.green() * num + den / 2) / den,
                    (a.blue() * (den - num) + b.blue() * num + den / 2) / den);
    };
    for (const QColor &other : {kWhite, kButton, kSelection, kBorder, kPanel, kPressed, kHover})
        for (int i = 1; i < 4; ++i)
            add(mix(kTitle, other, i, 4));
    for (const QColor &other : {kWhite, kButton, kSelection, kPanel})
        for (int i = 1; i < 4; ++i)
            add(mix(kBlack, other, i, 4));
    for (int r = 0; r < 6; ++r)
        for (int g = 0; g < 6; ++g)
            for (int b = 0; b < 6; ++b)
                add(qRgb(r * 51, g * 51, b * 51));
    for (int i = 1; colours.size() < 256; ++i)
        add(qRgb(i * 8 - 4, i * 8 - 4, i * 8 - 4));
    return colours;
}

QRgb nearest(const std::vector<QRgb> &colours, QRgb px)
{
    QRgb best = colours.front();
    long bestDistance = -1;
    for (QRgb c : colours) {
        // Weighted towards green, as the eye is.
        const long dr = qRed(px) - qRed(c);
        const long dg = qGreen(px) - qGreen(c);
        const long db = qBlue(px) - qBlue(c);
        const long distance = 3 * dr * dr + 4 * dg * dg + 2 * db * db;
        if (bestDistance < 0 || distance < bestDistance) {
            best = c;
            bestDistance = distance;
        }
    }
    return best;
}

// An 8-bit image of the .ico: each pixel opaque in the nearest colour of the
// fixed palette, or wholly transparent, which icotool stores as black under
// the AND mask (so screen AND mask XOR colour leaves the background as it
// is). icotool does not quantise: it keeps exactly the colours it is given.
QImage quantised(const QImage &image, const std::vector<QRgb> &colours)
{
    QImage out(image.size(), QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb px = image.pixel(x, y);
            out.setPixel(x, y, transparent(px) ? qRgba(0, 0, 0, 0) : nearest(colours, px));
        }
    return paletted(out);
}

// The pixels of a window icon size as the program carries them: N x N
// 32-bit words 0xAARRGGBB with the colours premultiplied by alpha,
// little-endian, row by row: QImage::Format_ARGB32_Premultiplied on every
// platform the program runs on. That is exactly what a pixmap holds once Qt
// has read the hicolor PNG for a window icon, so the program wraps these
// pixels in its pixmaps as they are, with nothing to decode or convert, and
// every size the window system asks for, scaled or not, is to the bit what
// Qt makes of the PNG itself.
QByteArray argb(const QByteArray &png)
{
    const QImage decoded = QImage::fromData(png, "png");
    // A raster pixmap keeps an image premultiplied if any pixel is translucent,
    // as every size of the icon is.
    const QImage plain = decoded.convertToFormat(QImage::Format_ARGB32);
    bool translucent = false;
    for (int y = 0; y < plain.height() && !translucent; ++y) {
        const auto *row = reinterpret_cast<const QRgb *>(plain.constScanLine(y));
        translucent = std::any_of(row, row + plain.width(), [](QRgb pixel) { return qAlpha(pixel) != 255; });
    }
    if (!translucent) {
        std::fprintf(stderr, "icongen: the %d px icon has no translucent pixel; the program takes it as premultiplied\n",
                     decoded.width());
        std::exit(1);
    }
    const QImage pixels = decoded.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QByteArray bytes;
    for (int y = 0; y < pixels.height(); ++y) {
        const auto *row = reinterpret_cast<const QRgb *>(pixels.constScanLine(y));
        for (int x = 0; x < pixels.width(); ++x) {
            for (int shift = 0; shift < 32; shift += 8)
                bytes.append(static_cast<char>(row[x] >> shift));
        }
    }
    return bytes;
}

void write(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "icongen: cannot write %s\n", qPrintable(path));
        std::exit(1);
    }
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: icongen OUTPUT_DIR IMAGES_DIR\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    const QDir images(QString::fromLocal8Bit(argv[2]));
    if (!out.mkpath(QStringLiteral("hicolor")) || !out.mkpath(QStringLiteral("argb"))
        || !images.mkpath(QStringLiteral("."))) {
        std::fprintf(stderr, "icongen: cannot create %s/hicolor, %s/argb or %s\n", argv[1], argv[1], argv[2]);
        return 1;
    }

    // Every size in full colour; the sizes up to 64 px also with the fixed
    // palette, for old displays.
    const std::vector<QRgb> colours = palette();
    for (const Layout &layout : kLayouts) {
        const QImage image = draw(layout);
        const QByteArray hicolor = png(paletted(image));
        write(out.filePath(QStringLiteral("hicolor/calculator_%1.png").arg(layout.size)), hicolor);
        write(out.filePath(QStringLiteral("argb/calculator_%1.argb").arg(layout.size)), argb(hicolor));
        write(images.filePath(QStringLiteral("calculator_32bit_%1.png").arg(layout.size)), png(image));
        if (layout.size <= 64)
            write(images.filePath(QStringLiteral("calculator_8bit_%1.png").arg(layout.size)),
                  png(quantised(image, colours)));
    }
    return 0;
}
