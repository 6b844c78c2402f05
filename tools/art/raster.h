// Pixel helpers shared by all pictures: supersampled rendering, outlines, cut-out against a key
// colour and the reduction to a 256-colour palette.
#pragma once

#include <QColor>
#include <QImage>
#include <QList>
#include <QPainter>

#include <functional>

namespace art {

// Drawings are made this many times larger than stored and box-filtered down: clean edges
// that do not depend on the raster engine's own anti-aliasing.
constexpr int kSuper = 8;

// Paints `draw` in logical coordinates (0..w, 0..h) onto a transparent canvas kSuper * scale
// times larger; `scale` is the stored picture's device pixels per logical pixel.
QImage renderLarge(int w, int h, int scale, const std::function<void(QPainter&)>& draw);

// Averages each factor x factor block of a premultiplied image.
QImage boxDownsample(const QImage& large, int factor);

// Puts a band of `colour`, `radius` logical pixels wide, around everything opaque in `large`
// (a renderLarge canvas of the same `scale`).
QImage addOutline(const QImage& large, double radius, QColor colour, int scale = 1);

// Makes the outermost ring of pixels fully transparent.
void clearBorder(QImage& img);

// Composites `small` over `under`; pixels covered less than `minAlpha` become `key`, and no
// covered pixel is allowed to end up exactly on `key` (it would turn transparent).
QImage cutOut(const QImage& small, QColor under, QRgb key, int minAlpha = 128);

// Reduces to at most 256 colours. `exact` colours keep their own entry and are only ever
// chosen for pixels of exactly that colour. No dithering: edges stay crisp.
QImage toIndexed8(const QImage& image, const QList<QRgb>& exact);

// Mean colour of an image.
QColor meanColour(const QImage& image);

} // namespace art
