// SPDX-FileCopyrightText: 2026 Kalkulyator contributors
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Slippers.h"

#include <QPainter>
#include <QPainterPath>
#include <QTransform>

#include <cstddef>
#include <initializer_list>
#include <vector>

namespace picture {
namespace {

    constexpr int canvasWidth = 2560;
    constexpr int canvasHeight = 1440;

    // Flat colours sit on the grid the coarse quantiser reproduces (luma and
    // chroma in steps of 255/8), so broad areas keep their shade after encoding.
    const QColor paper(255, 255, 255);
    const QColor floorShadow(223, 223, 223);   // Y 224
    const QColor soleColour(7, 153, 40);       // Y 96,  Cb 96, Cr 64
    const QColor footbedColour(147, 225, 135); // Y 192, Cb 96, Cr 96
    const QColor footbedShade(83, 162, 72);    // Y 128, Cb 96, Cr 96
    const QColor strapColour(70, 216, 103);    // Y 160, Cb 96, Cr 64
    const QColor strapLight(102, 248, 135);    // Y 192, Cb 96, Cr 64
    const QColor strapShade(39, 184, 72);      // Y 128, Cb 96, Cr 64
    const QColor emblemColour(255, 255, 255);

    // Rotations are given as cosine and sine so the drawing does not depend on
    // the maths library: the toes of the pair point slightly apart.
    constexpr double splayCos = 0.9945218953682733; // 6 degrees
    constexpr double splaySin = 0.10452846326765347;
    constexpr double diagonal = 0.7071067811865476; // 45 degrees

    QTransform Rotation(double cosine, double sine)
    {
        // A positive sine turns clockwise on screen, where y grows downwards.
        return QTransform(cosine, sine, -sine, cosine, 0, 0);
    }

    // A smooth closed outline through the points (Catmull-Rom turned into cubic
    // Bezier segments), so shapes are described by a few points on their edge.
    QPainterPath SmoothOutline(std::initializer_list<QPointF> list)
    {
        const std::vector<QPointF> p(list);
        const std::size_t n = p.size();
        QPainterPath path(p[0]);
        for (std::size_t i = 0; i < n; ++i) {
            const QPointF& before = p[(i + n - 1) % n];
            const QPointF& from = p[i];
            const QPointF& to = p[(i + 1) % n];
            const QPointF& after = p[(i + 2) % n];
            path.cubicTo(from + (to - before) / 6.0, to - (after - from) / 6.0, to);
        }
        path.closeSubpath();
        return path;
    }

    // Right slipper seen from above, toe up, centred on the origin; the inner
    // (big toe) side is on the left. The left slipper is its mirror image.
    QPainterPath SoleOutline()
    {
        return SmoothOutline({
            {-20, -322},
            {50, -314},
            {110, -282},
            {146, -222},
            {156, -150},
            {146, -70},
            {122, 10},
            {110, 90},
            {113, 170},
            {104, 246},
            {74, 302},
            {20, 327},
            {-36, 323},
            {-80, 297},
            {-104, 242},
            {-106, 170},
            {-94, 96},
            {-90, 22},
            {-110, -58},
            {-140, -138},
            {-151, -220},
            {-126, -286},
            {-80, -316},
        });
    }

    // The band across the forefoot, following the sole's edge and standing a
    // little proud of it; its rear edge bows towards the toe where the foot goes in.
    QPainterPath StrapOutline(const QPainterPath& sole)
    {
        QPainterPath band(QPointF(-260, -110));
        band.cubicTo(QPointF(-170, -310), QPointF(170, -310), QPointF(260, -110));
        band.lineTo(260, 10);
        band.cubicTo(QPointF(120, -80), QPointF(-120, -80), QPointF(-260, 10));
        band.closeSubpath();
        return band.intersected(QTransform::fromScale(1.07, 1.0).map(sole));
    }

    const QPointF emblemCentre(0, -150);
    constexpr double emblemRadius = 84;

    // A round speech bubble drawn as a ring with a tail at its lower left, and a
    // handset inside, all centred on the origin.
    QPainterPath EmblemOutline()
    {
        const double r = emblemRadius;
        const double ring = 0.2 * r;

        QPainterPath outer;
        outer.addEllipse(QPointF(0, 0), r, r);
        QPainterPath tail(QPointF(-0.80 * r, 0.32 * r));
        tail.lineTo(-1.04 * r, 1.04 * r);
        tail.lineTo(-0.32 * r, 0.80 * r);
        tail.closeSubpath();
        QPainterPath inner;
        inner.addEllipse(QPointF(0, 0), r - ring, r - ring);
        QPainterPath bubble = outer.united(tail).subtracted(inner);

        // Handset along the u axis, handle bowing towards +v, then turned so that
        // the earpiece is at the upper left and the handle at the lower left.
        QPainterPath handle(QPointF(-0.40 * r, -0.10 * r));
        handle.cubicTo(QPointF(-0.34 * r, 0.40 * r), QPointF(0.34 * r, 0.40 * r), QPointF(0.40 * r, -0.10 * r));
        QPainterPathStroker stroker;
        stroker.setWidth(0.22 * r);
        stroker.setCapStyle(Qt::FlatCap);
        QPainterPath earpiece;
        earpiece.addRoundedRect(QRectF(-0.56 * r, -0.26 * r, 0.34 * r, 0.30 * r), 0.08 * r, 0.08 * r);
        QPainterPath mouthpiece;
        mouthpiece.addRoundedRect(QRectF(0.22 * r, -0.26 * r, 0.34 * r, 0.30 * r), 0.08 * r, 0.08 * r);
        QPainterPath handset = stroker.createStroke(handle).united(earpiece).united(mouthpiece);
        handset = Rotation(diagonal, diagonal).map(handset);

        return bubble.united(handset);
    }

    void PaintSlipper(QPainter& painter, const QTransform& place, const QTransform& upright)
    {
        const QPainterPath sole = SoleOutline();
        const QPainterPath footbed = QTransform::fromScale(0.86, 0.94).map(sole);
        const QPainterPath strap = StrapOutline(sole);

        painter.setPen(Qt::NoPen);

        painter.setTransform(place * QTransform::fromTranslate(14, 18));
        painter.fillPath(sole, floorShadow);

        painter.setTransform(place);
        painter.fillPath(sole, soleColour);
        painter.fillPath(footbed, footbedColour);

        // The foot opening: the footbed darkens where it runs under the strap.
        painter.setClipPath(footbed);
        painter.fillPath(strap.translated(0, 34), footbedShade);
        painter.setClipping(false);

        // Strap: light along the front, shaded along the rear lip.
        painter.fillPath(strap, strapLight);
        painter.setClipPath(strap);
        painter.fillPath(strap.translated(0, 26), strapColour);
        painter.fillPath(strap.subtracted(strap.translated(0, -26)), strapShade);
        painter.setClipping(false);

        painter.setTransform(
            upright * QTransform::fromTranslate(place.map(emblemCentre).x(), place.map(emblemCentre).y()));
        painter.fillPath(EmblemOutline(), emblemColour);
        painter.resetTransform();
    }

} // namespace

QImage PaintSlippers()
{
    QImage image(canvasWidth, canvasHeight, QImage::Format_RGB32);
    image.fill(paper);

    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);

    const QPointF leftCentre(430, 372);
    const QPointF rightCentre(870, 372);
    const QTransform leftToeOut = Rotation(splayCos, -splaySin);
    const QTransform rightToeOut = Rotation(splayCos, splaySin);

    // The emblems are turned with their slipper but never mirrored.
    PaintSlipper(painter,
        QTransform::fromScale(-1, 1) * leftToeOut * QTransform::fromTranslate(leftCentre.x(), leftCentre.y()),
        leftToeOut);
    PaintSlipper(painter, rightToeOut * QTransform::fromTranslate(rightCentre.x(), rightCentre.y()), rightToeOut);

    painter.end();
    return image;
}

} // namespace picture
