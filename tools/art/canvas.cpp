/*
 * Does the heavier work of the float canvas: polygon and arc distances, compositing, blurring,
 * resampling, colour filters and PNG input and output. Images stay premultiplied floats through
 * each step, so the filters can sum or scale all four channels alike. LoadPng multiplies colour by
 * alpha on the way in, and SavePng divides it out again and rounds to 8 bits only on the way out.
 * WithShadow shows the usual chain: recolour a copy, Blur it, then stack the layers with Over.
 */
#include "canvas.h"

#include <SDL.h>
#include <SDL_image.h>

#include <filesystem>

namespace Art {

// The top byte of rgb is ignored. 0xFFC93C gives r = 1, g = 201/255 = 0.788 and b = 60/255 =
// 0.235.
Color Hex(uint32_t rgb, float a) {
    return {((rgb >> 16) & 255) / 255.f, ((rgb >> 8) & 255) / 255.f, (rgb & 255) / 255.f, a};
}
// t is not clamped, so values outside 0..1 extrapolate; VGrad clamps before calling.
Color Mix(Color a, Color b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t,
            a.a + (b.a - a.a) * t};
}
Color Lighten(Color c, float t) {
    // The target carries c's own alpha, so only the colour moves.
    return Mix(c, {1, 1, 1, c.a}, t);
}
Color Darken(Color c, float t) {
    return Mix(c, {0, 0, 0, c.a}, t);
}

namespace Sdf {
// v holds x, y pairs and needs at least one vertex. Takes the smallest squared distance to any
// edge, with one square root at the end, and finds the sign by counting crossings, so the winding
// direction does not matter.
float Polygon(float x, float y, const std::vector<float>& v) {
    size_t n = v.size() / 2;
    float d = (x - v[0]) * (x - v[0]) + (y - v[1]) * (y - v[1]);
    float s = 1.f;
    for (size_t i = 0, j = n - 1; i < n; j = i, ++i) {
        float ex = v[2 * j] - v[2 * i], ey = v[2 * j + 1] - v[2 * i + 1];
        float wx = x - v[2 * i], wy = y - v[2 * i + 1];
        // Position of the nearest point along the edge, clamped so that points beyond its ends
        // measure to the vertex.
        float h = Clamp01((wx * ex + wy * ey) / (ex * ex + ey * ey));
        float bx = wx - ex * h, by = wy - ey * h;
        d = std::min(d, bx * bx + by * by);
        // The sign flips for each edge that crosses the point's horizontal line on one side of it.
        // Pairing >= with < makes a vertex exactly on that line belong to one edge only, so it is
        // not counted twice.
        bool c1 = y >= v[2 * i + 1], c2 = y<v[2 * j + 1], c3 = ex * wy> ey * wx;
        if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) s = -s;
    }
    return s * std::sqrt(d);
}

// thick is half the stroke width, and the ends come out round. a1 must not be less than a0.
float Arc(float x, float y, float cx, float cy, float r, float a0, float a1, float thick) {
    const float tau = 6.2831853f;
    float dx = x - cx, dy = y - cy;
    float ang = std::atan2(dy, dx);
    float rel = std::fmod(ang - a0, tau);
    // fmod keeps the sign of its input. With a0 = 0 and a1 = 1.57, a point straight above the
    // centre has angle -1.57, which becomes 4.71 and correctly falls outside the sweep.
    if (rel < 0) rel += tau;
    if (rel <= a1 - a0) return std::abs(std::hypot(dx, dy) - r) - thick;
    float e0 = std::hypot(x - (cx + r * std::cos(a0)), y - (cy + r * std::sin(a0)));
    float e1 = std::hypot(x - (cx + r * std::cos(a1)), y - (cy + r * std::sin(a1)));
    return std::min(e0, e1) - thick;
}

std::vector<float> StarPoints(float cx, float cy, float ro, float ri, int n, float rot) {
    std::vector<float> v;
    for (int i = 0; i < 2 * n; ++i) {
        // Starts straight up, as y points down, and alternates outer and inner points. n = 5 gives
        // ten points 36 degrees apart, in the pair layout Polygon takes.
        float a = rot - 1.5707963f + i * 3.14159265f / n;
        float r = (i % 2) ? ri : ro;
        v.push_back(cx + r * std::cos(a));
        v.push_back(cy + r * std::sin(a));
    }
    return v;
}
}  // namespace Sdf

void Over(Image& dst, const Image& src, int ox, int oy, float opacity) {
    for (int y = 0; y < src.h; ++y) {
        int dy = y + oy;
        if (dy < 0 || dy >= dst.h) continue;
        for (int x = 0; x < src.w; ++x) {
            int dx = x + ox;
            if (dx < 0 || dx >= dst.w) continue;
            Px s = src.At(x, y);
            if (s.a <= 0) continue;
            // Premultiplied pixels fade by scaling all four channels together.
            s.r *= opacity, s.g *= opacity, s.b *= opacity, s.a *= opacity;
            Blend(dst.At(dx, dy), s);
        }
    }
}

// One axis of the blur; src and dst must be different images, since the loop still reads
// neighbours of pixels already written.
static void BlurPass(const Image& src, Image& dst, const std::vector<float>& k, bool horizontal) {
    int r = int(k.size() / 2);
    for (int y = 0; y < src.h; ++y) {
        for (int x = 0; x < src.w; ++x) {
            Px acc;
            for (int i = -r; i <= r; ++i) {
                int sx = horizontal ? x + i : x, sy = horizontal ? y : y + i;
                // Samples outside count as transparent and the weights are not rescaled, so
                // content touching the border fades there.
                if (sx < 0 || sy < 0 || sx >= src.w || sy >= src.h) continue;
                const Px& p = src.At(sx, sy);
                float w = k[size_t(i + r)];
                acc.r += p.r * w, acc.g += p.g * w, acc.b += p.b * w, acc.a += p.a * w;
            }
            dst.At(x, y) = acc;
        }
    }
}

void Blur(Image& img, float sigma) {
    // Also keeps a zero sigma away from the division below.
    if (sigma <= 0.1f) return;
    // Weights beyond three sigmas are negligible. Sigma 2 gives r = 6 and 13 weights.
    int r = int(std::ceil(sigma * 3));
    std::vector<float> k(size_t(2 * r + 1));
    float sum = 0;
    for (int i = -r; i <= r; ++i)
        sum += k[size_t(i + r)] = std::exp(-0.5f * i * i / (sigma * sigma));
    for (float& v : k) v /= sum;
    Image tmp(img.w, img.h);
    // A Gaussian splits into two one-axis passes: 26 samples per pixel for r = 6 instead of 169.
    BlurPass(img, tmp, k, true);
    BlurPass(tmp, img, k, false);
}

// Catmull-Rom, widened by the scale when shrinking so every source pixel counts.
static float Cubic(float x) {
    // The weight is 1 at 0, zero at 1 and 2, and negative in between, which keeps edges crisp but
    // can overshoot.
    x = std::abs(x);
    if (x < 1) return 1.5f * x * x * x - 2.5f * x * x + 1;
    if (x < 2) return -0.5f * x * x * x + 2.5f * x * x - 4 * x + 2;
    return 0;
}

// Weights for one output pixel: w[i] belongs to source index first + i, which may lie outside the
// source.
struct Taps {
    int first;
    std::vector<float> w;
};
static std::vector<Taps> MakeTaps(int srcLen, int dstLen) {
    std::vector<Taps> out(static_cast<size_t>(dstLen));
    float scale = float(srcLen) / dstLen;
    float support = std::max(1.f, scale);
    for (int i = 0; i < dstLen; ++i) {
        // Maps pixel centres, not corners. Shrinking 8 to 4 gives scale 2, so output 0 sits at
        // 0.5, between source pixels 0 and 1, and takes the eight taps from -3 to 4.
        float c = (i + 0.5f) * scale - 0.5f;
        int a = int(std::floor(c - 2 * support)) + 1, b = int(std::floor(c + 2 * support));
        Taps t{a, {}};
        float sum = 0;
        for (int s = a; s <= b; ++s) {
            float w = Cubic((s - c) / support);
            t.w.push_back(w);
            sum += w;
        }
        // Makes the weights sum to 1, so flat areas keep their value.
        for (float& w : t.w) w /= sum;
        out[size_t(i)] = std::move(t);
    }
    return out;
}

// Resamples rows into mid, then columns into out. src needs at least one pixel, because the clamps
// below require a valid index range.
Image Resize(const Image& src, int w, int h) {
    auto tx = MakeTaps(src.w, w), ty = MakeTaps(src.h, h);
    Image mid(w, src.h);
    for (int y = 0; y < src.h; ++y) {
        for (int x = 0; x < w; ++x) {
            const Taps& t = tx[size_t(x)];
            Px acc;
            for (size_t i = 0; i < t.w.size(); ++i) {
                // Taps past the edge reuse the edge pixel, so borders do not fade as they do in
                // Blur.
                int sx = std::clamp(t.first + int(i), 0, src.w - 1);
                const Px& p = src.At(sx, y);
                float k = t.w[i];
                acc.r += p.r * k, acc.g += p.g * k, acc.b += p.b * k, acc.a += p.a * k;
            }
            mid.At(x, y) = acc;
        }
    }
    Image out(w, h);
    for (int y = 0; y < h; ++y) {
        const Taps& t = ty[size_t(y)];
        for (int x = 0; x < w; ++x) {
            Px acc;
            for (size_t i = 0; i < t.w.size(); ++i) {
                int sy = std::clamp(t.first + int(i), 0, src.h - 1);
                const Px& p = mid.At(x, sy);
                float k = t.w[i];
                acc.r += p.r * k, acc.g += p.g * k, acc.b += p.b * k, acc.a += p.a * k;
            }
            // The negative weights can push values out of range. Alpha is clamped first because
            // colour must not exceed it in a premultiplied pixel.
            acc.a = Clamp01(acc.a);
            acc.r = std::clamp(acc.r, 0.f, acc.a);
            acc.g = std::clamp(acc.g, 0.f, acc.a);
            acc.b = std::clamp(acc.b, 0.f, acc.a);
            out.At(x, y) = acc;
        }
    }
    return out;
}

Image Crop(const Image& src, int x0, int y0, int w, int h) {
    Image out(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            int sx = x + x0, sy = y + y0;
            // The window may reach outside src; those pixels stay transparent, so a negative
            // origin adds a margin.
            if (sx >= 0 && sy >= 0 && sx < src.w && sy < src.h) out.At(x, y) = src.At(sx, sy);
        }
    return out;
}

void AlphaBounds(const Image& img, int& bx, int& by, int& bw, int& bh, float threshold) {
    // The box starts inside out, and x1 still at -1 afterwards means that no pixel passed the
    // threshold.
    int x0 = img.w, y0 = img.h, x1 = -1, y1 = -1;
    for (int y = 0; y < img.h; ++y)
        for (int x = 0; x < img.w; ++x)
            if (img.At(x, y).a > threshold) {
                x0 = std::min(x0, x), x1 = std::max(x1, x);
                y0 = std::min(y0, y), y1 = std::max(y1, y);
            }
    if (x1 < 0) {
        bx = by = bw = bh = 0;
        return;
    }
    // Both ends are inclusive, so columns 3 to 7 give a width of 5.
    bx = x0, by = y0, bw = x1 - x0 + 1, bh = y1 - y0 + 1;
}

// The result keeps img's size, so a shadow reaching past the border is cut off; img needs enough
// transparent margin for the blur and offset.
Image WithShadow(const Image& img, float sigma, float dx, float dy, Color shade) {
    Image sh = img;
    // The shade's own alpha sets the strength of the shadow.
    for (Px& p : sh.px) p = Premul(shade, p.a);
    Blur(sh, sigma);
    Image out(img.w, img.h);
    Over(out, sh, int(std::lround(dx)), int(std::lround(dy)));
    Over(out, img, 0, 0);
    return out;
}

void Tint(Image& img, Color c) {
    // c.a is not used; the new colour is multiplied by the pixel's alpha to stay premultiplied.
    for (Px& p : img.px) p = {c.r * p.a, c.g * p.a, c.b * p.a, p.a};
}

void Greyscale(Image& img, float amount) {
    for (Px& p : img.px) {
        // The weights sum to 1, so white stays white and the result stays within alpha. An amount
        // of 0 changes nothing.
        float l = 0.2126f * p.r + 0.7152f * p.g + 0.0722f * p.b;
        p.r += (l - p.r) * amount, p.g += (l - p.g) * amount, p.b += (l - p.b) * amount;
    }
}

// Machado et al. 2009, full-severity deuteranopia, applied on gamma values (a rough preview).
void Deuteranopia(Image& img) {
    for (Px& p : img.px) {
        // Each result needs all three old channels, so they go into locals before p is changed.
        float r = 0.367322f * p.r + 0.860646f * p.g - 0.227968f * p.b;
        float g = 0.280085f * p.r + 0.672501f * p.g + 0.047413f * p.b;
        float b = -0.011820f * p.r + 0.042940f * p.g + 0.968881f * p.b;
        // The matrix can leave the valid range: opaque pure red gives about 0.37, 0.28 and -0.01,
        // and the last becomes 0.
        p.r = std::clamp(r, 0.f, p.a), p.g = std::clamp(g, 0.f, p.a), p.b = std::clamp(b, 0.f, p.a);
    }
}

bool SavePng(const Image& img, const std::string& path, bool alpha, bool dither) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(
        0, img.w, img.h, alpha ? 32 : 24, alpha ? SDL_PIXELFORMAT_RGBA32 : SDL_PIXELFORMAT_RGB24);
    if (!s) return false;
    // Ordered dither: hides 8-bit banding in soft gradients, and its repeating pattern still
    // compresses well (random noise made every wallpaper slow to write and twice the size).
    static const float kBayer[4][4] = {
        {0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
    for (int y = 0; y < img.h; ++y) {
        // Rows are stepped by pitch, which can be larger than the pixels' own bytes.
        uint8_t* row = static_cast<uint8_t*>(s->pixels) + size_t(y) * s->pitch;
        for (int x = 0; x < img.w; ++x) {
            // Without dither, 0.5 rounds to nearest. With it, the offset varies by position: a
            // value of 100.3 becomes 101 on 5 of every 16 pixels and 100 on the rest, so the
            // average holds.
            float off = dither ? (kBayer[y & 3][x & 3] + 0.5f) / 16.f : 0.5f;
            auto q = [off](float v) {
                return uint8_t(std::clamp(int(std::floor(v * 255.f + off)), 0, 255));
            };
            Px p = img.At(x, y);
            float a = Clamp01(p.a);
            if (alpha) {
                uint8_t* o = row + 4 * x;
                uint8_t qa = uint8_t(std::lround(a * 255.f));
                // Skips the division by a zero or tiny alpha below and gives invisible pixels one
                // uniform value.
                if (qa == 0) {
                    o[0] = o[1] = o[2] = o[3] = 0;
                    continue;
                }
                // PNG stores colour that is not premultiplied, so alpha is divided out.
                float inv = 1.f / a;
                o[0] = q(p.r * inv), o[1] = q(p.g * inv), o[2] = q(p.b * inv), o[3] = qa;
            } else {
                uint8_t* o = row + 3 * x;
                // Without an alpha channel the premultiplied colour is stored directly, which
                // looks like the image over black.
                o[0] = q(p.r), o[1] = q(p.g), o[2] = q(p.b);
            }
        }
    }
    int rc = IMG_SavePNG(s, path.c_str());
    SDL_FreeSurface(s);
    return rc == 0;
}

bool LoadPng(const std::string& path, Image& out) {
    SDL_Surface* raw = IMG_Load(path.c_str());
    if (!raw) return false;
    // Converts whatever layout the file had to four bytes in r, g, b, a order, as the loop
    // expects.
    SDL_Surface* s = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0);
    // Freed before the test below, so the failure path does not leak it. out is untouched on
    // either failure.
    SDL_FreeSurface(raw);
    if (!s) return false;
    out = Image(s->w, s->h);
    for (int y = 0; y < s->h; ++y) {
        const uint8_t* row = static_cast<const uint8_t*>(s->pixels) + size_t(y) * s->pitch;
        for (int x = 0; x < s->w; ++x) {
            const uint8_t* p = row + 4 * x;
            Color c{p[0] / 255.f, p[1] / 255.f, p[2] / 255.f, p[3] / 255.f};
            out.At(x, y) = Premul(c, 1.f);
        }
    }
    SDL_FreeSurface(s);
    return true;
}

bool MakeDirs(const std::string& dirPath) {
    std::error_code ec;
    std::filesystem::create_directories(dirPath, ec);
    // create_directories returns false for a directory that already exists, so success is judged
    // by the error code instead.
    return !ec;
}

}  // namespace Art
