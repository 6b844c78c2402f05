// The cartoon piece set. Every figure is drawn on a 40 x 40 logical grid facing left, with a
// light source at the upper left; a dark band is added around the whole silhouette afterwards so
// the figures read clearly on the blue stone.
#include "pictures.h"
#include "raster.h"

#include <QLinearGradient>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>

namespace art {

namespace {

// One palette per side. The drawing functions take their colours from it and share the same
// geometry, so the two sides differ only in tint. Fields in each group run mid, light, dark, while
// roundShade and ballShade take light, mid, dark; mixing up the two orders compiles without
// complaint and turns the lighting around.
struct Tint {
    QColor body, bodyLight, bodyDark;    // the player's colour
    QColor wood, woodLight, woodDark;    // brown for red, olive for green
    QColor metal, metalLight, metalDark; // gold for red, lime for green
    QColor skin, skinDark;
    QColor hair; // beards and light trim
    // Besides the rifle, steel is the dark end of the pale things (pearls, tusk, beard), so
    // changing it shifts their shadows too. steelDark is used for the barrel and the bearskin.
    QColor steel, steelDark;
    QColor line; // outlines and inner strokes
};

// The lists fill Tint by position, fifteen colours in declaration order. A field inserted in the
// middle of the struct needs its colour at the same place in both lists, or every later colour
// moves along by one.
Tint tintFor(Side side) {
    if (side == Side::Red)
        return {{206, 34, 28},   {255, 118, 92},  {122, 12, 12},   {150, 86, 40},  {206, 142, 80},
                {88, 44, 18},    {236, 184, 42},  {255, 236, 140}, {160, 108, 16}, {252, 206, 170},
                {208, 140, 108}, {238, 226, 212}, {170, 150, 150}, {96, 70, 70},   {52, 8, 6}};
    // Any side other than Red ends up here with the green palette.
    return {{36, 158, 52},  {136, 226, 112}, {14, 88, 28},    {106, 128, 44}, {166, 186, 84},
            {58, 74, 22},   {186, 218, 58},  {236, 250, 150}, {112, 142, 22}, {198, 218, 122},
            {140, 170, 70}, {234, 238, 228}, {140, 160, 146}, {62, 84, 70},   {6, 42, 14}};
}

// Light from the upper left: a body shaded across its width like a round object.
QBrush roundShade(const QRectF& r, QColor light, QColor mid, QColor dark) {
    // The gradient line runs the full width but drops only 35% of the height, so shading goes
    // mostly left to right with a slight tilt. For the rook's body, QRectF(11, 13, 18, 20), it
    // goes from (11, 13) to (29, 20). Beyond its ends the end colours simply continue, so the
    // rectangle may be a little smaller or larger than the shape.
    QLinearGradient g(r.left(), r.top(), r.right(), r.top() + r.height() * 0.35);
    g.setColorAt(0.0, light);
    // With mid at 0.38 the light part is shorter than the fall into shadow, which takes the
    // remaining 62% of the line.
    g.setColorAt(0.38, mid);
    g.setColorAt(1.0, dark);
    return g;
}

// Radial counterpart of roundShade for rounded forms. The light colour sits at the focal point,
// 32% across and 28% down the rectangle, while the circle stays centred. For the elephant's body,
// 23.2 by 17.6 at (12.6, 12.6), the highlight falls near (20.0, 17.5) and the radius is about
// 14.4.
QBrush ballShade(const QRectF& r, QColor light, QColor mid, QColor dark) {
    QRadialGradient g(r.center(), std::max(r.width(), r.height()) * 0.62,
                      QPointF(r.left() + r.width() * 0.32, r.top() + r.height() * 0.28));
    g.setColorAt(0.0, light);
    g.setColorAt(0.45, mid);
    g.setColorAt(1.0, dark);
    return g;
}

// The width is in grid units and scales with the painter. A stroke is centred on its path, so the
// default 0.75 reaches 0.375 beyond the shape. Round joins keep sharp corners, such as the tips of
// the king's crown, from growing spikes.
QPen ink(const Tint& t, double w = 0.75) {
    return QPen(t.line, w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// Brush and pen stay set on the painter afterwards, so whatever is drawn next without setting its
// own uses these. With Qt::NoPen the shape is filled without an outline, which suits small details
// and patches that must blend in.
void fillPath(QPainter& p, const QPainterPath& path, const QBrush& brush, const QPen& pen) {
    p.setBrush(brush);
    p.setPen(pen);
    p.drawPath(path);
}

// Takes the top left corner and the full size, unlike ellipse, which takes the centre and half
// sizes.
QPainterPath roundRect(double x, double y, double w, double h, double r) {
    QPainterPath path;
    path.addRoundedRect(QRectF(x, y, w, h), r, r);
    return path;
}

// The matching shading rectangle is centre minus radii, with twice the radii as its size:
// ellipse(24.2, 21.4, 11.6, 8.8) goes with QRectF(12.6, 12.6, 23.2, 17.6).
QPainterPath ellipse(double cx, double cy, double rx, double ry) {
    QPainterPath path;
    path.addEllipse(QPointF(cx, cy), rx, ry);
    return path;
}

QPainterPath poly(std::initializer_list<QPointF> pts) {
    QPainterPath path;
    // A path that has had no moveTo starts at (0, 0), so drawing to the first point would tie the
    // shape to the corner of the grid.
    bool first = true;
    for (const QPointF& pt : pts) {
        if (first)
            path.moveTo(pt);
        else
            path.lineTo(pt);
        first = false;
    }
    // Filling closes a shape by itself, but the pen would leave the last edge undrawn without
    // this.
    path.closeSubpath();
    return path;
}

// A chess-style round plinth that several figures stand on.
void plinth(QPainter& p, const Tint& t, double x0, double x1, double top, double bottom) {
    // The foot starts 2.2 below top and the metal ring covers the first 3.0, so they overlap by
    // 0.8 and the ring, drawn second, hides the seam. For the rook (top 32.2, bottom 38) the foot
    // spans 34.4 to 38 and the ring 32.2 to 35.2. Bottom must lie more than 2.2 below top, or the
    // foot has no height. The ring is inset by 2 on each side but shaded over the full width, so
    // both parts catch the light alike.
    const double w = x1 - x0;
    fillPath(p, roundRect(x0, top + 2.2, w, bottom - top - 2.2, 1.6),
             roundShade(QRectF(x0, top, w, bottom - top), t.bodyLight, t.body, t.bodyDark), ink(t));
    fillPath(p, roundRect(x0 + 2, top, w - 4, 3.0, 1.2),
             roundShade(QRectF(x0, top, w, 3), t.metalLight, t.metal, t.metalDark), ink(t, 0.6));
}

// ---------------------------------------------------------------------------------------------

void drawRook(QPainter& p, const Tint& t) {
    // The plinth comes first so that the body, which reaches down to y 33, overlaps the ring's top
    // edge at 32.2 and seems to stand on it.
    plinth(p, t, 8, 32, 32.2, 38);

    // Slightly tapering stone body.
    QPainterPath body = poly({{11.2, 33}, {12.8, 13.5}, {27.2, 13.5}, {28.8, 33}});
    const QRectF bb(11, 13, 18, 20);
    fillPath(p, body, roundShade(bb, t.bodyLight, t.body, t.bodyDark), ink(t));

    // Masonry joints, kept faint so the shape stays bold.
    p.save();
    // The joints are drawn from x 10 to 30, wider than the tapering body, and the clip trims them
    // to its sides. The save and restore around them keep the clip from cutting off the
    // battlements later.
    p.setClipPath(body);
    p.setPen(QPen(t.bodyDark, 0.55));
    for (double y : {18.5, 23.5, 28.5})
        p.drawLine(QPointF(10, y), QPointF(30, y));
    // Four courses, each 5 high, start at y 13.5, so they meet at the horizontal joints above. Odd
    // courses shift by 3.2, half the 6.4 spacing, to give a brick bond: upright joints fall at x
    // 14.5, 20.9 and 27.3 in the first course, and at 17.7 and 24.1 in the second.
    for (int row = 0; row < 4; ++row) {
        const double y0 = 13.5 + row * 5, y1 = y0 + 5;
        const double off = (row % 2) ? 3.2 : 0;
        for (double x = 14.5 + off; x < 28; x += 6.4)
            p.drawLine(QPointF(x, y0), QPointF(x, y1));
    }
    p.restore();

    // Overhanging top with battlements.
    QPainterPath crown;
    crown.addRoundedRect(QRectF(9.2, 10, 21.6, 4.6), 0.8, 0.8);
    for (double x : {9.2, 17.3, 25.4})
        crown.addRoundedRect(QRectF(x, 3.2, 5.4, 7.6), 0.6, 0.6);
    // The battlements reach 0.8 into the ledge (10.8 against 10). Merging them into one outline
    // stops the pen from drawing the buried edges, and stops the path's default odd-even rule from
    // leaving holes where the parts overlap.
    crown = crown.simplified();
    fillPath(p, crown, roundShade(QRectF(9, 3, 22, 12), t.bodyLight, t.body, t.bodyDark), ink(t));
    // Gold string course under the battlements.
    fillPath(p, roundRect(10.4, 13.0, 19.2, 2.0, 0.6),
             roundShade(QRectF(10, 13, 20, 2), t.metalLight, t.metal, t.metalDark), ink(t, 0.5));

    // Arrow slit and arched gate.
    p.setPen(Qt::NoPen);
    p.setBrush(t.line);
    p.drawRoundedRect(QRectF(19.0, 16.8, 2.0, 5.2), 0.8, 0.8);
    QPainterPath gate;
    gate.moveTo(16.6, 32.4);
    gate.lineTo(16.6, 28.0);
    // Qt counts angles anticlockwise from three o'clock, so 180 with a sweep of -180 goes from the
    // left side over the top to the right. The circle's centre is at y 28.0, level with the end of
    // the jamb, so the arch joins it without a step. A sweep of +180 would hang below instead.
    gate.arcTo(QRectF(16.6, 24.6, 6.8, 6.8), 180, -180);
    gate.lineTo(23.4, 32.4);
    gate.closeSubpath();
    fillPath(p, gate, QColor(t.line), Qt::NoPen);
    p.setPen(QPen(t.woodLight, 0.5));
    p.drawLine(QPointF(20, 25.2), QPointF(20, 32.2));
    // Light catching the left edges.
    p.setPen(QPen(QColor(255, 255, 255, 90), 0.7, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(13.6, 15.5), QPointF(12.4, 31));
    p.drawLine(QPointF(10.4, 4.2), QPointF(10.4, 9.5));
}

// Built from the bottom up, each part hiding the raw edge of the one before: the collar covers the
// body's flat top at y 18.6, the crown stands in the collar, and the cross overlaps the crown.
void drawKing(QPainter& p, const Tint& t) {
    plinth(p, t, 7.5, 32.5, 32.0, 38);

    // Waisted body of a chess king.
    QPainterPath body;
    body.moveTo(11.2, 32.4);
    body.cubicTo(14.6, 28.0, 15.6, 23.0, 15.4, 18.6);
    body.lineTo(24.6, 18.6);
    body.cubicTo(24.4, 23.0, 25.4, 28.0, 28.8, 32.4);
    body.closeSubpath();
    fillPath(p, body, roundShade(QRectF(11, 18, 18, 15), t.bodyLight, t.body, t.bodyDark), ink(t));
    // Ermine-like band of the robe.
    p.save();
    p.setClipPath(body);
    p.setPen(QPen(t.bodyDark, 0.6));
    p.drawLine(QPointF(18.4, 20), QPointF(17.2, 32));
    p.setPen(QPen(QColor(255, 255, 255, 80), 0.9, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(16.0, 21), QPointF(13.6, 30.5));
    p.restore();

    // Collar.
    fillPath(p, ellipse(20, 18.4, 6.6, 1.9),
             roundShade(QRectF(13, 16.5, 14, 4), t.metalLight, t.metal, t.metalDark), ink(t, 0.6));

    // Crown: a flared band with five points, each tipped by a pearl.
    QPainterPath crown;
    // This path has four tips. Its middle point, (20.0, 11.6), is a notch in which the foot of the
    // cross stands.
    crown.moveTo(14.6, 17.2);
    crown.lineTo(11.6, 9.6);
    crown.lineTo(15.0, 12.4);
    crown.lineTo(17.4, 8.2);
    crown.lineTo(20.0, 11.6);
    crown.lineTo(22.6, 8.2);
    crown.lineTo(25.0, 12.4);
    crown.lineTo(28.4, 9.6);
    crown.lineTo(25.4, 17.2);
    crown.closeSubpath();
    fillPath(p, crown, roundShade(QRectF(11, 8, 18, 9), t.metalLight, t.metal, t.metalDark),
             ink(t, 0.7));
    fillPath(p, roundRect(14.0, 14.4, 12.0, 2.6, 0.8),
             roundShade(QRectF(14, 14, 12, 3), t.metal, t.metalDark, t.metalDark), ink(t, 0.5));
    for (double x : {16.5, 20.0, 23.5})
        fillPath(p, ellipse(x, 15.7, 0.85, 0.85), t.body, Qt::NoPen);
    // These points repeat the four tips of the crown path, so a tip moved there has to be moved
    // here as well.
    for (QPointF pt :
         {QPointF(11.6, 9.6), QPointF(17.4, 8.2), QPointF(22.6, 8.2), QPointF(28.4, 9.6)})
        fillPath(p, ellipse(pt.x(), pt.y(), 1.05, 1.05),
                 ballShade(QRectF(pt.x() - 1, pt.y() - 1, 2, 2), t.hair, t.hair, t.steel),
                 ink(t, 0.45));

    // Cross on top.
    QPainterPath cross;
    cross.addRoundedRect(QRectF(18.7, 1.6, 2.6, 9.4), 0.5, 0.5);
    cross.addRoundedRect(QRectF(16.4, 3.6, 7.2, 2.5), 0.5, 0.5);
    // Merged for the same reason as the rook's crown: the bars share the area from (18.7, 3.6) to
    // (21.3, 6.1), which odd-even filling would leave empty.
    cross = cross.simplified();
    fillPath(p, cross, roundShade(QRectF(16, 1.5, 8, 9), t.metalLight, t.metal, t.metalDark),
             ink(t, 0.65));
}

void drawKnight(QPainter& p, const Tint& t) {
    plinth(p, t, 8, 33, 32.2, 38);

    // Mane, behind the head: a scalloped band along the neck.
    QPainterPath mane;
    // Only the scalloped right side is meant to be seen. The straight inner edge, from (26.0,
    // 31.0) to (24.0, 8.0), lies inside the head and neck, which are painted over it next.
    mane.moveTo(20.4, 4.6);
    mane.cubicTo(24.6, 4.2, 27.8, 6.4, 29.6, 9.6);
    mane.cubicTo(31.6, 10.4, 32.0, 12.6, 31.0, 14.0);
    mane.cubicTo(32.8, 15.4, 32.8, 18.0, 31.6, 19.4);
    mane.cubicTo(33.2, 21.2, 33.0, 24.0, 31.6, 25.2);
    mane.cubicTo(32.8, 27.2, 32.2, 30.0, 30.6, 31.4);
    mane.lineTo(26.0, 31.0);
    mane.lineTo(24.0, 8.0);
    mane.closeSubpath();
    fillPath(p, mane, roundShade(QRectF(20, 4, 13, 28), t.woodLight, t.wood, t.woodDark), ink(t));

    // Head and neck.
    QPainterPath head;
    // The outline runs from the foot of the neck up the back to the ear, then down the face, round
    // the muzzle and along the jaw to the chest. It ends at y 32.4, just below the plinth's top at
    // 32.2.
    head.moveTo(29.0, 32.4);
    head.cubicTo(30.6, 25.0, 30.0, 16.6, 26.4, 11.0);
    head.cubicTo(25.0, 8.6, 23.6, 7.0, 22.6, 6.4);
    head.lineTo(23.0, 1.8); // ear
    head.cubicTo(21.0, 2.6, 19.6, 3.8, 18.8, 5.4);
    head.cubicTo(14.6, 6.0, 11.0, 9.6, 8.6, 14.6);
    head.cubicTo(7.0, 17.4, 5.0, 20.0, 5.2, 22.6);
    head.cubicTo(5.4, 25.0, 8.4, 25.8, 10.8, 24.6);
    head.cubicTo(12.8, 23.6, 14.4, 22.2, 16.6, 21.8);
    head.cubicTo(17.0, 25.0, 14.6, 28.6, 12.0, 32.4);
    head.closeSubpath();
    fillPath(p, head, roundShade(QRectF(5, 2, 26, 31), t.bodyLight, t.body, t.bodyDark), ink(t));

    // Soft shading on the cheek and neck.
    p.save();
    p.setClipPath(head);
    // The white fades to full transparency at radius 6.5, the same as the ellipse it fills, so the
    // glow has no visible rim. Change both together.
    QRadialGradient cheek(QPointF(16, 14.5), 6.5);
    cheek.setColorAt(0, QColor(255, 255, 255, 70));
    cheek.setColorAt(1, QColor(255, 255, 255, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(cheek);
    p.drawEllipse(QPointF(16, 14.5), 6.5, 6.5);
    p.setPen(QPen(t.bodyDark, 0.7, Qt::SolidLine, Qt::RoundCap));
    QPainterPath jaw;
    jaw.moveTo(12.4, 22.6);
    jaw.cubicTo(15.8, 21.0, 18.6, 18.4, 19.2, 15.0);
    // drawPath also fills open paths, so without this the jaw line would enclose a patch of the
    // cheek gradient.
    p.setBrush(Qt::NoBrush);
    p.drawPath(jaw);
    p.restore();

    // Inner ear, eye, nostril, mouth.
    fillPath(p, poly({{21.2, 5.8}, {22.3, 3.3}, {22.4, 6.6}}), t.bodyDark, Qt::NoPen);
    fillPath(p, ellipse(16.4, 11.4, 1.55, 1.35), QColor(t.line), Qt::NoPen);
    // The glint sits up and to the left of the pupil's centre, towards the light, and has to be
    // painted after it.
    fillPath(p, ellipse(16.0, 10.9, 0.5, 0.45), QColor(250, 250, 250), Qt::NoPen);
    p.setPen(QPen(t.line, 0.5));
    p.setBrush(Qt::NoBrush);
    QPainterPath brow;
    brow.moveTo(14.2, 9.9);
    brow.cubicTo(15.4, 8.7, 17.4, 8.7, 18.6, 9.6);
    p.drawPath(brow);
    fillPath(p, ellipse(7.4, 20.4, 0.9, 1.2), QColor(t.line), Qt::NoPen);
    p.setPen(ink(t, 0.6));
    p.drawLine(QPointF(5.8, 23.2), QPointF(9.0, 23.4));

    // Gold bridle.
    p.setPen(QPen(t.metal, 0.9, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(8.2, 17.0), QPointF(11.0, 22.8));
    p.drawLine(QPointF(10.2, 19.6), QPointF(19.0, 8.0));
    // The ring is drawn last to cover the end of the strap at (10.2, 19.6).
    fillPath(p, ellipse(10.4, 19.6, 0.9, 0.9), t.metalLight, ink(t, 0.35));
}

// Painted from back to front: far legs, tail, body, near legs, blanket, head with trunk, tusk,
// ear. The order does all the hiding, so a part moved in the code also moves in depth.
void drawElephant(QPainter& p, const Tint& t) {
    const QColor far = t.bodyDark;

    // Far legs first, a shade darker.
    for (double x : {17.0, 30.4}) {
        // The far legs use the shades one step down, starting at body instead of bodyLight, which
        // sets them behind the near pair.
        fillPath(p, roundRect(x, 25, 4.4, 11.8, 1.6),
                 roundShade(QRectF(x, 25, 4.4, 12), t.body, far, far), ink(t));
    }
    // Tail.
    p.setPen(QPen(t.line, 1.5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(35.0, 19.0), QPointF(36.8, 26.0));
    fillPath(p, ellipse(36.9, 26.6, 0.9, 1.4), t.woodDark, Qt::NoPen);

    // Body.
    QPainterPath body = ellipse(24.2, 21.4, 11.6, 8.8);
    fillPath(p, body, ballShade(QRectF(12.6, 12.6, 23.2, 17.6), t.bodyLight, t.body, t.bodyDark),
             ink(t));

    // Near legs.
    for (double x : {13.4, 25.8}) {
        QPainterPath leg = roundRect(x, 25.6, 4.8, 11.4, 1.6);
        fillPath(p, leg, roundShade(QRectF(x, 25, 4.8, 12), t.bodyLight, t.body, t.bodyDark),
                 ink(t));
        p.setPen(QPen(t.line, 0.45));
        for (double dx : {1.2, 2.4, 3.6})
            p.drawLine(QPointF(x + dx, 36.2), QPointF(x + dx, 37.0));
    }
    // Hide the leg tops under the belly.
    p.save();
    // The near legs were drawn over the body, so their rounded tops show at y 25.6. Repainting the
    // body without a pen in the strip from y 24 to 27.2 covers them, and the legs then emerge from
    // the belly. Shape and brush must stay identical to the body's above, or the strip shows as a
    // patch.
    p.setClipRect(QRectF(12, 24, 25, 3.2));
    fillPath(p, body, ballShade(QRectF(12.6, 12.6, 23.2, 17.6), t.bodyLight, t.body, t.bodyDark),
             Qt::NoPen);
    p.restore();

    // Saddle blanket with gold trim and a tassel.
    QPainterPath blanket;
    blanket.moveTo(19.6, 13.4);
    blanket.cubicTo(23.0, 12.2, 28.6, 12.4, 31.2, 14.0);
    blanket.lineTo(32.0, 22.6);
    blanket.cubicTo(28.0, 24.2, 23.4, 24.2, 20.4, 22.8);
    blanket.closeSubpath();
    fillPath(p, blanket, roundShade(QRectF(19, 12, 13, 12), t.metalLight, t.metal, t.metalDark),
             ink(t, 0.6));
    p.save();
    // The trim curve ends at x 32.2, past the blanket's edge, and the clip cuts it off there.
    p.setClipPath(blanket);
    p.setPen(QPen(t.bodyDark, 0.9));
    p.setBrush(Qt::NoBrush);
    QPainterPath trim;
    trim.moveTo(19.8, 21.2);
    trim.cubicTo(23.4, 22.6, 28.0, 22.6, 32.2, 21.0);
    p.drawPath(trim);
    p.restore();
    for (double x : {23.0, 27.0})
        fillPath(p, ellipse(x, 17.8, 0.9, 0.9), t.bodyDark, Qt::NoPen);

    // Head.
    QPainterPath head = ellipse(11.6, 16.6, 7.0, 6.8);
    // Trunk: a curling tube down and forward.
    QPainterPath trunk;
    trunk.moveTo(6.0, 15.6);
    trunk.cubicTo(3.2, 20.6, 2.4, 27.6, 3.8, 32.4);
    trunk.cubicTo(4.4, 35.2, 7.8, 35.8, 8.4, 33.8);
    trunk.cubicTo(8.8, 32.6, 7.2, 32.4, 7.2, 31.2);
    trunk.cubicTo(6.8, 27.2, 8.2, 23.6, 11.0, 20.8);
    trunk.closeSubpath();
    // Uniting the two gives one outline and one shading across both; drawn separately, an ink line
    // would cross the face where the trunk begins.
    QPainterPath headAll = head.united(trunk);
    fillPath(p, headAll, ballShade(QRectF(2, 9, 17, 27), t.bodyLight, t.body, t.bodyDark), ink(t));
    p.save();
    // Clipped to the trunk alone, so the wrinkles, drawn straight from x 2 to 9, follow its curved
    // sides.
    p.setClipPath(trunk);
    p.setPen(QPen(t.bodyDark, 0.45));
    for (double y : {24.0, 26.4, 28.8, 31.0})
        p.drawLine(QPointF(2, y), QPointF(9, y - 0.8));
    p.restore();

    // Tusk.
    QPainterPath tusk;
    tusk.moveTo(8.6, 21.2);
    tusk.cubicTo(7.4, 24.6, 4.4, 25.6, 1.8, 24.2);
    tusk.cubicTo(4.6, 24.0, 6.4, 22.4, 7.0, 20.4);
    tusk.closeSubpath();
    fillPath(p, tusk, roundShade(QRectF(1.8, 20, 7, 6), QColor(252, 250, 240), t.hair, t.steel),
             ink(t, 0.5));

    // Big ear over the neck.
    QPainterPath ear;
    ear.moveTo(14.4, 11.0);
    ear.cubicTo(19.6, 9.4, 22.6, 13.6, 21.8, 18.4);
    ear.cubicTo(21.2, 22.4, 18.4, 25.2, 15.6, 23.6);
    ear.cubicTo(14.4, 20.4, 13.0, 15.0, 14.4, 11.0);
    ear.closeSubpath();
    // The ear starts from the middle tone rather than the light one, so it stands out against the
    // head and body behind it.
    fillPath(p, ear, roundShade(QRectF(13, 9.5, 9.5, 15), t.body, t.bodyDark, t.bodyDark),
             ink(t, 0.7));
    p.setPen(QPen(t.bodyLight, 0.5));
    p.setBrush(Qt::NoBrush);
    QPainterPath fold;
    fold.moveTo(15.6, 12.8);
    fold.cubicTo(18.6, 12.6, 20.0, 16.0, 19.2, 19.8);
    p.drawPath(fold);

    // Eye.
    fillPath(p, ellipse(9.6, 14.6, 1.05, 1.2), QColor(t.line), Qt::NoPen);
    fillPath(p, ellipse(9.3, 14.2, 0.38, 0.38), QColor(250, 250, 250), Qt::NoPen);
    p.setPen(QPen(t.line, 0.45));
    QPainterPath lid;
    lid.moveTo(8.0, 13.0);
    lid.cubicTo(8.8, 12.2, 10.4, 12.2, 11.2, 13.0);
    p.drawPath(lid);
}

void drawCannon(QPainter& p, const Tint& t) {
    // Carriage trail down to the ground at the back.
    QPainterPath trail = poly({{2.6, 35.0}, {4.2, 37.6}, {23.0, 31.6}, {24.0, 26.8}, {19.6, 25.6}});
    fillPath(p, trail, roundShade(QRectF(2, 25, 21, 13), t.woodLight, t.wood, t.woodDark), ink(t));

    // Barrel, drawn along its own axis from breech to muzzle.
    const QPointF breech(9.2, 25.8), muzzle(36.4, 10.8);
    // From breech to muzzle is (27.2, -15), so len is about 31.1 and ang about -28.9 degrees. With
    // y pointing down, a negative rotation lifts the muzzle. Moving either point re-aims and
    // stretches the whole barrel, as its parts are placed relative to len.
    const QPointF d = muzzle - breech;
    const double len = std::hypot(d.x(), d.y());
    const double ang = std::atan2(d.y(), d.x()) * 180 / M_PI;
    p.save();
    // Translate before rotate: the breech becomes the origin and x runs along the barrel, with the
    // muzzle at (len, 0). In the other order the offset itself would be turned and the gun would
    // land elsewhere.
    p.translate(breech);
    p.rotate(ang);
    QPainterPath barrel;
    barrel.moveTo(0, -4.4);
    barrel.cubicTo(len * 0.35, -3.9, len * 0.7, -3.0, len - 1.6, -2.9);
    barrel.lineTo(len - 1.6, 2.9);
    barrel.cubicTo(len * 0.7, 3.0, len * 0.35, 3.9, 0, 4.4);
    barrel.cubicTo(-1.6, 4.0, -2.0, -4.0, 0, -4.4);
    barrel.closeSubpath();
    // Set in the turned coordinates, so the light follows the barrel's upper edge at whatever
    // angle it lies.
    QLinearGradient bg(0, -4.4, 0, 4.4);
    bg.setColorAt(0.0, t.bodyLight);
    bg.setColorAt(0.35, t.body);
    bg.setColorAt(1.0, t.bodyDark);
    fillPath(p, barrel, bg, ink(t));
    // Highlight along the top.
    p.setPen(QPen(QColor(255, 255, 255, 110), 0.8, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(2, -2.9), QPointF(len - 4, -1.9));
    // Reinforcing bands and the muzzle ring.
    QLinearGradient gg(0, -4.6, 0, 4.6);
    gg.setColorAt(0.0, t.metalLight);
    gg.setColorAt(0.4, t.metal);
    gg.setColorAt(1.0, t.metalDark);
    for (double x : {len * 0.12, len * 0.52}) {
        // Half the band's height, shrinking from 4.3 at the breech towards 3.0 at the muzzle to
        // follow the taper: about 4.1 for the first band and 3.6 for the second. The extra 0.3 on
        // each side lets the bands stand proud of the barrel.
        const double h = 4.3 - x / len * 1.3;
        fillPath(p, roundRect(x - 0.9, -h - 0.3, 1.8, 2 * h + 0.6, 0.5), gg, ink(t, 0.5));
    }
    fillPath(p, roundRect(len - 2.6, -3.7, 2.6, 7.4, 0.8), gg, ink(t, 0.6));
    fillPath(p, ellipse(len - 0.1, 0, 0.7, 2.2), QColor(t.line), Qt::NoPen);
    // Cascabel knob behind the breech.
    fillPath(p, ellipse(-2.2, 0, 1.5, 1.5),
             ballShade(QRectF(-3.7, -1.5, 3, 3), t.metalLight, t.metal, t.metalDark), ink(t, 0.5));
    // Ends the barrel's own coordinates; the wheel below is placed on the plain grid again.
    p.restore();

    // Spoked wheel in front.
    const QPointF hub(18.0, 29.4);
    const double R = 8.2;
    QPainterPath rim;
    rim.addEllipse(hub, R, R);
    rim.addEllipse(hub, R - 2.0, R - 2.0);
    // Odd-even filling turns the two circles into a ring from radius 6.2 to 8.2 and leaves the
    // middle open for the spokes.
    rim.setFillRule(Qt::OddEvenFill);
    p.setPen(Qt::NoPen);
    fillPath(p, ellipse(hub.x(), hub.y(), R - 1.8, R - 1.8), t.woodDark, Qt::NoPen);
    p.setPen(QPen(t.woodLight, 1.25, Qt::SolidLine, Qt::FlatCap));
    // The spokes are 6.6 long and run under the rim, whose inner edge is at 6.2, so the rim is
    // painted after them to hide their ends. Starting at 10 degrees keeps them off the exact
    // horizontal and vertical.
    for (int i = 0; i < 8; ++i) {
        const double a = (i * 45 + 10) * M_PI / 180;
        p.drawLine(hub, hub + QPointF(std::cos(a), std::sin(a)) * (R - 1.6));
    }
    fillPath(
        p, rim,
        roundShade(QRectF(hub.x() - R, hub.y() - R, 2 * R, 2 * R), t.woodLight, t.wood, t.woodDark),
        ink(t));
    // Iron tyre studs.
    for (int i = 0; i < 8; ++i) {
        // Starting at 32 degrees puts each stud 22 degrees past a spoke, almost halfway to the
        // next, and radius 7.2 is the middle of the rim.
        const double a = (i * 45 + 32) * M_PI / 180;
        fillPath(p,
                 ellipse(hub.x() + std::cos(a) * (R - 1.0), hub.y() + std::sin(a) * (R - 1.0), 0.42,
                         0.42),
                 t.metalDark, Qt::NoPen);
    }
    fillPath(p, ellipse(hub.x(), hub.y(), 1.9, 1.9),
             ballShade(QRectF(hub.x() - 2, hub.y() - 2, 4, 4), t.metalLight, t.metal, t.metalDark),
             ink(t, 0.55));
}

void drawPawn(QPainter& p, const Tint& t) {
    // Boots.
    for (double x : {12.6, 20.6})
        fillPath(p, roundRect(x, 33.6, 7.0, 4.4, 1.8),
                 roundShade(QRectF(x, 33.6, 7, 4.4), t.woodLight, t.wood, t.woodDark), ink(t));

    // Arms behind the tunic, with fists.
    for (int s : {-1, 1}) {
        QPainterPath arm;
        const double x = 20 + s * 9.6;
        arm.moveTo(20 + s * 6.0, 21.0);
        arm.cubicTo(x + s * 1.2, 21.6, x + s * 1.4, 26.0, x + s * 0.6, 29.6);
        arm.lineTo(x - s * 2.6, 29.0);
        arm.cubicTo(x - s * 2.4, 26.4, x - s * 3.0, 24.0, 20 + s * 4.4, 23.6);
        arm.closeSubpath();
        fillPath(p, arm, roundShade(QRectF(x - 4, 21, 8, 9), t.bodyLight, t.body, t.bodyDark),
                 ink(t));
        fillPath(p, ellipse(x - s * 0.8, 30.2, 2.1, 2.0),
                 ballShade(QRectF(x - 3, 28.2, 4.2, 4), t.skin, t.skin, t.skinDark), ink(t, 0.6));
    }

    // Tunic.
    QPainterPath tunic;
    tunic.moveTo(14.4, 20.6);
    tunic.cubicTo(17.4, 19.6, 22.6, 19.6, 25.6, 20.6);
    tunic.cubicTo(27.4, 25.0, 28.2, 30.0, 28.4, 34.6);
    tunic.cubicTo(23.0, 36.0, 17.0, 36.0, 11.6, 34.6);
    tunic.cubicTo(11.8, 30.0, 12.6, 25.0, 14.4, 20.6);
    tunic.closeSubpath();
    fillPath(p, tunic, roundShade(QRectF(11.6, 20, 17, 16), t.bodyLight, t.body, t.bodyDark),
             ink(t));
    // Belt with buckle.
    p.save();
    // The belt is a plain bar from x 10 to 30, cut to the tunic's flared sides. The buckle follows
    // after the restore and is not clipped.
    p.setClipPath(tunic);
    fillPath(p, roundRect(10, 28.6, 20, 2.6, 0.3), t.woodDark, Qt::NoPen);
    p.restore();
    fillPath(p, roundRect(18.4, 28.3, 3.2, 3.2, 0.6),
             roundShade(QRectF(18.4, 28.3, 3.2, 3.2), t.metalLight, t.metal, t.metalDark),
             ink(t, 0.45));

    // Face.
    fillPath(p, ellipse(20, 15.2, 5.4, 5.2),
             ballShade(QRectF(14.6, 10, 10.8, 10.4), t.skin, t.skin, t.skinDark), ink(t));

    // Big beard down over the chest.
    QPainterPath beard;
    // Drawn over face and tunic, so it hides the chin and joins the two without a neck. The
    // moustache and nose then go on top of it.
    beard.moveTo(14.8, 15.6);
    beard.cubicTo(15.0, 18.8, 16.4, 19.4, 17.2, 19.0);
    beard.lineTo(22.8, 19.0);
    beard.cubicTo(23.6, 19.4, 25.0, 18.8, 25.2, 15.6);
    beard.cubicTo(26.6, 18.6, 26.0, 23.4, 23.6, 25.6);
    beard.cubicTo(22.4, 26.8, 21.0, 27.8, 20.0, 28.6);
    beard.cubicTo(19.0, 27.8, 17.6, 26.8, 16.4, 25.6);
    beard.cubicTo(14.0, 23.4, 13.4, 18.6, 14.8, 15.6);
    beard.closeSubpath();
    fillPath(p, beard,
             roundShade(QRectF(13.4, 15.6, 13.2, 13), QColor(250, 248, 240), t.hair, t.steel),
             ink(t, 0.7));
    p.setPen(QPen(t.steel, 0.45, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(18.2, 21.4), QPointF(19.0, 25.4));
    p.drawLine(QPointF(21.8, 21.4), QPointF(21.0, 25.4));
    // Moustache.
    QPainterPath tache;
    tache.moveTo(20.0, 17.0);
    tache.cubicTo(18.6, 16.0, 16.6, 16.4, 16.0, 18.4);
    tache.cubicTo(17.4, 17.8, 18.8, 18.6, 20.0, 18.2);
    tache.cubicTo(21.2, 18.6, 22.6, 17.8, 24.0, 18.4);
    tache.cubicTo(23.4, 16.4, 21.4, 16.0, 20.0, 17.0);
    tache.closeSubpath();
    fillPath(p, tache, t.hair, ink(t, 0.4));
    // Nose and eyes.
    fillPath(p, ellipse(20, 15.7, 1.3, 1.1),
             ballShade(QRectF(18.7, 14.6, 2.6, 2.2), t.skin, t.skinDark, t.skinDark), ink(t, 0.4));
    for (double x : {17.9, 22.1})
        fillPath(p, ellipse(x, 13.6, 0.75, 0.85), QColor(t.line), Qt::NoPen);

    // Broad cone hat with a knob.
    QPainterPath hat;
    // The hat comes after the face because its brim, sagging to about y 13.3 in the middle, covers
    // the forehead and the very tops of the eyes.
    hat.moveTo(9.6, 12.4);
    hat.cubicTo(13.0, 9.6, 17.0, 5.6, 19.4, 4.2);
    hat.lineTo(20.6, 4.2);
    hat.cubicTo(23.0, 5.6, 27.0, 9.6, 30.4, 12.4);
    hat.cubicTo(27.0, 13.6, 13.0, 13.6, 9.6, 12.4);
    hat.closeSubpath();
    fillPath(p, hat, roundShade(QRectF(9.6, 4, 20.8, 9.4), t.metalLight, t.metal, t.metalDark),
             ink(t));
    p.setPen(QPen(t.metalDark, 0.45));
    for (double x : {15.0, 20.0, 25.0})
        p.drawLine(QPointF(20, 5.0), QPointF(x, 12.4));
    fillPath(p, ellipse(20, 3.8, 1.5, 1.3),
             ballShade(QRectF(18.5, 2.5, 3, 2.6), t.bodyLight, t.body, t.bodyDark), ink(t, 0.5));
}

// Depth again comes from the painting order: far limbs, near leg, coat, rifle, near arm, head,
// cap. The far limbs get flat dark fills instead of gradients, so they recede.
void drawGuard(QPainter& p, const Tint& t) {
    // Far leg striding back and far arm swinging back, a shade darker.
    QPainterPath farLeg =
        poly({{19.6, 26.0}, {24.4, 25.6}, {26.4, 30.4}, {29.6, 34.4}, {26.4, 36.2}, {22.2, 31.6}});
    fillPath(p, farLeg, t.woodDark, ink(t));
    fillPath(p, roundRect(25.0, 34.4, 6.4, 3.4, 1.4), QColor(t.line), ink(t, 0.4));

    QPainterPath farArm = poly({{21.2, 16.4}, {24.6, 16.6}, {29.4, 22.6}, {26.8, 24.6}});
    fillPath(p, farArm, t.bodyDark, ink(t));
    fillPath(p, ellipse(28.6, 24.2, 1.9, 1.9), t.skinDark, ink(t, 0.5));

    // Near leg stepping forward.
    QPainterPath leg =
        poly({{15.6, 25.6}, {21.2, 26.4}, {17.8, 31.4}, {14.6, 35.6}, {10.8, 34.4}, {14.0, 30.4}});
    fillPath(p, leg, roundShade(QRectF(10, 25, 11, 11), t.woodLight, t.wood, t.woodDark), ink(t));
    QPainterPath boot;
    boot.moveTo(15.4, 33.6);
    boot.lineTo(15.6, 37.8);
    boot.lineTo(7.4, 37.8);
    boot.cubicTo(7.2, 35.8, 8.8, 34.6, 10.6, 33.8);
    boot.closeSubpath();
    fillPath(p, boot, QColor(t.line), ink(t, 0.4));
    p.setPen(QPen(t.steel, 0.45));
    p.drawLine(QPointF(8.6, 35.6), QPointF(11.4, 34.8));

    // Tunic with a flared skirt.
    QPainterPath coat;
    coat.moveTo(15.6, 15.2);
    coat.cubicTo(18.0, 14.4, 21.6, 14.4, 24.0, 15.2);
    coat.cubicTo(25.4, 18.6, 25.4, 22.6, 24.8, 24.8);
    coat.lineTo(25.8, 28.6);
    coat.lineTo(13.4, 28.6);
    coat.lineTo(14.4, 24.8);
    coat.cubicTo(13.6, 21.4, 13.8, 18.0, 15.6, 15.2);
    coat.closeSubpath();
    fillPath(p, coat, roundShade(QRectF(13.4, 14.4, 12.4, 14.2), t.bodyLight, t.body, t.bodyDark),
             ink(t));
    // Belt and cross strap.
    p.save();
    p.setClipPath(coat);
    fillPath(p, roundRect(12, 23.4, 15, 2.2, 0), t.hair, Qt::NoPen);
    p.restore();
    p.setPen(QPen(t.line, 0.45));
    p.drawLine(QPointF(14.2, 23.4), QPointF(25.0, 23.4));
    p.drawLine(QPointF(14.2, 25.6), QPointF(25.0, 25.6));
    fillPath(p, roundRect(19.6, 23.0, 2.4, 3.0, 0.4),
             roundShade(QRectF(19.6, 23, 2.4, 3), t.metalLight, t.metal, t.metalDark),
             ink(t, 0.35));
    for (double y : {18.2, 21.0})
        fillPath(p, ellipse(17.8, y, 0.7, 0.7), t.metalLight, ink(t, 0.3));

    // Rifle at the slope: butt held low in front, barrel up over the shoulder.
    const QPointF butt(12.4, 26.2), tip(33.4, 3.0);
    const QPointF d = tip - butt;
    // About 31.3, at an angle of roughly -48 degrees. Stock, barrel and bayonet cover 0 to 0.5,
    // 0.48 to 0.84 and 0.82 to 1 of it; the small overlaps, painted in that order, leave no gaps
    // at the joints.
    const double len = std::hypot(d.x(), d.y());
    p.save();
    p.translate(butt);
    p.rotate(std::atan2(d.y(), d.x()) * 180 / M_PI);
    QPainterPath stock;
    stock.moveTo(0, -2.3);
    stock.lineTo(len * 0.5, -1.15);
    stock.lineTo(len * 0.5, 1.15);
    stock.lineTo(len * 0.18, 1.2);
    stock.lineTo(0, 2.6);
    stock.closeSubpath();
    fillPath(p, stock, roundShade(QRectF(0, -2.3, len * 0.5, 4.9), t.woodLight, t.wood, t.woodDark),
             ink(t, 0.6));
    fillPath(p, roundRect(len * 0.48, -0.95, len * 0.36, 1.9, 0.5),
             roundShade(QRectF(len * 0.48, -1, len * 0.4, 2), t.hair, t.steel, t.steelDark),
             ink(t, 0.5));
    // Fixed bayonet.
    fillPath(p, poly({{len * 0.82, -0.1}, {len, 0.3}, {len * 0.82, 0.95}}), QColor(214, 218, 222),
             ink(t, 0.4));
    fillPath(p, roundRect(len * 0.33, -1.6, 1.5, 3.2, 0.3), t.metal, ink(t, 0.35));
    fillPath(p, roundRect(len * 0.66, -1.3, 1.3, 2.6, 0.3), t.metal, ink(t, 0.35));
    p.restore();

    // Near arm bent up to hold the stock.
    QPainterPath arm;
    // Drawn after the rifle so that the forearm and fist lie over the stock and seem to grip it.
    arm.moveTo(17.0, 15.6);
    arm.cubicTo(20.2, 15.0, 21.8, 17.0, 21.0, 19.6);
    arm.lineTo(17.6, 24.6);
    arm.lineTo(14.0, 23.0);
    arm.lineTo(16.4, 19.6);
    arm.cubicTo(14.8, 18.6, 15.2, 16.2, 17.0, 15.6);
    arm.closeSubpath();
    fillPath(p, arm, roundShade(QRectF(14, 15, 8, 10), t.bodyLight, t.body, t.bodyDark), ink(t));
    fillPath(p, ellipse(14.8, 24.6, 2.2, 2.1),
             ballShade(QRectF(12.6, 22.5, 4.4, 4.2), t.skin, t.skin, t.skinDark), ink(t, 0.6));

    // Head in profile, facing left.
    QPainterPath head;
    head.moveTo(22.4, 15.0);
    head.cubicTo(24.4, 13.0, 24.6, 9.6, 23.0, 8.2);
    head.lineTo(16.2, 8.2);
    head.cubicTo(15.6, 9.6, 15.0, 10.4, 14.0, 11.6);
    head.cubicTo(13.8, 12.4, 14.4, 12.6, 15.2, 12.6);
    head.cubicTo(15.0, 14.6, 16.4, 15.8, 18.8, 15.8);
    head.closeSubpath();
    fillPath(p, head, ballShade(QRectF(13.8, 8, 11, 8), t.skin, t.skin, t.skinDark), ink(t));
    fillPath(p, ellipse(17.6, 10.8, 0.75, 0.85), QColor(t.line), Qt::NoPen);
    p.setPen(QPen(t.skinDark, 0.55, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(15.6, 13.8), QPointF(17.2, 13.6));
    fillPath(p, ellipse(22.0, 11.6, 1.1, 1.3), t.skinDark, ink(t, 0.4));

    // Tall bearskin cap with a plume.
    QPainterPath cap;
    // The cap's lower edge, between y 9 and 10, hides the flat top of the head at 8.2, so it has
    // to be painted after the head.
    cap.moveTo(15.4, 9.6);
    cap.cubicTo(14.0, 5.0, 16.4, 2.4, 19.8, 2.4);
    cap.cubicTo(23.4, 2.4, 25.6, 5.0, 24.4, 9.8);
    cap.cubicTo(21.4, 9.0, 18.4, 9.0, 15.4, 9.6);
    cap.closeSubpath();
    fillPath(p, cap, roundShade(QRectF(14.4, 2.4, 11, 7.4), t.steel, t.steelDark, t.line),
             ink(t, 0.6));
    fillPath(p, roundRect(23.6, 3.6, 2.0, 5.2, 1.0), t.bodyLight, ink(t, 0.4));
}

} // namespace

// The figure is drawn enlarged, outlined, and only then reduced by kSuper, so the outline goes
// through the reduction together with the figure. Clearing the border comes last because it
// concerns the pixels of the finished cell.
QImage drawCartoonPiece(Piece piece, Side side, int scale) {
    const Tint t = tintFor(side);
    QImage large = renderLarge(40, 40, scale, [&](QPainter& p) {
        // There is no default case: a new Piece value without a case here would come out as an
        // empty picture.
        switch (piece) {
        case Piece::Pawn:
            drawPawn(p, t);
            break;
        case Piece::Cannon:
            drawCannon(p, t);
            break;
        case Piece::Elephant:
            drawElephant(p, t);
            break;
        case Piece::Knight:
            drawKnight(p, t);
            break;
        case Piece::Rook:
            drawRook(p, t);
            break;
        case Piece::Guard:
            drawGuard(p, t);
            break;
        case Piece::King:
            drawKing(p, t);
            break;
        }
    });
    // The band has the same colour as the ink strokes, so the two merge into one heavier contour
    // around the silhouette.
    large = addOutline(large, 0.8, t.line, scale);
    QImage small = boxDownsample(large, kSuper);
    // The outline's faint last edge may reach the cell's border (the king's cross); neighbours
    // must never touch. At 1x the cut-out drops those pixels anyway.
    clearBorder(small);
    return small;
}

QString pieceName(Piece piece, Side side) {
    // Indexed by the enum's numeric value, so the order must match the declaration of Piece, and a
    // value beyond these seven would read past the end. With matching order, a red king gives
    // KING_R and a green one KING_G.
    static const char* names[] = {"PAWN", "CANNON", "ELEPHANT", "KNIGHT", "ROOK", "GUARD", "KING"};
    return QString::fromLatin1(names[int(piece)]) + (side == Side::Red ? "_R" : "_G");
}

} // namespace art
