#pragma once
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

// Float RGBA canvas with anti-aliased signed-distance drawing. Colours are sRGB 0..1; pixels are
// stored premultiplied so blurs and resizes never bleed dark fringes.
namespace Art {

struct Color {
    float r = 0, g = 0, b = 0, a = 1;
};
Color Hex(uint32_t rgb, float a = 1.f);
Color Mix(Color a, Color b, float t);
Color Lighten(Color c, float t);  // towards white
Color Darken(Color c, float t);   // towards black

struct Px {
    float r = 0, g = 0, b = 0, a = 0;
};

inline Px Premul(Color c, float cover) {
    float a = c.a * cover;
    return {c.r * a, c.g * a, c.b * a, a};
}
inline void Blend(Px& d, const Px& s) {
    float k = 1.f - s.a;
    d.r = s.r + d.r * k;
    d.g = s.g + d.g * k;
    d.b = s.b + d.b * k;
    d.a = s.a + d.a * k;
}

struct Image {
    int w = 0, h = 0;
    std::vector<Px> px;
    Image() = default;
    Image(int width, int height) : w(width), h(height), px(size_t(width) * height) {}
    Px& At(int x, int y) { return px[size_t(y) * w + x]; }
    const Px& At(int x, int y) const { return px[size_t(y) * w + x]; }
    bool Empty() const { return w == 0 || h == 0; }
};

// Deterministic generator so every run gives the same bytes.
struct Rng {
    uint64_t s;
    explicit Rng(uint64_t seed) : s(seed * 0x9E3779B97F4A7C15ull + 0x632BE59BD9B4E019ull) {}
    uint32_t Next() {
        s ^= s >> 12;
        s ^= s << 25;
        s ^= s >> 27;
        return uint32_t((s * 0x2545F4914F6CDD1Dull) >> 32);
    }
    float Unit() { return (Next() >> 8) * (1.f / 16777216.f); }
    float Range(float a, float b) { return a + (b - a) * Unit(); }
    int Int(int lo, int hi) { return lo + int(Next() % uint32_t(hi - lo + 1)); }
};

inline float Clamp01(float v) {
    return v < 0 ? 0 : (v > 1 ? 1 : v);
}
inline float Smooth(float e0, float e1, float x) {
    float t = Clamp01((x - e0) / (e1 - e0));
    return t * t * (3 - 2 * t);
}

// Signed distances in pixels, negative inside.
namespace Sdf {
inline float Circle(float x, float y, float cx, float cy, float r) {
    return std::hypot(x - cx, y - cy) - r;
}
inline float RoundBox(float x, float y, float cx, float cy, float hw, float hh, float r) {
    r = std::min({r, hw, hh});
    float qx = std::abs(x - cx) - hw + r, qy = std::abs(y - cy) - hh + r;
    float ox = std::max(qx, 0.f), oy = std::max(qy, 0.f);
    return std::hypot(ox, oy) + std::min(std::max(qx, qy), 0.f) - r;
}
inline float Segment(float x, float y, float ax, float ay, float bx, float by, float r) {
    float px = x - ax, py = y - ay, dx = bx - ax, dy = by - ay;
    float h = Clamp01((px * dx + py * dy) / (dx * dx + dy * dy));
    return std::hypot(px - dx * h, py - dy * h) - r;
}
inline float Ellipse(float x, float y, float cx, float cy, float rx, float ry) {
    // Cheap approximation, good enough for soft blobs and highlights.
    float nx = (x - cx) / rx, ny = (y - cy) / ry;
    float k = std::hypot(nx, ny);
    return (k - 1.f) * std::min(rx, ry);
}
float Polygon(float x, float y, const std::vector<float>& xy);
// Arc of radius r from angle a0 to a1 (radians, clockwise on screen since y points down).
float Arc(float x, float y, float cx, float cy, float r, float a0, float a1, float thick);
std::vector<float> StarPoints(float cx, float cy, float ro, float ri, int n, float rot = 0);
}  // namespace Sdf

inline float Cover(float d) {
    return Clamp01(0.5f - d);
}

// Fills the area where sdf < 0 with paint(x, y) -> Color, within the box [x0, x1) x [y0, y1).
template <class SdfFn, class PaintFn>
void Fill(Image& img, float x0, float y0, float x1, float y1, SdfFn sdf, PaintFn paint) {
    int ix0 = std::max(0, int(std::floor(x0 - 2))), iy0 = std::max(0, int(std::floor(y0 - 2)));
    int ix1 = std::min(img.w, int(std::ceil(x1 + 2))),
        iy1 = std::min(img.h, int(std::ceil(y1 + 2)));
    for (int y = iy0; y < iy1; ++y) {
        for (int x = ix0; x < ix1; ++x) {
            float fx = x + 0.5f, fy = y + 0.5f;
            float c = Cover(sdf(fx, fy));
            if (c <= 0) continue;
            Blend(img.At(x, y), Premul(paint(fx, fy), c));
        }
    }
}
template <class SdfFn>
void Fill(Image& img, float x0, float y0, float x1, float y1, SdfFn sdf, Color c) {
    Fill(img, x0, y0, x1, y1, sdf, [c](float, float) { return c; });
}
inline auto VGrad(Color top, float y0, Color bottom, float y1) {
    return [=](float, float y) { return Mix(top, bottom, Clamp01((y - y0) / (y1 - y0))); };
}

void Over(Image& dst, const Image& src, int ox, int oy, float opacity = 1.f);
void Blur(Image& img, float sigma);
Image Resize(const Image& src, int w, int h);
Image Crop(const Image& src, int x, int y, int w, int h);
// Smallest rectangle holding every pixel with alpha above the threshold.
void AlphaBounds(const Image& img, int& x, int& y, int& w, int& h, float threshold = 0.004f);
// A soft shadow of img's alpha, tinted, blurred and offset, drawn under img into a new image.
Image WithShadow(const Image& img, float sigma, float dx, float dy, Color shade);
void Tint(Image& img, Color c);  // keeps alpha, replaces colour
void Greyscale(Image& img, float amount = 1.f);
void Deuteranopia(Image& img);

bool SavePng(const Image& img, const std::string& path, bool alpha, bool dither = false);
bool LoadPng(const std::string& path, Image& out);
bool MakeDirs(const std::string& dirPath);

}  // namespace Art
