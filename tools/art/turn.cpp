// The turn marker: a little grey figure holding up an hourglass and pointing at the board.
#include "pictures.h"
#include "raster.h"

#include <QPainterPath>

namespace art {

// Paints the figure from back to front, so the order of the blocks decides what covers what. All
// coordinates are logical; renderLarge applies the enlargement, and `scale` changes only the pixel
// count.
QImage drawTurnMarker(int scale) {
    const QColor black(16, 16, 16);
    const QColor dark(70, 70, 72);
    const QColor mid(128, 128, 132);
    const QColor light(184, 184, 188);
    const QColor pale(222, 222, 226);
    const QPen ink(black, 1.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);

    auto shade = [](QRectF r, QColor a, QColor b) {
        // The gradient runs from left to right only; the height of `r` has no effect. `r` is in
        // drawing coordinates, not relative to the shape, and beyond its sides the end colours
        // continue.
        QLinearGradient g(r.topLeft(), r.topRight());
        g.setColorAt(0, a);
        g.setColorAt(1, b);
        return QBrush(g);
    };

    QImage large = renderLarge(40, 74, scale, [&](QPainter& p) {
        // Legs and shoes.
        p.setPen(ink);
        // Both legs share one gradient from x = 14 to 26, so the right leg comes out darker than
        // the left.
        p.setBrush(shade(QRectF(14, 46, 12, 20), dark, black));
        p.drawRoundedRect(QRectF(14.2, 46, 5, 19), 1.6, 1.6);
        p.drawRoundedRect(QRectF(20.8, 46, 5, 19), 1.6, 1.6);
        p.setBrush(black);
        p.drawRoundedRect(QRectF(11.4, 63.2, 8.2, 4.4), 2.0, 2.0);
        p.drawRoundedRect(QRectF(20.4, 63.2, 8.2, 4.4), 2.0, 2.0);

        // Arm raised to the upper right, finger pointing.
        QPainterPath arm;
        // Drawn before the coat, which then covers most of the shoulder end.
        arm.moveTo(24.0, 27.0);
        arm.lineTo(33.0, 17.0);
        arm.lineTo(35.6, 19.4);
        arm.lineTo(27.0, 31.0);
        arm.closeSubpath();
        p.setBrush(shade(QRectF(24, 17, 12, 14), light, mid));
        p.drawPath(arm);
        p.setBrush(pale);
        p.drawEllipse(QPointF(34.4, 17.6), 2.4, 2.4);
        p.drawRoundedRect(QRectF(34.2, 11.2, 1.8, 6.0), 0.9, 0.9);

        // Coat.
        QPainterPath coat;
        coat.moveTo(14.0, 25.0);
        coat.cubicTo(16.0, 23.4, 24.0, 23.4, 26.0, 25.0);
        coat.lineTo(27.4, 48.0);
        coat.lineTo(12.6, 48.0);
        coat.closeSubpath();
        p.setBrush(shade(QRectF(12, 23, 16, 25), light, mid));
        p.drawPath(coat);
        p.setPen(QPen(black, 0.8));
        p.drawLine(QPointF(20, 25.5), QPointF(20, 47.5));
        p.setBrush(black);
        // Buttons and belt are filled without an outline, so the ink pen has to be set again
        // before the next arm.
        p.setPen(Qt::NoPen);
        for (double y : {30.0, 35.0, 40.0})
            p.drawEllipse(QPointF(21.8, y), 0.8, 0.8);
        p.setBrush(dark);
        p.drawRect(QRectF(13.2, 41.4, 13.6, 2.2));

        // Other arm bent, holding the hourglass in front.
        p.setPen(ink);
        QPainterPath arm2;
        arm2.moveTo(15.0, 26.0);
        arm2.lineTo(9.4, 36.0);
        arm2.lineTo(12.4, 37.6);
        arm2.lineTo(17.0, 30.0);
        arm2.closeSubpath();
        p.setBrush(shade(QRectF(9, 26, 8, 12), light, mid));
        p.drawPath(arm2);

        // Hourglass.
        const double hx = 8.8, top = 28.6, bot = 44.8;
        // The plates span y 27.0 to 29.0 and 44.4 to 46.4. The glass runs from 29.0 to 44.4, so
        // changing `top` or `bot` moves plates, glass and sand together.
        p.setBrush(black);
        p.drawRoundedRect(QRectF(hx - 5.2, top - 1.6, 10.4, 2.0), 0.7, 0.7);
        p.drawRoundedRect(QRectF(hx - 5.2, bot - 0.4, 10.4, 2.0), 0.7, 0.7);
        QPainterPath glass;
        // The outline mirrors around hx and narrows from 8 units wide to 1.6 at the waist, y =
        // 36.7.
        glass.moveTo(hx - 4.0, top + 0.4);
        glass.lineTo(hx + 4.0, top + 0.4);
        glass.cubicTo(hx + 4.0, top + 5.0, hx + 0.8, top + 6.4, hx + 0.8, (top + bot) / 2);
        glass.cubicTo(hx + 0.8, bot - 6.4, hx + 4.0, bot - 5.0, hx + 4.0, bot - 0.4);
        glass.lineTo(hx - 4.0, bot - 0.4);
        glass.cubicTo(hx - 4.0, bot - 5.0, hx - 0.8, bot - 6.4, hx - 0.8, (top + bot) / 2);
        glass.cubicTo(hx - 0.8, top + 6.4, hx - 4.0, top + 5.0, hx - 4.0, top + 0.4);
        glass.closeSubpath();
        p.setPen(QPen(black, 0.8));
        p.setBrush(pale);
        p.drawPath(glass);
        // The sand shapes are wider than the glass and rely on the clip for their curved sides.
        // The clip must be gone before the side posts are drawn: at hx ± 4.6 they lie outside the
        // glass, which ends at hx ± 4.0.
        p.save();
        p.setClipPath(glass);
        p.setPen(Qt::NoPen);
        p.setBrush(mid);
        p.drawRect(QRectF(hx - 5, top + 4.4, 10, 4));
        QPainterPath heap;
        heap.moveTo(hx - 4.2, bot);
        heap.cubicTo(hx - 2, bot - 4.6, hx + 2, bot - 4.6, hx + 4.2, bot);
        heap.closeSubpath();
        p.drawPath(heap);
        // The falling stream runs from y 35.7 to 41.7, just into the heap, whose crest is at about
        // 41.35.
        p.drawRect(QRectF(hx - 0.3, (top + bot) / 2 - 1, 0.6, 6));
        p.restore();
        p.setPen(QPen(black, 1.0));
        p.drawLine(QPointF(hx - 4.6, top), QPointF(hx - 4.6, bot));
        p.drawLine(QPointF(hx + 4.6, top), QPointF(hx + 4.6, bot));
        // The hand in front of the glass.
        p.setPen(ink);
        p.setBrush(pale);
        // Painted after both arm and hourglass, so it hides the arm's open end and overlaps the
        // waist of the glass.
        p.drawEllipse(QPointF(11.4, 37.0), 2.2, 2.2);

        // Head with hair and a happy face.
        QRadialGradient face(QPointF(18.0, 12.0), 9.0);
        // The gradient's centre lies up and to the left of the head's centre, matching the coat
        // and sleeves, which are also lighter on the left.
        face.setColorAt(0, pale);
        face.setColorAt(1, light);
        p.setBrush(face);
        p.drawEllipse(QPointF(20, 15), 7.6, 8.0);
        QPainterPath hair;
        hair.moveTo(12.4, 14.0);
        hair.cubicTo(12.0, 6.0, 18.0, 5.0, 20.0, 5.2);
        hair.cubicTo(24.0, 5.0, 28.6, 7.6, 27.6, 14.0);
        hair.cubicTo(25.0, 10.4, 22.0, 11.0, 19.6, 9.6);
        hair.cubicTo(17.6, 11.4, 14.4, 11.0, 12.4, 14.0);
        hair.closeSubpath();
        p.setBrush(black);
        p.drawPath(hair);
        p.setPen(Qt::NoPen);
        p.drawEllipse(QPointF(17.2, 15.2), 1.0, 1.2);
        p.drawEllipse(QPointF(22.8, 15.2), 1.0, 1.2);
        p.setPen(QPen(black, 0.9, Qt::SolidLine, Qt::RoundCap));
        // Without this, drawPath would fill the open curve with the black brush left over from the
        // hair and eyes.
        p.setBrush(Qt::NoBrush);
        QPainterPath smile;
        smile.moveTo(16.8, 18.6);
        smile.cubicTo(18.4, 20.8, 21.6, 20.8, 23.2, 18.6);
        p.drawPath(smile);
    });
    // Dividing by kSuper rather than kSuper * scale keeps the requested resolution: 40 x 74 at
    // scale 1, 120 x 222 at scale 3.
    return boxDownsample(large, kSuper);
}

} // namespace art
