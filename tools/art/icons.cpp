// The two application icons. Each is a short list of filled paths on a 256 x 256 canvas; the
// same list is written out as SVG and painted into the PNG sizes, so the two never drift apart.
#include "pictures.h"

#include <QDir>
#include <QFile>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QTextStream>

#include <cmath>
#include <vector>

namespace art {

namespace {

// Offsets run from 0 to 1 along the gradient. Colours here have to be opaque for the two outputs
// to agree, because the SVG writer puts out red, green and blue only.
struct Stop {
    double at;
    QColor colour;
};

// The gradient points are in the units of the 256-unit canvas, not relative to the shape being
// filled; both toBrush() and svg() rely on that. The stops are used by the two gradient kinds
// alone.
struct Fill {
    enum Kind { None, Solid, Linear, Radial } kind = None;
    QColor colour;
    QPointF a, b; // linear: start and end; radial: centre and (radius, 0)
    std::vector<Stop> stops;
};

struct Layer {
    QPainterPath path;
    Fill fill;
    QColor stroke;
    // Zero means no outline at all, and the stroke colour is then ignored.
    double strokeWidth = 0;
    // Compared with the pixel size in render(); the SVG ignores it and holds every layer.
    int minSize = 0; // details that only clutter the smallest renderings
};

Fill solid(QColor c) {
    Fill f;
    f.kind = Fill::Solid;
    f.colour = c;
    return f;
}

Fill linear(QPointF a, QPointF b, std::vector<Stop> stops) {
    Fill f;
    f.kind = Fill::Linear;
    f.a = a;
    f.b = b;
    f.stops = std::move(stops);
    return f;
}

Fill radial(QPointF c, double r, std::vector<Stop> stops) {
    Fill f;
    f.kind = Fill::Radial;
    f.a = c;
    f.b = QPointF(r, 0);
    f.stops = std::move(stops);
    return f;
}

QPainterPath circle(QPointF c, double r) {
    QPainterPath p;
    p.addEllipse(c, r, r);
    return p;
}

// The stroke is centred on the outline, so half its width falls outside: a box of 63.8 gives a
// stroke of about 2.2 and a glyph about 1.1 larger on each side. Uniting and simplifying turn
// glyph and stroke into one outline that a single fill can paint.
QPainterPath glyphPath(const QString& family, const QString& text, QPointF centre, double box) {
    const QPainterPath glyph = fittedGlyph(family, 200, text, centre, box);
    // Thicken the serif face's hairlines so the character survives small sizes.
    QPainterPathStroker st;
    st.setWidth(box * 0.035);
    st.setJoinStyle(Qt::RoundJoin);
    return glyph.united(st.createStroke(glyph)).simplified();
}

// A disc piece as on the board: rim shadow, coloured face, inner ring, character.
void addDisc(std::vector<Layer>& out, QPointF c, double r, QColor face, QColor faceDark,
             const QString& family, const QString& text) {
    // Layers are painted in list order, so the shadow goes in before the face and only its lower
    // rim stays visible. With r = 58 it sits 5.22 units lower.
    out.push_back(
        {circle(c + QPointF(0, r * 0.09), r),
         linear(c, c + QPointF(0, r), {{0, QColor(150, 150, 150)}, {1, QColor(80, 80, 80)}}),
         QColor(0, 0, 0, 0), 0, 0});
    // The light centre lies up and to the left, about 0.53 r from the middle. The far edge is then
    // about 1.53 r away, so the 1.5 r gradient reaches the dark colour just as the face ends.
    out.push_back({circle(c, r),
                   radial(c - QPointF(r * 0.35, r * 0.4), r * 1.5, {{0, face}, {1, faceDark}}),
                   QColor(0, 0, 0, 0), 0, 0});
    // Two concentric circles under the odd-even rule leave a band between 0.84 r and 0.78 r, which
    // is 3.48 units wide for r = 58.
    QPainterPath ring = circle(c, r * 0.84);
    ring.addEllipse(c, r * 0.84 - r * 0.06, r * 0.84 - r * 0.06);
    ring.setFillRule(Qt::OddEvenFill);
    out.push_back({ring, solid(QColor(214, 214, 214)), QColor(0, 0, 0, 0), 0, 32});
    // Without a font family the disc stays blank. With one, the character appears from 24 pixels
    // and the ring from 32, so the 16 and 22 pixel icons show plain discs.
    if (!family.isEmpty())
        out.push_back({glyphPath(family, text, c, r * 1.1), solid(QColor(214, 214, 214)),
                       QColor(0, 0, 0, 0), 0, 24});
}

// The link comes first because both of its ends, at y = 128, lie inside the discs added last,
// which cover them.
std::vector<Layer> korvane(const QString& family) {
    std::vector<Layer> l;
    // The link: an arc between the two pieces with signal nodes, the network game's mark.
    QPainterPath arc;
    arc.moveTo(62, 128);
    arc.cubicTo(62, 40, 194, 40, 194, 128);
    QPainterPathStroker st;
    st.setWidth(14);
    st.setCapStyle(Qt::RoundCap);
    QPainterPath band = st.createStroke(arc);
    l.push_back({band,
                 linear({62, 60}, {194, 60}, {{0, QColor(60, 140, 230)}, {1, QColor(30, 90, 190)}}),
                 QColor(0, 0, 0, 0), 0, 0});
    // The curve peaks halfway, at y = 0.25 * 128 + 0.75 * 40 = 62, so this node sits right on its
    // top.
    for (QPointF c : {QPointF(128, 62)}) {
        l.push_back(
            {circle(c, 20),
             radial(c - QPointF(6, 6), 26, {{0, QColor(140, 200, 255)}, {1, QColor(30, 90, 190)}}),
             QColor(10, 40, 100), 5, 0});
    }
    for (double r : {36.0, 52.0}) {
        QPainterPath wave;
        // Qt measures angles in degrees anticlockwise from three o'clock. Starting at 60 and
        // sweeping 60 centres each wave straight above the node. The outer one reaches y = 62 - 52
        // - 4.5 = 5.5, still inside the canvas.
        wave.arcMoveTo(QRectF(128 - r, 62 - r, 2 * r, 2 * r), 60);
        wave.arcTo(QRectF(128 - r, 62 - r, 2 * r, 2 * r), 60, 60);
        QPainterPathStroker ws;
        ws.setWidth(9);
        ws.setCapStyle(Qt::RoundCap);
        l.push_back(
            {ws.createStroke(wave), solid(QColor(60, 140, 230)), QColor(0, 0, 0, 0), 0, 32});
    }
    // The discs span x = 8 to 124 and 132 to 248, leaving a gap of 8 units.
    addDisc(l, {66, 170}, 58, QColor(255, 40, 30), QColor(190, 0, 0), family,
            QString(QChar(0x5E25)));
    addDisc(l, {190, 170}, 58, QColor(20, 140, 40), QColor(0, 80, 0), family,
            QString(QChar(0x5C07)));
    return l;
}

std::vector<Layer> pellumo(const QString& family) {
    std::vector<Layer> l;
    QPainterPath board;
    board.addRoundedRect(QRectF(12, 12, 232, 232), 28, 28);
    l.push_back(
        {board,
         linear({12, 12}, {244, 244},
                {{0, QColor(80, 130, 210)}, {0.5, QColor(40, 86, 170)}, {1, QColor(20, 50, 120)}}),
         QColor(10, 30, 80), 6, 0});
    // A corner of the board: grid and a palace diagonal.
    QPainterPath grid;
    for (int i = 0; i < 4; ++i) {
        // Lines fall at 44, 100, 156 and 212. The disc below is centred on the crossing at (156,
        // 156), where the diagonal ends, so moving the grid means moving the disc too.
        const double v = 44 + i * 56;
        grid.moveTo(44, v);
        grid.lineTo(212, v);
        grid.moveTo(v, 44);
        grid.lineTo(v, 212);
    }
    grid.moveTo(44, 44);
    grid.lineTo(156, 156);
    QPainterPathStroker gs;
    gs.setWidth(7);
    // Square caps extend each line by half its width, which fills the outer corners of the grid.
    gs.setCapStyle(Qt::SquareCap);
    l.push_back({gs.createStroke(grid).simplified(), solid(QColor(250, 250, 250)),
                 QColor(0, 0, 0, 0), 0, 22});
    addDisc(l, {156, 156}, 70, QColor(255, 40, 30), QColor(190, 0, 0), family,
            QString(QChar(0x5E25)));
    return l;
}

// Coordinates pass through unscaled; the painter's transform in render() shrinks the gradient
// together with its path.
QBrush toBrush(const Fill& f) {
    switch (f.kind) {
    case Fill::Solid:
        return f.colour;
    case Fill::Linear: {
        QLinearGradient g(f.a, f.b);
        for (const Stop& s : f.stops)
            g.setColorAt(s.at, s.colour);
        return g;
    }
    case Fill::Radial: {
        QRadialGradient g(f.a, f.b.x());
        for (const Stop& s : f.stops)
            g.setColorAt(s.at, s.colour);
        return g;
    }
    case Fill::None:
        break;
    }
    return Qt::NoBrush;
}

QImage render(const std::vector<Layer>& layers, int size) {
    QImage img(size, size, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // Pen widths scale as well: the 6-unit board outline is 0.375 pixels wide at size 16.
    p.scale(size / 256.0, size / 256.0);
    for (const Layer& l : layers) {
        if (size < l.minSize)
            continue;
        p.setBrush(toBrush(l.fill));
        if (l.strokeWidth > 0)
            p.setPen(QPen(l.stroke, l.strokeWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        else
            p.setPen(Qt::NoPen);
        p.drawPath(l.path);
    }
    // The painter has to let go of the image before it is handed out.
    p.end();
    return img;
}

// Rounds to two decimals and trims what is left over: 62.00 becomes 62 and 0.50 becomes 0.5.
// Trimming stops once the point is gone, so 100.00 keeps its zeros and becomes 100.
QString num(double v) {
    QString s = QString::number(v, 'f', 2);
    while (s.contains('.') && (s.endsWith('0') || s.endsWith('.')))
        s.chop(1);
    return s;
}

QString hex(QColor c) {
    return c.name(QColor::HexRgb);
}

QString pathData(const QPainterPath& path) {
    QString d;
    QPointF start, last;
    // QPainterPath closes a subpath with a plain line back to its start; say Z instead so the
    // outline joins cleanly there.
    auto closeIfBack = [&] {
        // Runs before each new subpath and once after the last. The empty check covers the first
        // move, when there is no subpath to close yet.
        if (!d.isEmpty() && last == start)
            d += "Z";
    };
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        switch (e.type) {
        case QPainterPath::MoveToElement:
            closeIfBack();
            d += "M" + num(e.x) + " " + num(e.y);
            start = last = e;
            break;
        case QPainterPath::LineToElement:
            d += "L" + num(e.x) + " " + num(e.y);
            last = e;
            break;
        case QPainterPath::CurveToElement: {
            // Qt stores a cubic as three elements: this one holds the first control point, the
            // next two the second control point and the end. They are consumed here, hence the
            // extra step of 2.
            const auto c2 = path.elementAt(i + 1), end = path.elementAt(i + 2);
            d += "C" + num(e.x) + " " + num(e.y) + " " + num(c2.x) + " " + num(c2.y) + " " +
                 num(end.x) + " " + num(end.y);
            last = end;
            i += 2;
            break;
        }
        case QPainterPath::CurveToDataElement:
            break;
        }
    }
    closeIfBack();
    return d;
}

// Gradients collect in one string and paths in another, since the definitions are written ahead of
// the shapes. The body keeps the list order, so stacking matches render().
QString svg(const std::vector<Layer>& layers, const QString& title) {
    QString defs, body;
    int gid = 0;
    for (const Layer& l : layers) {
        QString fill = "none";
        const Fill& f = l.fill;
        if (f.kind == Fill::Solid) {
            fill = hex(f.colour);
        } else if (f.kind != Fill::None) {
            // The counter advances for gradients only, which keeps each id unique within the
            // document.
            const QString id = QString("g%1").arg(gid++);
            if (f.kind == Fill::Linear)
                defs += QString("    <linearGradient id=\"%1\" gradientUnits=\"userSpaceOnUse\" "
                                "x1=\"%2\" y1=\"%3\" x2=\"%4\" y2=\"%5\">\n")
                            .arg(id, num(f.a.x()), num(f.a.y()), num(f.b.x()), num(f.b.y()));
            else
                defs += QString("    <radialGradient id=\"%1\" gradientUnits=\"userSpaceOnUse\" "
                                "cx=\"%2\" cy=\"%3\" r=\"%4\">\n")
                            .arg(id, num(f.a.x()), num(f.a.y()), num(f.b.x()));
            for (const Stop& s : f.stops)
                defs += QString("      <stop offset=\"%1\" stop-color=\"%2\"/>\n")
                            .arg(num(s.at), hex(s.colour));
            defs += f.kind == Fill::Linear ? "    </linearGradient>\n" : "    </radialGradient>\n";
            fill = "url(#" + id + ")";
        }
        QString attrs = "fill=\"" + fill + "\"";
        // SVG fills by the nonzero rule unless told otherwise; without this attribute the inside
        // of a disc's ring could be filled in.
        if (l.path.fillRule() == Qt::OddEvenFill)
            attrs += " fill-rule=\"evenodd\"";
        if (l.strokeWidth > 0)
            attrs += QString(" stroke=\"%1\" stroke-width=\"%2\" stroke-linejoin=\"round\"")
                         .arg(hex(l.stroke), num(l.strokeWidth));
        body += "  <path " + attrs + " d=\"" + pathData(l.path) + "\"/>\n";
    }
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"256\" height=\"256\" "
           "viewBox=\"0 0 256 256\">\n  <title>" +
           title + "</title>\n  <defs>\n" + defs + "  </defs>\n" + body + "</svg>\n";
}

} // namespace

// Stops at the first file that cannot be written, sets the error, which must not be null, and
// leaves earlier files in place. Each layer list is built once and serves the SVG and all PNG
// sizes.
bool writeIcons(const QString& iconDir, const QString& family, QString* error) {
    const struct {
        const char* name;
        std::vector<Layer> layers;
    } icons[] = {{"korvane", korvane(family)}, {"pellumo", pellumo(family)}};

    QDir().mkpath(iconDir);
    for (const auto& icon : icons) {
        QFile f(iconDir + "/" + icon.name + ".svg");
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            *error = "cannot write " + f.fileName();
            return false;
        }
        // The temporary stream flushes into the file when it is destroyed at the end of this
        // statement, before the close.
        QTextStream(&f) << svg(icon.layers, icon.name);
        f.close();
        // main() checks for this same list of sizes, so the two have to change together. Each size
        // is painted afresh from the paths, which lets small ones drop layers.
        for (int n : {16, 22, 24, 32, 48, 64, 128, 256}) {
            const QString dir = QString("%1/hicolor/%2x%2/apps").arg(iconDir).arg(n);
            QDir().mkpath(dir);
            const QString file = dir + "/" + icon.name + ".png";
            if (!render(icon.layers, n).save(file, "PNG")) {
                *error = "cannot write " + file;
                return false;
            }
        }
    }
    return true;
}

} // namespace art
