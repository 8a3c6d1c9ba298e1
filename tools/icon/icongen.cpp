// SPDX-FileCopyrightText: 2026 Kalkulyator contributors
//
// SPDX-License-Identifier: GPL-3.0-or-later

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
// Each size has its own whole-pixel geometry and every colour comes from the
// program's style (res/style/CyanNight.json), so two runs write the same bytes.

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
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

// Colours of the program's own style, so the icon matches the window: main
// reads them from the style's JSON (CALC_STYLE_FILE) before drawing.
QColor panelColor, buttonColor, hoverColor, pressedColor, focusColor, borderColor, titleColor, selectionColor,
    whiteColor, blackColor;

// Reads the style's colours; a colour missing from it ends the program.
void LoadStyle(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "icongen: cannot read the style %s\n", qPrintable(path));
        std::exit(1);
    }
    const QJsonObject colors
        = QJsonDocument::fromJson(file.readAll()).object().value(QStringLiteral("colors")).toObject();
    const auto color = [&colors, &path](const char* name) {
        const QJsonArray rgb = colors.value(QLatin1StringView(name)).toArray();
        if (rgb.size() != 3) {
            std::fprintf(stderr, "icongen: the style %s has no colour %s\n", qPrintable(path), name);
            std::exit(1);
        }
        return QColor(rgb[0].toInt(), rgb[1].toInt(), rgb[2].toInt());
    };
    panelColor = color("window");
    buttonColor = color("buttonNormal");
    hoverColor = color("buttonHot");
    pressedColor = color("buttonPressed");
    focusColor = color("buttonFocused");
    borderColor = color("border");
    titleColor = color("activeCaption");
    selectionColor = color("highlight");
    whiteColor = color("edit"); // the display
    blackColor = color("text"); // the display's digits
}

// One size's geometry in whole pixels. The body is a dark slab holding the
// display on top and a grid of keys below it.
struct TLayout {
    int Size;
    int Cols, Rows;
    int KeyW, KeyH, GapX, GapY;
    int Side, Top, DisplayH, Spacing, Bottom;
    qreal BodyRadius, DisplayRadius, KeyRadius;
    int Rim;   // dark outline and light top edge of the body
    int Bezel; // grey frame around the display
    int Shade; // darker bottom edge of each key
};

// Small sizes drop to a 3 x 3 or 3 x 2 grid without glyphs so the shape
// still reads as a calculator at 16 and 24 pixels.
constexpr std::array<TLayout, 7> layouts{{
    // size cols rows  kW kH gX gY  side top dispH spac bot  rBody rDisp rKey rim bezel shade
    {256, 4, 4, 34, 28, 8, 8, 16, 16, 56, 16, 16, 24.0, 8.0, 5.0, 3, 3, 3},
    {128, 4, 4, 17, 14, 4, 4, 8, 8, 28, 8, 8, 12.0, 4.0, 2.5, 2, 2, 2},
    {64, 4, 4, 8, 7, 2, 2, 5, 5, 14, 4, 5, 6.0, 2.0, 1.5, 1, 1, 1},
    {48, 4, 4, 6, 5, 2, 2, 4, 4, 10, 3, 4, 4.5, 1.0, 1.0, 1, 1, 1},
    {32, 4, 4, 3, 3, 2, 1, 3, 3, 6, 3, 3, 3.0, 0.0, 0.0, 1, 0, 0},
    {24, 3, 3, 4, 3, 1, 1, 2, 2, 5, 2, 2, 2.0, 0.0, 0.0, 0, 0, 0},
    {16, 3, 2, 2, 2, 1, 1, 2, 2, 3, 2, 2, 1.5, 0.0, 0.0, 0, 0, 0},
}};

enum class TKey { Digit, Operator, Equals };
enum class TGlyph { None, Divide, Multiply, Minus, Plus, Equals };

// Operators down the right column, "=" beside "+" in the bottom row. The
// small grids keep the right column and put "=" in its corner.
TKey KeyAt(const TLayout& l, int row, int col)
{
    if (l.Cols == 4) {
        if (row == 3 && col == 2)
            return TKey::Equals;
        return col == 3 ? TKey::Operator : TKey::Digit;
    }
    if (row == l.Rows - 1 && col == l.Cols - 1)
        return TKey::Equals;
    return col == l.Cols - 1 ? TKey::Operator : TKey::Digit;
}

TGlyph GlyphAt(const TLayout& l, int row, int col)
{
    if (l.Cols != 4 || l.KeyH < 7)
        return TGlyph::None;
    if (row == 3 && col == 2)
        return TGlyph::Equals;
    if (col != 3)
        return TGlyph::None;
    constexpr std::array<TGlyph, 4> column{TGlyph::Divide, TGlyph::Multiply, TGlyph::Minus, TGlyph::Plus};
    return column[static_cast<std::size_t>(row)];
}

struct TKeyColors {
    QColor Face, Shade, Glyph;
};

TKeyColors ColorsOf(TKey key)
{
    switch (key) {
    case TKey::Operator:
        return {selectionColor, hoverColor, pressedColor};
    case TKey::Equals:
        return {panelColor, borderColor, titleColor};
    case TKey::Digit:
        break;
    }
    return {buttonColor, borderColor, pressedColor}; // digits carry no glyph
}

void Fill(QPainter& p, const QRect& r, const QColor& c)
{
    p.fillRect(r, c);
}

void FillRounded(QPainter& p, const QRectF& r, qreal radius, const QColor& c)
{
    if (radius <= 0) {
        p.fillRect(r, c);
        return;
    }
    QPainterPath path;
    path.addRoundedRect(r, radius, radius);
    p.fillPath(path, c);
}

void DrawGlyph(QPainter& p, const QRect& face, TGlyph glyph, const QColor& c)
{
    if (glyph == TGlyph::None)
        return;
    const int t = std::max(1, (face.height() + 4) / 8);    // stroke
    const int arm = std::max(2, (face.height() * 7) / 20); // half length
    const int cx = face.x() + face.width() / 2;
    const int cy = face.y() + (face.height() - t) / 2;
    const QRect bar(cx - arm, cy, 2 * arm, t);
    switch (glyph) {
    case TGlyph::Plus:
        Fill(p, bar, c);
        Fill(p, QRect(cx - t / 2, cy + t / 2 - arm + (t % 2), t, 2 * arm - (t % 2)), c);
        break;
    case TGlyph::Minus:
        Fill(p, bar, c);
        break;
    case TGlyph::Equals: {
        const int gap = std::max(1, t);
        Fill(p, bar.translated(0, -(gap + t) / 2 - (gap + t) % 2), c);
        Fill(p, bar.translated(0, (gap + t) / 2), c);
        break;
    }
    case TGlyph::Divide: {
        Fill(p, bar, c);
        const int space = std::max(1, t / 2);
        Fill(p, QRect(cx - t / 2, cy - space - t, t, t), c);
        Fill(p, QRect(cx - t / 2, cy + t + space, t, t), c);
        break;
    }
    case TGlyph::Multiply: {
        if (t <= 2) {
            // Thin strokes: step the diagonals pixel by pixel, smoothing
            // would turn a cross this small into a blot.
            const int span = 2 * arm - t + 1;
            const int x0 = cx - arm, y0 = face.y() + (face.height() - 2 * arm) / 2;
            for (int i = 0; i < span; ++i) {
                Fill(p, QRect(x0 + i, y0 + i, t, t), c);
                Fill(p, QRect(x0 + i, y0 + span - 1 - i, t, t), c);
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
    case TGlyph::None:
        break;
    }
}

// Segments a..g of a seven-segment digit, drawn as bars with small gaps the
// way a liquid-crystal display shows them.
void DrawDigit(QPainter& p, const QRect& box, char digit, const QColor& c)
{
    static constexpr std::array<std::uint8_t, 10> segments{0x3f, 0x06, 0x5b, 0x4f, 0x66, 0x6d, 0x7d, 0x07, 0x7f, 0x6f};
    const int x = box.x(), y = box.y(), w = box.width(), h = box.height();
    const int t = std::max(1, h / 7);
    const int upper = (h - 3 * t) / 2;
    const int lower = h - 3 * t - upper;
    const int mid = y + t + upper;
    const std::array<QRect, 7> bars{
        QRect(x + t, y, w - 2 * t, t),         // a
        QRect(x + w - t, y + t, t, upper),     // b
        QRect(x + w - t, mid + t, t, lower),   // c
        QRect(x + t, y + h - t, w - 2 * t, t), // d
        QRect(x, mid + t, t, lower),           // e
        QRect(x, y + t, t, upper),             // f
        QRect(x + t, mid, w - 2 * t, t),       // g
    };
    const std::uint8_t on = segments[static_cast<std::size_t>(digit - '0')];
    for (std::size_t i = 0; i < bars.size(); ++i)
        if (on & (1u << i))
            Fill(p, bars[i], c);
}

// "123" in a 3 x 5 pixel font, for displays too small for segments.
void DrawPixelDigits(QPainter& p, int right, int top, const QColor& c)
{
    static constexpr std::array<const char*, 3> font[]{{".#.", "###", "###"}, {"##.", "..#", "..#"},
        {".#.", "###", ".##"}, {".#.", "#..", "..#"}, {"###", "###", "###"}};
    const int left = right - 3 * 3 - 2;
    for (int y = 0; y < 5; ++y)
        for (int d = 0; d < 3; ++d)
            for (int x = 0; x < 3; ++x)
                if (font[y][static_cast<std::size_t>(d)][x] == '#')
                    Fill(p, QRect(left + d * 4 + x, top + y, 1, 1), c);
}

void DrawReadout(QPainter& p, const QRect& screen)
{
    const int h = screen.height();
    if (h < 5)
        return;
    if (h == 5) {
        // No room for figures: a dark stroke where the number would be.
        const int len = std::max(2, screen.width() / 3);
        Fill(p, QRect(screen.right() - len, screen.y() + 2, len, 1), blackColor);
        return;
    }
    if (h < 10) {
        DrawPixelDigits(p, screen.right() + 1 - (h > 6 ? 2 : 1), screen.y() + (h - 5) / 2, blackColor);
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
        DrawDigit(p, QRect(x, y, digitW, digitH), text[i], blackColor);
    }
}

QImage Draw(const TLayout& l)
{
    const int padW = l.Cols * l.KeyW + (l.Cols - 1) * l.GapX;
    const int padH = l.Rows * l.KeyH + (l.Rows - 1) * l.GapY;
    const int bodyW = 2 * l.Side + padW;
    const int bodyH = l.Top + l.DisplayH + l.Spacing + padH + l.Bottom;
    const QRect body((l.Size - bodyW) / 2, (l.Size - bodyH) / 2, bodyW, bodyH);
    const QRect display(body.x() + l.Side, body.y() + l.Top, padW, l.DisplayH);
    const int padY = display.bottom() + 1 + l.Spacing;

    QImage image(l.Size, l.Size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);

    // Body: a dark outline keeps the silhouette on light backgrounds, a
    // lighter top edge lifts it off dark ones.
    const QRectF outer(body);
    if (l.Rim > 0) {
        FillRounded(p, outer, l.BodyRadius, pressedColor);
        const QRectF inner = outer.adjusted(l.Rim, l.Rim, -l.Rim, -l.Rim);
        const qreal r = std::max<qreal>(0, l.BodyRadius - l.Rim);
        FillRounded(p, inner, r, hoverColor);
        FillRounded(p, inner.adjusted(0, l.Rim, 0, 0), r, titleColor);
    } else {
        FillRounded(p, outer, l.BodyRadius, titleColor);
    }

    // Display.
    if (l.Bezel > 0) {
        FillRounded(p, QRectF(display), l.DisplayRadius, borderColor);
        const QRectF glass = QRectF(display).adjusted(l.Bezel, l.Bezel, -l.Bezel, -l.Bezel);
        FillRounded(p, glass, std::max<qreal>(0, l.DisplayRadius - l.Bezel / 2.0), whiteColor);
    } else {
        FillRounded(p, QRectF(display), l.DisplayRadius, whiteColor);
    }
    DrawReadout(p, display.adjusted(l.Bezel, l.Bezel, -l.Bezel, -l.Bezel));

    // Keys.
    for (int row = 0; row < l.Rows; ++row) {
        for (int col = 0; col < l.Cols; ++col) {
            const QRect key(display.x() + col * (l.KeyW + l.GapX), padY + row * (l.KeyH + l.GapY), l.KeyW, l.KeyH);
            const TKeyColors colors = ColorsOf(KeyAt(l, row, col));
            QRect face = key;
            if (l.Shade > 0) {
                FillRounded(p, QRectF(key), l.KeyRadius, colors.Shade);
                face.setBottom(face.bottom() - l.Shade);
            }
            FillRounded(p, QRectF(face), l.KeyRadius, colors.Face);
            DrawGlyph(p, face, GlyphAt(l, row, col), colors.Glyph);
        }
    }
    p.end();
    return image.convertToFormat(QImage::Format_ARGB32);
}

// ---- Files -------------------------------------------------------------

QByteArray Png(const QImage& image)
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
QImage Paletted(const QImage& image)
{
    QList<QRgb> table;
    QImage indexed(image.size(), QImage::Format_Indexed8);
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        uchar* out = indexed.scanLine(y);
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
bool Transparent(QRgb px)
{
    return qAlpha(px) < 128;
}

// The fixed 256-colour palette: black first (what transparent pixels hold),
// the style's colours, steps between the body colour and what sits on it
// (the anti-aliased edges), the web-safe cube, then greys to fill up.
std::vector<QRgb> Palette()
{
    std::vector<QRgb> colors{blackColor.rgb(), whiteColor.rgb(), panelColor.rgb(), buttonColor.rgb(), hoverColor.rgb(),
        pressedColor.rgb(), focusColor.rgb(), borderColor.rgb(), titleColor.rgb(), selectionColor.rgb()};
    auto add = [&colors](QRgb c) {
        if (colors.size() < 256 && std::find(colors.begin(), colors.end(), c) == colors.end())
            colors.push_back(c);
    };
    auto mix = [](const QColor& a, const QColor& b, int num, int den) {
        return qRgb((a.red() * (den - num) + b.red() * num + den / 2) / den,
            (a.green() * (den - num) + b.green() * num + den / 2) / den,
            (a.blue() * (den - num) + b.blue() * num + den / 2) / den);
    };
    for (const QColor& other :
        {whiteColor, buttonColor, selectionColor, borderColor, panelColor, pressedColor, hoverColor})
        for (int i = 1; i < 4; ++i)
            add(mix(titleColor, other, i, 4));
    for (const QColor& other : {whiteColor, buttonColor, selectionColor, panelColor})
        for (int i = 1; i < 4; ++i)
            add(mix(blackColor, other, i, 4));
    for (int r = 0; r < 6; ++r)
        for (int g = 0; g < 6; ++g)
            for (int b = 0; b < 6; ++b)
                add(qRgb(r * 51, g * 51, b * 51));
    for (int i = 1; colors.size() < 256; ++i)
        add(qRgb(i * 8 - 4, i * 8 - 4, i * 8 - 4));
    return colors;
}

QRgb Nearest(const std::vector<QRgb>& colors, QRgb px)
{
    QRgb best = colors.front();
    long bestDistance = -1;
    for (QRgb c : colors) {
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
QImage Quantised(const QImage& image, const std::vector<QRgb>& colors)
{
    QImage out(image.size(), QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb px = image.pixel(x, y);
            out.setPixel(x, y, Transparent(px) ? qRgba(0, 0, 0, 0) : Nearest(colors, px));
        }
    return Paletted(out);
}

// The pixels of a window icon size as the program carries them: N x N
// 32-bit words 0xAARRGGBB with the colours premultiplied by alpha,
// little-endian, row by row: QImage::Format_ARGB32_Premultiplied on every
// platform the program runs on. That is exactly what a pixmap holds once Qt
// has read the hicolor PNG for a window icon, so the program wraps these
// pixels in its pixmaps as they are, with nothing to decode or convert, and
// every size the window system asks for, scaled or not, is to the bit what
// Qt makes of the PNG itself.
QByteArray Argb(const QByteArray& png)
{
    const QImage decoded = QImage::fromData(png, "png");
    // A raster pixmap keeps an image premultiplied if any pixel is translucent,
    // as every size of the icon is.
    const QImage plain = decoded.convertToFormat(QImage::Format_ARGB32);
    bool translucent = false;
    for (int y = 0; y < plain.height() && !translucent; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(plain.constScanLine(y));
        translucent = std::any_of(row, row + plain.width(), [](QRgb pixel) { return qAlpha(pixel) != 255; });
    }
    if (!translucent) {
        std::fprintf(stderr,
            "icongen: the %d px icon has no translucent pixel; the program takes it as premultiplied\n",
            decoded.width());
        std::exit(1);
    }
    const QImage pixels = decoded.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QByteArray bytes;
    for (int y = 0; y < pixels.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(pixels.constScanLine(y));
        for (int x = 0; x < pixels.width(); ++x) {
            for (int shift = 0; shift < 32; shift += 8)
                bytes.append(static_cast<char>(row[x] >> shift));
        }
    }
    return bytes;
}

void Write(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "icongen: cannot write %s\n", qPrintable(path));
        std::exit(1);
    }
}

} // namespace

int main(int argc, char** argv)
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

    LoadStyle(QStringLiteral(CALC_STYLE_FILE));
    // Every size in full colour; the sizes up to 64 px also with the fixed
    // palette, for old displays.
    const std::vector<QRgb> colors = Palette();
    for (const TLayout& layout : layouts) {
        const QImage image = Draw(layout);
        const QByteArray hicolor = Png(Paletted(image));
        Write(out.filePath(QStringLiteral("hicolor/calculator_%1.png").arg(layout.Size)), hicolor);
        Write(out.filePath(QStringLiteral("argb/calculator_%1.argb").arg(layout.Size)), Argb(hicolor));
        Write(images.filePath(QStringLiteral("calculator_32bit_%1.png").arg(layout.Size)), Png(image));
        if (layout.Size <= 64)
            Write(images.filePath(QStringLiteral("calculator_8bit_%1.png").arg(layout.Size)),
                Png(Quantised(image, colors)));
    }
    return 0;
}
