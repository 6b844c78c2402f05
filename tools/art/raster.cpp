/*
 * Turns painted shapes into small stored pictures and, where wanted, into 256-colour ones.
 * renderLarge paints on an oversized premultiplied canvas, addOutline has to work at that size
 * because it scales its radius by kSuper, and boxDownsample then shrinks the result. cutOut
 * replaces the alpha channel with a key colour, and toIndexed8 can keep that key exact if it is
 * passed in `exact`. The functions share no state; apart from clearBorder, which edits in place,
 * they leave their input alone and return a new value. Those that read scan lines as QRgb first
 * convert to a 32-bit format, since the cast depends on it.
 */
#include "raster.h"

#include <QHash>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace art {

// The canvas stays at full size so that an outline can still be added. A 40 x 74 drawing at scale
// 2 gives k = 16 and a canvas of 640 x 1184.
QImage renderLarge(int w, int h, int scale, const std::function<void(QPainter&)>& draw) {
    const int k = kSuper * scale;
    QImage img(w * k, h * k, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised memory, so it has to be cleared before anything is blended
    // onto it.
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(k, k);
    draw(p);
    p.end();
    return img;
}

// Dividing by kSuper alone leaves the `scale` factor in the picture: 640 x 1184 becomes 80 x 148.
// The integer division drops rows and columns that do not fill a whole block.
QImage boxDownsample(const QImage& large, int factor) {
    // Averaging needs premultiplied channels; with straight alpha, the colour stored in
    // transparent pixels would bleed into the edges.
    const QImage src = large.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int w = src.width() / factor;
    const int h = src.height() / factor;
    QImage out(w, h, QImage::Format_ARGB32_Premultiplied);
    const int n = factor * factor;
    for (int y = 0; y < h; ++y) {
        auto* dst = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < w; ++x) {
            int a = 0, r = 0, g = 0, b = 0;
            for (int dy = 0; dy < factor; ++dy) {
                const auto* row = reinterpret_cast<const QRgb*>(src.constScanLine(y * factor + dy));
                for (int dx = 0; dx < factor; ++dx) {
                    const QRgb c = row[x * factor + dx];
                    a += qAlpha(c);
                    r += qRed(c);
                    g += qGreen(c);
                    b += qBlue(c);
                }
            }
            // Adding n / 2 rounds to nearest. With factor 8, a block half covered by opaque white
            // sums to 32 * 255 = 8160, and (8160 + 32) / 64 gives 128 in all four channels. The
            // values are already premultiplied, so qRgba just packs them.
            dst[x] = qRgba((r + n / 2) / n, (g + n / 2) / n, (b + n / 2) / n, (a + n / 2) / n);
        }
    }
    return out;
}

// Each output pixel takes the strongest alpha found within a disc around it, which dilates the
// figure's shape. The figure is then painted on top, so the band shows outside it and through its
// soft edges. The canvas does not grow: a band reaching past its edge is cut off, so the drawing
// needs a margin.
QImage addOutline(const QImage& large, double radius, QColor colour, int scale) {
    const QImage src = large.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int w = src.width();
    const int h = src.height();
    const double rr = radius * kSuper * scale;
    const int ri = int(std::ceil(rr));

    // Row offsets of a disc, with a soft last pixel so the band itself stays anti-aliased.
    struct Tap {
        int dx, dy;
        double weight;
    };
    std::vector<Tap> taps;
    for (int dy = -ri; dy <= ri; ++dy)
        for (int dx = -ri; dx <= ri; ++dx) {
            const double d = std::hypot(dx, dy);
            // For rr = 8 the weight is 1 up to distance 7.5, 0.5 at distance 8 and 0 from 8.5 on.
            const double wgt = std::clamp(rr + 0.5 - d, 0.0, 1.0);
            if (wgt > 0)
                taps.push_back({dx, dy, wgt});
        }
    // Nearest first: inside the figure the very first tap already reaches full cover. The band
    // is a maximum, so the order never changes the result.
    std::stable_sort(taps.begin(), taps.end(), [](const Tap& a, const Tap& b) {
        return a.dx * a.dx + a.dy * a.dy < b.dx * b.dx + b.dy * b.dy;
    });

    std::vector<uint8_t> alpha(size_t(w) * h);
    // Running count of covered pixels, so a pixel with nothing within reach skips the taps:
    // at 3x the canvas has nine times the pixels and each tap list nine times the taps.
    std::vector<int> covered(size_t(w + 1) * (h + 1), 0);
    for (int y = 0; y < h; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(src.constScanLine(y));
        int run = 0;
        for (int x = 0; x < w; ++x) {
            alpha[size_t(y) * w + x] = uint8_t(qAlpha(row[x]));
            run += qAlpha(row[x]) > 0;
            // Row 0 and column 0 of the table stay zero, so the sums need no special case at the
            // edges. An entry holds the count for the rectangle above and to the left of it,
            // excluding its own row and column.
            covered[size_t(y + 1) * (w + 1) + x + 1] = covered[size_t(y) * (w + 1) + x + 1] + run;
        }
    }
    auto anyCovered = [&](int x, int y) {
        // x0 and y0 are inclusive, x1 and y1 exclusive, all clamped to the canvas. The square
        // encloses the disc, so a hit only in its corner merely costs a tap scan that finds
        // nothing, while a miss is certain.
        const int x0 = std::max(x - ri, 0), x1 = std::min(x + ri + 1, w);
        const int y0 = std::max(y - ri, 0), y1 = std::min(y + ri + 1, h);
        const size_t W = size_t(w) + 1;
        const int n = covered[y1 * W + x1] - covered[y0 * W + x1] - covered[y1 * W + x0] +
                      covered[y0 * W + x0];
        return n > 0;
    };

    QImage out(w, h, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    for (int y = 0; y < h; ++y) {
        auto* dst = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < w; ++x) {
            double best = 0;
            if (anyCovered(x, y))
                for (const Tap& t : taps) {
                    const int sx = x + t.dx, sy = y + t.dy;
                    if (sx < 0 || sy < 0 || sx >= w || sy >= h)
                        continue;
                    const double v = alpha[size_t(sy) * w + sx] * t.weight;
                    if (v > best) {
                        best = v;
                        // Alpha is at most 255 and weights are at most 1, so no later tap can beat
                        // this.
                        if (best >= 255)
                            break;
                    }
                }
            const int a = int(best + 0.5);
            // The output format is premultiplied, so the straight band colour must be converted
            // before it is stored.
            dst[x] = qPremultiply(qRgba(colour.red(), colour.green(), colour.blue(), a));
        }
    }
    QPainter p(&out);
    p.drawImage(0, 0, src);
    p.end();
    return out;
}

// The value 0 means transparent only in a 32-bit format with alpha; in an indexed image it would
// be palette entry 0. Corners are written twice, which does no harm.
void clearBorder(QImage& img) {
    const int w = img.width(), h = img.height();
    for (int x = 0; x < w; ++x) {
        img.setPixel(x, 0, 0);
        img.setPixel(x, h - 1, 0);
    }
    for (int y = 0; y < h; ++y) {
        img.setPixel(0, y, 0);
        img.setPixel(w - 1, y, 0);
    }
}

// With the default threshold, alpha 127 becomes `key` and alpha 128 is blended with `under`. The
// result is opaque throughout, and transparency survives only as the key colour.
QImage cutOut(const QImage& small, QColor under, QRgb key, int minAlpha) {
    const QImage src = small.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QImage out(src.size(), QImage::Format_RGB32);
    for (int y = 0; y < src.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(src.constScanLine(y));
        auto* dst = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < src.width(); ++x) {
            const QRgb c = row[x];
            const int a = qAlpha(c);
            if (a < minAlpha) {
                dst[x] = key | 0xff000000u;
                continue;
            }
            const int inv = 255 - a;
            // The source channel is already multiplied by its alpha, so only `under` is weighted.
            // With alpha 128 and an `under` channel of 200, the share added is (200 * 127 + 127) /
            // 255 = 100.
            int r = qRed(c) + (under.red() * inv + 127) / 255;
            int g = qGreen(c) + (under.green() * inv + 127) / 255;
            int b = qBlue(c) + (under.blue() * inv + 127) / 255;
            r = std::min(r, 255);
            g = std::min(g, 255);
            b = std::min(b, 255);
            QRgb v = qRgb(r, g, b);
            // Alpha is masked out, so `key` matches whether or not it carries one. A key of (255,
            // 0, 255) turns such a pixel into (254, 0, 255).
            if ((v & 0xffffffu) == (key & 0xffffffu)) // nudge off the transparent colour
                v = qRgb(r > 0 ? r - 1 : r + 1, g, b);
            dst[x] = v;
        }
    }
    return out;
}

namespace {

struct Entry {
    QRgb colour;
    int count;
};

// A group of distinct colours in the median cut. The bounds and weight are caches: measure() must
// run after `items` changes and before the other methods are used.
struct Box {
    std::vector<Entry> items;
    int lo[3], hi[3];
    long long weight = 0;

    void measure() {
        lo[0] = lo[1] = lo[2] = 255;
        hi[0] = hi[1] = hi[2] = 0;
        weight = 0;
        for (const Entry& e : items) {
            const int ch[3] = {qRed(e.colour), qGreen(e.colour), qBlue(e.colour)};
            for (int i = 0; i < 3; ++i) {
                lo[i] = std::min(lo[i], ch[i]);
                hi[i] = std::max(hi[i], ch[i]);
            }
            weight += e.count;
        }
    }
    int widestAxis() const {
        int axis = 0;
        for (int i = 1; i < 3; ++i)
            if (hi[i] - lo[i] > hi[axis] - lo[axis])
                axis = i;
        return axis;
    }
    int span() const { return hi[widestAxis()] - lo[widestAxis()]; }
    // Average weighted by pixel count, rounded to nearest. It divides by `weight`, so the box must
    // hold at least one counted colour.
    QRgb mean() const {
        long long r = 0, g = 0, b = 0;
        for (const Entry& e : items) {
            r += qRed(e.colour) * (long long)e.count;
            g += qGreen(e.colour) * (long long)e.count;
            b += qBlue(e.colour) * (long long)e.count;
        }
        return qRgb(int((r + weight / 2) / weight), int((g + weight / 2) / weight),
                    int((b + weight / 2) / weight));
    }
};

// Closest entry from `first` on, weighting the channels roughly as the eye does.
int nearest(const QList<QRgb>& palette, int first, QRgb c) {
    // Entries before `first` are never returned, which keeps mixed pixels off the reserved
    // colours. A difference of 10 costs 400 in green, 300 in red and 200 in blue; ties go to the
    // lower index.
    int best = first;
    long long bestD = -1;
    for (int i = first; i < palette.size(); ++i) {
        const QRgb q = palette[i];
        const long long dr = qRed(q) - qRed(c), dg = qGreen(q) - qGreen(c),
                        db = qBlue(q) - qBlue(c);
        const long long d = 3 * dr * dr + 4 * dg * dg + 2 * db * db;
        if (bestD < 0 || d < bestD) {
            best = i;
            bestD = d;
        }
    }
    return best;
}

int channel(QRgb c, int axis) {
    return axis == 0 ? qRed(c) : axis == 1 ? qGreen(c) : qBlue(c);
}

} // namespace

// The reserved colours take the first palette slots in the order given, so an exact colour's index
// is its position in `exact`. The remaining slots are filled from the other colours in the image.
QImage toIndexed8(const QImage& image, const QList<QRgb>& exact) {
    const QImage src = image.convertToFormat(QImage::Format_RGB32);
    QList<QRgb> reserved;
    for (QRgb c : exact)
        reserved.append(c | 0xff000000u);

    QHash<QRgb, int> counts;
    for (int y = 0; y < src.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(src.constScanLine(y));
        for (int x = 0; x < src.width(); ++x)
            if (!reserved.contains(row[x] | 0xff000000u))
                ++counts[row[x] | 0xff000000u];
    }

    // One exact colour leaves 255 slots. If the other colours fit, each gets its own entry and the
    // reduction is lossless.
    const int room = 256 - int(reserved.size());
    QList<QRgb> palette = reserved;
    std::vector<Entry> all;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        all.push_back({it.key(), it.value()});
    std::sort(all.begin(), all.end(), [](const Entry& a, const Entry& b) {
        return a.colour < b.colour; // QHash order is random; keep the output reproducible
    });

    if (int(all.size()) <= room) {
        for (const Entry& e : all)
            palette.append(e.colour);
    } else {
        // Median cut, splitting the box whose colours spread widest, weighted by pixel count so
        // large areas get the finest steps.
        std::vector<Box> boxes(1);
        boxes[0].items = all;
        boxes[0].measure();
        while (int(boxes.size()) < room) {
            int pick = -1;
            double best = 0;
            for (int i = 0; i < int(boxes.size()); ++i) {
                if (boxes[i].items.size() < 2)
                    continue;
                // The square root tempers the area: a span of 30 over 10000 pixels scores 3000 and
                // is split before a span of 100 over 400 pixels, which scores 2000.
                const double score = boxes[i].span() * std::sqrt(double(boxes[i].weight));
                if (score > best) {
                    best = score;
                    pick = i;
                }
            }
            if (pick < 0)
                break;
            Box& b = boxes[pick];
            const int axis = b.widestAxis();
            // Ties are broken by the full colour value, so the order, and with it the cut, is the
            // same on every run.
            std::sort(b.items.begin(), b.items.end(), [axis](const Entry& l, const Entry& r) {
                const int cl = channel(l.colour, axis), cr = channel(r.colour, axis);
                return cl != cr ? cl < cr : l.colour < r.colour;
            });
            long long half = b.weight / 2, acc = 0;
            size_t cut = 0;
            while (cut < b.items.size() - 1 && acc + b.items[cut].count <= half)
                acc += b.items[cut++].count;
            // Both halves must keep a colour, or mean() would divide by zero. Counts 5, 1, 1 give
            // half = 3 and cut = 0, which is raised to 1; counts 2, 3, 5 give half = 5 and cut =
            // 2.
            cut = std::clamp<size_t>(cut, 1, b.items.size() - 1);
            Box other;
            other.items.assign(b.items.begin() + long(cut), b.items.end());
            b.items.resize(cut);
            b.measure();
            other.measure();
            // This comes last because push_back may reallocate `boxes` and leave the reference `b`
            // dangling.
            boxes.push_back(std::move(other));
        }
        for (const Box& b : boxes)
            palette.append(b.mean());

        // A few rounds of k-means polish the boxes' means towards the colours actually used.
        const int first = int(reserved.size());
        for (int round = 0; round < 6; ++round) {
            std::vector<std::array<long long, 4>> sums(palette.size(), {0, 0, 0, 0});
            for (const Entry& e : all) {
                auto& s = sums[nearest(palette, first, e.colour)];
                s[0] += (long long)qRed(e.colour) * e.count;
                s[1] += (long long)qGreen(e.colour) * e.count;
                s[2] += (long long)qBlue(e.colour) * e.count;
                s[3] += e.count;
            }
            // An entry that attracted no colour keeps its old value, which also avoids a division
            // by zero.
            for (int i = first; i < palette.size(); ++i)
                if (sums[i][3] > 0) {
                    const long long n = sums[i][3];
                    palette[i] = qRgb(int((sums[i][0] + n / 2) / n), int((sums[i][1] + n / 2) / n),
                                      int((sums[i][2] + n / 2) / n));
                }
        }
        for (int i = first; i < palette.size(); ++i)
            if (reserved.contains(palette[i])) // never hand a reserved colour to mixed pixels
                palette[i] = qRgb(qRed(palette[i]) > 0 ? qRed(palette[i]) - 1 : 1,
                                  qGreen(palette[i]), qBlue(palette[i]));
    }

    QImage out(src.size(), QImage::Format_Indexed8);
    out.setColorTable(palette);
    QHash<QRgb, int> memo;
    for (int y = 0; y < src.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(src.constScanLine(y));
        uchar* dst = out.scanLine(y);
        for (int x = 0; x < src.width(); ++x) {
            const QRgb c = row[x] | 0xff000000u;
            // Reserved colours are looked up first, since nearest() would never return them.
            const int r = int(reserved.indexOf(c));
            if (r >= 0) {
                dst[x] = uchar(r);
                continue;
            }
            auto it = memo.constFind(c);
            // The palette search runs once per distinct colour, not once per pixel.
            if (it == memo.cend())
                it = memo.insert(c, nearest(palette, int(reserved.size()), c));
            dst[x] = uchar(it.value());
        }
    }
    return out;
}

// Channel means are truncated: 0 and 255 average to 127. The image must have at least one pixel,
// because the pixel count is the divisor.
QColor meanColour(const QImage& image) {
    const QImage src = image.convertToFormat(QImage::Format_RGB32);
    long long r = 0, g = 0, b = 0;
    const long long n = (long long)src.width() * src.height();
    for (int y = 0; y < src.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(src.constScanLine(y));
        for (int x = 0; x < src.width(); ++x) {
            r += qRed(row[x]);
            g += qGreen(row[x]);
            b += qBlue(row[x]);
        }
    }
    return QColor(int(r / n), int(g / n), int(b / n));
}

} // namespace art
