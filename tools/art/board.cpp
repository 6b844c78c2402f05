#include "pictures.h"

#include <QPainter>

#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <thread>
#include <vector>

namespace art {

namespace {

// Classic gradient noise with a permutation from a fixed seed, so every run gives the same board.
class Noise {
public:
    explicit Noise(unsigned seed) {
        std::mt19937 rng(seed);
        for (int i = 0; i < 256; ++i)
            perm_[i] = i;
        for (int i = 255; i > 0; --i)
            std::swap(perm_[i], perm_[rng() % unsigned(i + 1)]);
        for (int i = 0; i < 256; ++i)
            perm_[256 + i] = perm_[i];
    }

    double at(double x, double y) const {
        const int xi = int(std::floor(x)), yi = int(std::floor(y));
        const double xf = x - xi, yf = y - yi;
        const int X = xi & 255, Y = yi & 255;
        const double u = fade(xf), v = fade(yf);
        const double n00 = grad(perm_[perm_[X] + Y], xf, yf);
        const double n10 = grad(perm_[perm_[X + 1] + Y], xf - 1, yf);
        const double n01 = grad(perm_[perm_[X] + Y + 1], xf, yf - 1);
        const double n11 = grad(perm_[perm_[X + 1] + Y + 1], xf - 1, yf - 1);
        const double a = n00 + u * (n10 - n00);
        const double b = n01 + u * (n11 - n01);
        return a + v * (b - a);
    }

    // A fraction of an octave brings the last one in at that share of its weight, so detail
    // can grow smoothly with the resolution.
    double fbm(double x, double y, double octaves) const {
        double sum = 0, amp = 0.5, freq = 1;
        for (int i = 0; i < int(octaves); ++i) {
            sum += amp * at(x * freq, y * freq);
            freq *= 2.03;
            amp *= 0.5;
        }
        const double part = octaves - int(octaves);
        if (part > 0)
            sum += part * amp * at(x * freq, y * freq);
        return sum;
    }

    double turbulence(double x, double y, int octaves) const {
        double sum = 0, amp = 0.5, freq = 1;
        for (int i = 0; i < octaves; ++i) {
            sum += amp * std::abs(at(x * freq, y * freq));
            freq *= 2.01;
            amp *= 0.5;
        }
        return sum;
    }

private:
    static double fade(double t) { return t * t * t * (t * (t * 6 - 15) + 10); }
    static double grad(int h, double x, double y) {
        static const double g[8][2] = {{1, 0},   {-1, 0},   {0, 1},    {0, -1},
                                       {.7, .7}, {-.7, .7}, {.7, -.7}, {-.7, -.7}};
        return g[h & 7][0] * x + g[h & 7][1] * y;
    }
    std::array<int, 512> perm_{};
};

struct Rgb {
    double r, g, b;
};

Rgb mix(Rgb a, Rgb b, double t) {
    t = std::clamp(t, 0.0, 1.0);
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

double smooth(double e0, double e1, double x) {
    const double t = std::clamp((x - e0) / (e1 - e0), 0.0, 1.0);
    return t * t * (3 - 2 * t);
}

// The stone: cloudy depth from warped fbm, thin pale veins and a few dark ones. `w` and `h` are
// logical; a larger `scale` samples the same stone more finely and gives the clouds the finer
// octaves that 1x has no pixels for. The veins keep their course: more octaves there would kink
// them into a different stone.
QImage marble(int w, int h, int scale) {
    const Noise n1(20250117), n2(777), n3(4242);
    const Rgb ramp[] = {
        {14, 34, 92}, {28, 62, 140}, {44, 88, 172}, {70, 118, 196}, {110, 152, 214}};
    const Rgb paleVein{196, 216, 242};
    const Rgb darkVein{10, 24, 70};

    const double more = std::log2(scale);

    constexpr int ss = 2; // a touch of supersampling keeps the veins smooth
    QImage img(w * scale, h * scale, QImage::Format_RGB32);
    uchar* const bits = img.bits(); // taken once: scanLine() is not for several threads
    const qsizetype stride = img.bytesPerLine();
    auto rowAt = [&](int y) {
        auto* row = reinterpret_cast<QRgb*>(bits + y * stride);
        for (int x = 0; x < img.width(); ++x) {
            Rgb acc{0, 0, 0};
            for (int sy = 0; sy < ss; ++sy)
                for (int sx = 0; sx < ss; ++sx) {
                    const double lx = (x + (sx + 0.5) / ss) / scale;
                    const double ly = (y + (sy + 0.5) / ss) / scale;
                    const double px = lx / 120.0;
                    const double py = ly / 120.0;

                    const double qx = n1.fbm(px, py, 4 + more);
                    const double qy = n1.fbm(px + 5.2, py + 1.3, 4 + more);
                    const double base = n2.fbm(px + 2.2 * qx, py + 2.2 * qy, 5 + more);

                    double t = std::clamp(0.5 + base * 1.25, 0.0, 0.999) * 4;
                    const int i = int(t);
                    Rgb c = mix(ramp[i], ramp[i + 1], t - i);

                    // Veins follow a slanting grain, meandering with smooth noise and kinked
                    // a little by turbulence; their strength fades in and out along the way.
                    const double warp = n3.fbm(px * 0.9, py * 0.9, 4) * 4.0 +
                                        n3.turbulence(px * 2.2 + 3.1, py * 2.2, 3) * 1.6;
                    const double s1 = std::sin((px * 2.1 + py * 1.2) * 2.0 + warp * 2.2);
                    const double ridge = 1 - std::abs(s1);
                    const double fade = smooth(-0.25, 0.35, n2.fbm(px * 0.7 + 9, py * 0.7, 3));
                    c = mix(c, paleVein, std::pow(ridge, 3) * 0.18 * (0.4 + 0.6 * fade));
                    c = mix(c, paleVein, std::pow(ridge, 16) * 0.6 * fade);

                    const double warp2 = n1.fbm(px * 1.1 + 7.1, py * 1.1 + 3.3, 4) * 3.5 +
                                         n1.turbulence(px * 3.0, py * 3.0 + 5, 3) * 1.2;
                    const double s2 = std::sin((px * -0.9 + py * 1.7) * 2.2 + warp2 * 2.0 + 1.7);
                    const double fade2 = smooth(-0.1, 0.4, n3.fbm(px * 0.8, py * 0.8 + 4, 3));
                    c = mix(c, darkVein, std::pow(1 - std::abs(s2), 16) * 0.45 * fade2);

                    // The river: a brighter, slightly greener band with gentle ripples.
                    const double band = smooth(176, 188, ly) * (1 - smooth(212, 224, ly));
                    if (band > 0) {
                        const double ripple =
                            std::pow(0.5 + 0.5 * std::sin(lx * 0.09 + ly * 0.55 +
                                                          n1.at(lx / 40, ly / 12) * 3),
                                     6);
                        c = mix(c, Rgb{78, 140, 205}, band * 0.35);
                        c = mix(c, Rgb{160, 200, 235}, band * ripple * 0.18);
                    }
                    acc.r += c.r;
                    acc.g += c.g;
                    acc.b += c.b;
                }
            const double k = 1.0 / (ss * ss);
            row[x] = qRgb(int(std::lround(acc.r * k)), int(std::lround(acc.g * k)),
                          int(std::lround(acc.b * k)));
        }
    };
    // Rows are independent, so threads share them out without changing a single pixel.
    const int workers = int(std::clamp(std::thread::hardware_concurrency(), 1u, 16u));
    std::vector<std::thread> pool;
    for (int t = 0; t < workers; ++t)
        pool.emplace_back([&, t] {
            for (int y = t; y < img.height(); y += workers)
                rowAt(y);
        });
    for (std::thread& th : pool)
        th.join();
    return img;
}

} // namespace

QImage drawBoard(int scale, QImage* marbleOut) {
    constexpr int W = 360, H = 400;
    QImage img = marble(W, H, scale);
    if (marbleOut)
        *marbleOut = img;

    const QColor line(252, 252, 250);
    const QColor shade(0, 0, 30, 90);

    // Every straight line is an exact 3-pixel band centred on its row or column; `at` is the
    // painter pass: first the soft shadow one pixel down-right, then the line itself.
    auto bands = [&](QPainter& p, int off, const QColor& c) {
        for (int r = 0; r < 10; ++r) {
            const int y = 20 + 40 * r;
            p.fillRect(QRect(19 + off, y - 1 + off, 323, 3), c);
        }
        for (int f = 0; f < 9; ++f) {
            const int x = 20 + 40 * f;
            if (f == 0 || f == 8) {
                p.fillRect(QRect(x - 1 + off, 19 + off, 3, 363), c);
            } else {
                p.fillRect(QRect(x - 1 + off, 19 + off, 3, 163), c);
                p.fillRect(QRect(x - 1 + off, 219 + off, 3, 163), c);
            }
        }
        // Corner marks where cannons and pawns start, as printed on real boards.
        auto mark = [&](int cx, int cy) {
            for (int sx : {-1, 1})
                for (int sy : {-1, 1}) {
                    if (cx + sx * 10 < 20 || cx + sx * 10 > 340)
                        continue;
                    const int ex = cx + sx * 5, ey = cy + sy * 5;
                    const int hx = sx > 0 ? ex : ex - 6;
                    const int vy = sy > 0 ? ey : ey - 6;
                    p.fillRect(
                        QRect(hx + (sx > 0 ? 0 : 1) + off, ey + (sy > 0 ? 0 : -1) + off, 6, 2), c);
                    p.fillRect(
                        QRect(ex + (sx > 0 ? 0 : -1) + off, vy + (sy > 0 ? 0 : 1) + off, 2, 6), c);
                }
        };
        for (int cy : {100, 300})
            for (int cx : {60, 300})
                mark(cx, cy);
        for (int cy : {140, 260})
            for (int f = 0; f < 9; f += 2)
                mark(20 + 40 * f, cy);
    };

    auto diagonals = [&](QPainter& p, double off, const QColor& c) {
        p.setPen(QPen(c, 3.0, Qt::SolidLine, Qt::FlatCap));
        const double o = 0.5 + off; // pixel centres
        p.drawLine(QPointF(140 + o, 20 + o), QPointF(220 + o, 100 + o));
        p.drawLine(QPointF(220 + o, 20 + o), QPointF(140 + o, 100 + o));
        p.drawLine(QPointF(140 + o, 300 + o), QPointF(220 + o, 380 + o));
        p.drawLine(QPointF(220 + o, 300 + o), QPointF(140 + o, 380 + o));
    };

    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    if (scale != 1) // the same logical bands, each logical pixel `scale` device pixels wide
        p.scale(scale, scale);
    diagonals(p, 1, shade);
    bands(p, 1, shade);
    diagonals(p, 0, line);
    bands(p, 0, line);
    p.end();
    return img;
}

} // namespace art
