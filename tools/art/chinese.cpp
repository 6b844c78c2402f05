// The disc piece set: flat red or green discs with a grey rim shadow and the piece's character.
#include "pictures.h"
#include "raster.h"

#include <QFontDatabase>
#include <QPainterPath>
#include <QRawFont>

namespace art {

namespace {

QString characterFor(Piece piece, Side side) {
    static const char16_t red[] = u"兵炮相馬車仕帥";
    static const char16_t green[] = u"卒砲象馬車士將";
    const char16_t* set = side == Side::Red ? red : green;
    return QString(QChar(set[int(piece)]));
}

} // namespace

QString findCjkFamily() {
    // Serif faces look like carved pieces; the sans faces and Zen Hei are fallbacks.
    const QStringList wanted = {"Noto Serif CJK TC", "Noto Serif CJK SC",  "Noto Serif CJK JP",
                                "Noto Sans CJK TC",  "Noto Sans CJK SC",   "Noto Sans CJK JP",
                                "WenQuanYi Zen Hei", "WenQuanYi Micro Hei"};
    const QStringList families = QFontDatabase::families();
    for (const QString& name : wanted) {
        if (!families.contains(name, Qt::CaseInsensitive))
            continue;
        QFont font(name);
        font.setPixelSize(64);
        font.setWeight(QFont::Bold);
        QRawFont raw = QRawFont::fromFont(font);
        if (!raw.isValid() || raw.familyName().compare(name, Qt::CaseInsensitive) != 0)
            continue;
        bool all = true;
        for (QChar c : QString::fromUtf16(u"兵炮相馬車仕帥卒砲象士將"))
            all = all && raw.supportsCharacter(c);
        if (all)
            return name;
    }
    return {};
}

QPainterPath fittedGlyph(const QString& family, int pixelSize, const QString& text, QPointF centre,
                         double box) {
    QFont font(family);
    font.setPixelSize(pixelSize);
    font.setWeight(QFont::Bold);
    QPainterPath glyph;
    glyph.addText(0, 0, font, text);
    const QRectF ink = glyph.boundingRect();
    const double s = box / std::max(ink.width(), ink.height());
    QTransform tf;
    tf.translate(centre.x(), centre.y());
    tf.scale(s, s);
    tf.translate(-ink.center().x(), -ink.center().y());
    return tf.map(glyph);
}

QImage drawChinesePiece(Piece piece, Side side, const QString& family, int scale) {
    const QColor disc = side == Side::Red ? QColor(255, 0, 0) : QColor(0, 100, 0);
    const QColor mark(208, 208, 208);
    const QPointF centre(20.0, 19.0);
    const double radius = 18.2;

    QImage large = renderLarge(40, 40, scale, [&](QPainter& p) {
        // Rim shadow: a grey disc peeking out below the coloured one.
        QLinearGradient sg(0, 20, 0, 39);
        sg.setColorAt(0, QColor(170, 170, 170));
        sg.setColorAt(1, QColor(104, 104, 104));
        p.setPen(Qt::NoPen);
        p.setBrush(sg);
        p.drawEllipse(centre + QPointF(0, 1.8), radius, radius);
        p.setBrush(disc);
        p.drawEllipse(centre, radius, radius);

        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(mark, 1.0));
        p.drawEllipse(centre, radius - 2.7, radius - 2.7);

        const QPainterPath glyph =
            fittedGlyph(family, 100, characterFor(piece, side), centre, 21.5);
        // A thin stroke round the glyph keeps the serif face's hairlines visible at 40 pixels.
        p.setBrush(mark);
        p.setPen(QPen(mark, 0.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPath(glyph);
    });
    return boxDownsample(large, kSuper);
}

} // namespace art
