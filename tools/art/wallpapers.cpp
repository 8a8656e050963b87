// Ten calm portrait backgrounds, drawn small and smooth so they upscale cleanly.
#include <functional>

#include "art.h"

namespace Art {

namespace {

// A gradient colour at position t, from 0 at the top of the image to 1 at the bottom. Grad needs
// at least one stop and ascending positions, because it settles on the first stop that t does not
// exceed. Repeating a colour in the last two stops keeps the lower part flat.
struct Stop {
    float t;
    Color c;
};
// Holds the end colours outside the range of the stops and eases between neighbours inside it. In
// Bokeh, t = 0.25 lies midway between the stops at 0 and 0.5 and gets an even mix.
Color Grad(const std::vector<Stop>& stops, float t) {
    if (t <= stops.front().t) return stops.front().c;
    for (size_t i = 1; i < stops.size(); ++i)
        if (t <= stops[i].t)
            return Mix(stops[i - 1].c, stops[i].c, Smooth(stops[i - 1].t, stops[i].t, t));
    return stops.back().c;
}

// Overwrites the whole image with opaque colour, so it has to run before anything else is painted.
void VerticalSky(Image& im, const std::vector<Stop>& stops) {
    for (int y = 0; y < im.h; ++y) {
        Color c = Grad(stops, (y + 0.5f) / im.h);
        for (int x = 0; x < im.w; ++x) im.At(x, y) = Premul(c, 1);
    }
}

// Dividing the distance by soft stretches the edge over about that many pixels; the minimum of 1
// prevents a division by zero or a sharper edge. The box is widened by soft so the fade is not cut
// off. Callers place discs partly outside the image and rely on Fill to clip them.
void SoftDisc(Image& im, float cx, float cy, float r, float soft, Color c) {
    Fill(
        im, cx - r - soft, cy - r - soft, cx + r + soft, cy + r + soft,
        [=](float x, float y) { return Sdf::Circle(x, y, cx, cy, r) / std::max(soft, 1.f); }, c);
}

// Clips its own box because it writes to the pixels directly. Strength falls with the square:
// halfway out, d is 0.5 and a quarter of the colour is left. r must be above zero.
void RadialGlow(Image& im, float cx, float cy, float r, Color c) {
    int x0 = std::max(0, int(cx - r)), x1 = std::min(im.w, int(cx + r) + 1);
    int y0 = std::max(0, int(cy - r)), y1 = std::min(im.h, int(cy + r) + 1);
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            float d = Clamp01(1 - std::hypot(x + 0.5f - cx, y + 0.5f - cy) / r);
            if (d > 0) Blend(im.At(x, y), Premul(c, d * d));
        }
}

// Fills below the curve y = top(x), shaded by paint(x, y).
template <class Top, class Paint>
void Ground(Image& im, Top top, Paint paint) {
    for (int x = 0; x < im.w; ++x) {
        float h = top(x + 0.5f);
        int y0 = std::max(0, int(std::floor(h)));
        for (int y = y0; y < im.h; ++y) {
            // Partial cover for the edge pixel: with h = 100.3, row 100 gets 0.7 and row 101 is
            // full. Painting goes on down to the bottom of the image, so layers must be drawn from
            // far to near.
            float c = Clamp01(y + 0.5f - h + 0.5f);
            if (c > 0) Blend(im.At(x, y), Premul(paint(x + 0.5f, y + 0.5f), c));
        }
    }
}

// Five petals a fifth of a turn apart, the first pointing up. squash flattens the ring and the
// petals for a slanted view, while the heart stays round. Unsquashed petals reach 0.55 r + 0.5 r =
// 1.05 r from the centre.
void Flower(Image& im, float cx, float cy, float r, Color petal, Color heart, float squash = 1) {
    for (int k = 0; k < 5; ++k) {
        float a = k * 1.2566371f - 1.5707963f;
        float px = cx + std::cos(a) * r * 0.55f, py = cy + std::sin(a) * r * 0.55f * squash;
        Fill(
            im, px - r, py - r, px + r, py + r,
            [=](float x, float y) {
                return Sdf::Ellipse(x, y, px, py, r * 0.5f, r * 0.5f * squash);
            },
            petal);
    }
    SoftDisc(im, cx, cy, r * 0.24f, 1, heart);
}

void Petal(Image& im, float cx, float cy, float r, float ang, Color c) {
    float ca = std::cos(ang), sa = std::sin(ang);
    Fill(
        im, cx - r, cy - r, cx + r, cy + r,
        [=](float x, float y) {
            // Turns the pixel into the petal's own axes. The larger of the two distances is the
            // overlap of the circles, here a lens about 1.2 r long and 0.7 r wide.
            float u = (x - cx) * ca + (y - cy) * sa, v = -(x - cx) * sa + (y - cy) * ca;
            return std::max(Sdf::Circle(u, v, 0, -r * 0.35f, r * 0.7f),
                            Sdf::Circle(u, v, 0, r * 0.35f, r * 0.7f));
        },
        c);
}

void Bokeh(Image& im, float s) {
    VerticalSky(im, {{0, Hex(0xFDE6D8)}, {0.5f, Hex(0xF7DCE8)}, {1, Hex(0xDAD8F6)}});
    // The fixed seed repeats the same sequence at each run. Every draw moves it on, so adding or
    // reordering one changes what follows; the same goes for the other painters that place things
    // at random.
    Rng rng(101);
    for (int i = 0; i < 46; ++i) {
        float r = rng.Range(14, 82) * s;
        float x = rng.Range(-20, 560) * s, y = rng.Range(-20, 980) * s;
        Color c = (i % 3 == 0) ? Hex(0xFFF4D6, rng.Range(0.18f, 0.32f))
                               : Hex(0xFFFFFF, rng.Range(0.10f, 0.26f));
        SoftDisc(im, x, y, r, r * 0.18f, c);
    }
}

void Hills(Image& im, float s) {
    VerticalSky(im, {{0, Hex(0xA9DDF7)}, {0.55f, Hex(0xE8F6FB)}, {1, Hex(0xE8F6FB)}});
    RadialGlow(im, 400 * s, 190 * s, 260 * s, Hex(0xFFF7D6, 0.8f));
    SoftDisc(im, 400 * s, 190 * s, 46 * s, 2 * s, Hex(0xFFF6D0, 0.95f));
    Rng rng(202);
    for (int i = 0; i < 4; ++i) {
        float cx = rng.Range(40, 500) * s, cy = rng.Range(90, 380) * s, w = rng.Range(50, 80) * s;
        // A cloud is five overlapping discs in a row: the middle one is largest and raised by 0.35
        // w, its neighbours by 0.2 w, the outer two not at all.
        for (int k = 0; k < 5; ++k)
            SoftDisc(im, cx + (k - 2) * w * 0.45f, cy - (k == 2 ? w * 0.35f : (k % 2) * w * 0.2f),
                     w * (k == 2 ? 0.5f : 0.36f), 2 * s, Hex(0xFFFFFF, 0.85f));
    }
    const float base[4] = {560, 630, 730, 850};
    const uint32_t col[4] = {0xCFE9C6, 0xB5DDA8, 0x9CD08F, 0x86C47C};
    for (int l = 0; l < 4; ++l) {
        float p1 = rng.Range(0, 6.28f), p2 = rng.Range(0, 6.28f);
        // Lengths are multiplied by s and the frequency is divided by it, so the number of waves
        // across the picture is the same at any width. Nearer hills get taller, tighter waves.
        float a = (18 + l * 8) * s, f = 0.006f / s * (1 + l * 0.25f);
        Color c = Hex(col[l]);
        float b = base[l] * s;
        Ground(
            im,
            [=](float x) {
                return b + a * std::sin(x * f + p1) + a * 0.5f * std::sin(x * f * 2.3f + p2);
            },
            [=](float, float y) {
                return Mix(Lighten(c, 0.12f), c, Clamp01((y - b + a) / (90 * s)));
            });
    }
}

void Sea(Image& im, float s) {
    const float horizon = 500 * s;
    VerticalSky(
        im,
        {{0, Hex(0xFFDCC8)}, {0.35f, Hex(0xFFF0E2)}, {0.52f, Hex(0xD9EEF4)}, {1, Hex(0xD9EEF4)}});
    RadialGlow(im, 270 * s, 430 * s, 300 * s, Hex(0xFFF4D8, 0.7f));
    SoftDisc(im, 270 * s, 430 * s, 52 * s, 2 * s, Hex(0xFFF8E4, 0.95f));
    Ground(
        im, [=](float) { return horizon; },
        [=](float, float y) {
            return Mix(Hex(0xA7DCE9), Hex(0x5FB3D3), Clamp01((y - horizon) / (460 * s)));
        });
    RadialGlow(im, 270 * s, horizon + 60 * s, 140 * s, Hex(0xFFF6E0, 0.35f));
    Rng rng(303);
    for (int k = 0; k < 26; ++k) {
        float t = (k + 0.5f) / 26;
        // Squaring t crowds the lines near the horizon, which gives depth. With an image 960 high
        // and s = 1, t = 0.5 lands at 500 + 0.25 * 460 = 615, not at 730.
        float y = horizon + (t * t) * (im.h - horizon);
        float amp = (1.5f + 6 * t) * s, f = rng.Range(0.02f, 0.035f) / s / (0.4f + t),
              p = rng.Range(0, 6.28f);
        float thick = (0.4f + 1.6f * t) * s;
        Fill(
            im, 0, y - amp - 4, im.w, y + amp + 4,
            [=](float x, float yy) {
                // Uses the vertical gap to the curve, not the true distance, which is close enough
                // because the waves are shallow.
                return std::abs(yy - (y + amp * std::sin(x * f + p))) - thick;
            },
            Hex(0xFFFFFF, 0.14f + 0.1f * t));
    }
}

void Meadow(Image& im, float s) {
    const float horizon = 430 * s;
    VerticalSky(im, {{0, Hex(0xC5E7FA)}, {0.45f, Hex(0xF1FAF2)}, {1, Hex(0xF1FAF2)}});
    SoftDisc(im, 120 * s, 150 * s, 40 * s, 2 * s, Hex(0xFFF6D2, 0.9f));
    RadialGlow(im, 120 * s, 150 * s, 200 * s, Hex(0xFFF6D2, 0.5f));
    Ground(
        im, [=](float x) { return horizon + 10 * s * std::sin(x * 0.01f / s); },
        [=](float, float y) {
            return Mix(Hex(0xC6E6A8), Hex(0x8FCB72), Clamp01((y - horizon) / (520 * s)));
        });
    Rng rng(404);
    const uint32_t petals[5] = {0xFFFFFF, 0xFFD1DC, 0xFFF1A8, 0xE3D3F7, 0xFFC6A8};
    std::vector<float> ys;
    for (int i = 0; i < 260; ++i) {
        float t = rng.Unit();
        // Squaring t puts more flowers far away. The offset of 14 keeps them below the wavy edge
        // of the meadow, which dips by 10 at most.
        ys.push_back(horizon + 14 * s + t * t * (im.h - horizon));
    }
    std::sort(ys.begin(), ys.end());  // far flowers first, so near ones overlap them
    for (float y : ys) {
        float x = rng.Range(0, float(im.w));
        float depth = Clamp01((y - horizon) / (im.h - horizon));
        float r = (3 + 12 * depth) * s * rng.Range(0.8f, 1.2f);
        Flower(im, x, y, r, Hex(petals[rng.Int(0, 4)], 0.9f), Hex(0xF5B93C), 0.7f);
    }
}

void Mountains(Image& im, float s) {
    VerticalSky(im, {{0, Hex(0xAFCBEE)}, {0.5f, Hex(0xE9F0FA)}, {1, Hex(0xE9F0FA)}});
    struct Peak {
        float x, y, w;
    };
    // A range of peaks: the lit western faces lighter, snow above a wavy line.
    auto range = [&](std::vector<Peak> peaks, float floorY, Color rock, float snowLine,
                     uint64_t seed) {
        Rng rng(seed);
        float jag[64];
        for (float& j : jag) j = rng.Range(-1, 1);
        auto noise = [=](float x) {
            float u = x / (im.w / 63.f);
            int i = std::clamp(int(u), 0, 62);
            float fr = u - i;
            return jag[i] * (1 - fr) + jag[i + 1] * fr;
        };
        // Finds which peak forms the skyline at x. Each flank falls from its summit to floorY over
        // a distance w, so the smallest y is the highest flank. The index is returned too, because
        // the shading needs to know on which side of that summit x lies.
        auto nearest = [=](float x) {
            size_t best = 0;
            float h = 1e9f;
            for (size_t k = 0; k < peaks.size(); ++k) {
                float v =
                    peaks[k].y + std::abs(x - peaks[k].x) * (floorY - peaks[k].y) / peaks[k].w;
                if (v < h) h = v, best = k;
            }
            return std::pair<float, size_t>(h, best);
        };
        auto top = [=](float x) { return nearest(x).first + noise(x) * 4 * s; };
        Ground(im, top, [=](float x, float y) {
            auto [h, k] = nearest(x);
            bool lit = x < peaks[k].x;
            Color c = lit ? Lighten(rock, 0.18f) : rock;
            float line = snowLine + (h - peaks[k].y) * 0.35f + 10 * s * std::sin(x * 0.11f / s) +
                         noise(x * 3.1f) * 8 * s;
            float snow = 1 - Smooth(line - 3 * s, line + 3 * s, y);
            return Mix(c, lit ? Hex(0xFDFEFF) : Hex(0xE4ECF7), snow);
        });
    };
    // The paler range goes first, since the next one fills everything below its own skyline and
    // covers its foot.
    range({{90 * s, 330 * s, 170 * s}, {300 * s, 270 * s, 200 * s}, {480 * s, 350 * s, 150 * s}},
          720 * s, Hex(0xA9BCDA), 400 * s, 501);
    range({{30 * s, 480 * s, 200 * s}, {250 * s, 430 * s, 190 * s}, {520 * s, 470 * s, 170 * s}},
          840 * s, Hex(0x8DA4C9), 520 * s, 502);
    Ground(
        im, [=](float x) { return 770 * s + 30 * s * std::sin(x * 0.008f / s + 1); },
        [=](float, float y) {
            return Mix(Hex(0xF6F9FD), Hex(0xDCE6F3), Clamp01((y - 770 * s) / (190 * s)));
        });
    Rng rng(505);
    for (int i = 0; i < 170; ++i)
        SoftDisc(im, rng.Range(0, float(im.w)), rng.Range(0, float(im.h)), rng.Range(1, 3) * s, s,
                 Hex(0xFFFFFF, rng.Range(0.5f, 0.85f)));
}

void Night(Image& im, float s) {
    VerticalSky(im, {{0, Hex(0x18214F)}, {0.6f, Hex(0x2E3774)}, {1, Hex(0x4A4C8E)}});
    Rng rng(606);
    for (int i = 0; i < 300; ++i) {
        float x = rng.Range(0, float(im.w)), y = rng.Range(0, 820 * s);
        float r = rng.Range(0.5f, 1.5f) * s;
        SoftDisc(im, x, y, r, 0.8f * s, Hex(0xFFFFFF, rng.Range(0.35f, 0.9f)));
        if (i % 12 == 0) RadialGlow(im, x, y, 14 * s, Hex(0xCFD8FF, 0.35f));
    }
    const float mx = 400 * s, my = 170 * s, mr = 46 * s;
    RadialGlow(im, mx, my, 190 * s, Hex(0xFFF1C8, 0.25f));
    Fill(
        im, mx - mr - 2, my - mr - 2, mx + mr + 2, my + mr + 2,
        [=](float x, float y) {
            // Negating a distance swaps inside and outside, so the maximum cuts the second circle
            // out of the first. That circle sits 20 to the right and 12 higher, leaving a crescent
            // open to the upper right.
            return std::max(Sdf::Circle(x, y, mx, my, mr),
                            -Sdf::Circle(x, y, mx + 20 * s, my - 12 * s, mr * 0.85f));
        },
        Hex(0xFFF4C8));
    Ground(
        im, [=](float x) { return 820 * s + 26 * s * std::sin(x * 0.009f / s + 0.6f); },
        [=](float, float) { return Hex(0x252D62); });
    Ground(
        im, [=](float x) { return 880 * s + 20 * s * std::sin(x * 0.012f / s + 2.2f); },
        [=](float, float) { return Hex(0x1E2553); });
}

void Dunes(Image& im, float s) {
    const float horizon = 540 * s;
    VerticalSky(
        im,
        {{0, Hex(0xF4AFA4)}, {0.3f, Hex(0xFFCDA8)}, {0.56f, Hex(0xFFEBC4)}, {1, Hex(0xFFEBC4)}});
    RadialGlow(im, 270 * s, horizon - 10 * s, 320 * s, Hex(0xFFF3D6, 0.7f));
    SoftDisc(im, 270 * s, horizon - 10 * s, 70 * s, 2 * s, Hex(0xFFF4D8, 0.95f));
    const float base[4] = {560, 650, 760, 880};
    const uint32_t col[4] = {0xF3C995, 0xEBB47C, 0xE0A168, 0xD38F58};
    Rng rng(707);
    for (int l = 0; l < 4; ++l) {
        float p = rng.Range(0, 6.28f), f = 0.009f / s * (1 - l * 0.15f), a = (22 + l * 10) * s,
              b = base[l] * s;
        Color c = Hex(col[l]);
        // The absolute sine gives broad rounded crests that meet in sharp troughs. In the first
        // row at s = 1, b = 560 and a = 22, so the top moves between 551.2 and 573.2.
        auto top = [=](float x) { return b - a * std::abs(std::sin(x * f + p)) + a * 0.6f; };
        Ground(im, top, [=](float x, float y) {
            // Has the sign of the slope of that absolute sine: above zero where the sand climbs to
            // the right. Those left-facing flanks get the lighter colour.
            float slope = std::cos(x * f + p) * (std::sin(x * f + p) >= 0 ? 1.f : -1.f);
            Color lit = Mix(c, Lighten(c, 0.16f), Clamp01(0.5f + 0.5f * slope));
            return Mix(lit, c, Clamp01((y - top(x)) / (80 * s)));
        });
    }
}

void Geometric(Image& im, float s) {
    const float L = 96 * s, hgt = L * 0.8660254f;
    const uint32_t pal[6] = {0xD8F1E4, 0xFDE2E4, 0xFFF1C9, 0xDDEBFA, 0xEDE3F7, 0xFBE7D6};
    auto cell = [&](float x, float y) {
        int row = int(std::floor(y / hgt));
        float fy = y / hgt - row;
        // Odd rows are shifted by half a side so that their corners meet those of the rows above
        // and below.
        float u = x / L + (row % 2 ? 0.5f : 0.f);
        int col = int(std::floor(u));
        // Index 2 of one column is index 0 of the next, so both halves of a downward triangle
        // share a number: with fy = 0.2, fu = 0.9 in column 3 gives 8, and so does fu = 0.1 in
        // column 4.
        float fu = u - col;
        // Each row strip splits into up and down triangles along the diagonals.
        int tri = 2 * col + ((fu < 0.5f) ? (fy < 1 - 2 * fu ? 0 : 1) : (fy < 2 * fu - 1 ? 2 : 1));
        uint64_t h = uint64_t(row * 7919 + tri * 104729 + 13);
        // Seeding from the triangle's number gives all samples inside it the same colour without
        // storing a table.
        Rng r(h);
        Color c = Hex(pal[r.Int(0, 5)]);
        return Mix(c, Hex(0xFFFFFF), r.Range(0.f, 0.35f));
    };
    for (int y = 0; y < im.h; ++y)
        for (int x = 0; x < im.w; ++x) {
            Color acc{0, 0, 0, 1};
            // Four samples per pixel, at offsets 0.25 and 0.75 each way, smooth the triangle
            // edges. Alpha is preset to 1 and not summed.
            for (int k = 0; k < 4; ++k) {
                Color c = cell(x + 0.25f + 0.5f * (k & 1), y + 0.25f + 0.5f * (k >> 1));
                acc.r += c.r / 4, acc.g += c.g / 4, acc.b += c.b / 4;
            }
            float v = (y + 0.5f) / im.h;
            acc = Mix(acc, Hex(0xFFFFFF), 0.25f * (1 - v));
            im.At(x, y) = Premul(acc, 1);
        }
}

void Forest(Image& im, float s) {
    VerticalSky(im, {{0, Hex(0xE6F4EC)}, {0.55f, Hex(0xD2EADB)}, {1, Hex(0xC2E1CD)}});
    RadialGlow(im, 170 * s, 260 * s, 280 * s, Hex(0xFFFBE6, 0.8f));
    const float base[4] = {520, 620, 740, 880};
    const uint32_t col[4] = {0xB8DAC6, 0x95C6AA, 0x72B08F, 0x57997A};
    Rng rng(909);
    for (int l = 0; l < 4; ++l) {
        float b = base[l] * s;
        Color c = Hex(col[l]);
        float x = rng.Range(-30, 0) * s;
        while (x < im.w + 40 * s) {
            float h = rng.Range(110, 190) * s * (1 + l * 0.25f), w = h * rng.Range(0.36f, 0.44f);
            float by = b + rng.Range(-6, 14) * s;
            std::vector<std::vector<float>> tiers;
            for (int t = 0; t < 3; ++t) {
                // Three triangles, wider towards the bottom. With h = 100 they span by - 100 to by
                // - 42, by - 76 to by - 17 and by - 52 to by + 8, so each overlaps the next.
                float top = by - h + t * h * 0.24f,
                      bot = by - h * (0.42f - t * 0.2f) + t * h * 0.05f;
                float hw = w * (0.55f + 0.22f * t) * 0.5f;
                tiers.push_back({x, top, x + hw, bot, x - hw, bot});
            }
            Fill(
                im, x - w, by - h - 2, x + w, by + 2,
                [&](float px, float py) {
                    float d = Sdf::RoundBox(px, py, x, by - h * 0.08f, w * 0.06f, h * 0.1f, 0);
                    for (const auto& t : tiers) d = std::min(d, Sdf::Polygon(px, py, t) - 0.8f * s);
                    return d;
                },
                c);
            x += w * rng.Range(0.55f, 0.95f);
        }
        // The ground stays above every tree foot so no sliver of mist shows between them.
        Ground(
            im, [=](float xx) { return b - 14 * s + 5 * s * std::sin(xx * 0.02f / s + l); },
            [=](float, float) { return c; });
        // Mist between the rows of trees; the nearer rows stay clearer.
        for (int y = int(b - 120 * s); y < im.h; ++y) {
            if (y < 0) continue;
            float a = 0.22f * Smooth(b - 120 * s, b + 30 * s, float(y));
            for (int xx = 0; xx < im.w; ++xx) Blend(im.At(xx, y), Premul(Hex(0xF2FAF5), a));
        }
    }
}

void Blossoms(Image& im, float s) {
    VerticalSky(im, {{0, Hex(0xFFEEF3)}, {0.6f, Hex(0xFCE4EE)}, {1, Hex(0xF6EEFA)}});
    RadialGlow(im, 300 * s, 520 * s, 420 * s, Hex(0xFFFFFF, 0.45f));
    Rng rng(1010);
    const Color bark = Hex(0x8E6068, 0.92f);
    std::vector<std::array<float, 3>> tips;
    // std::function lets the lambda call itself by name. Each call draws one bent limb and starts
    // two thinner ones until depth is 0: depth 3 makes 1 + 2 + 4 + 8 = 15 limbs, and each limb
    // adds two entries to tips.
    std::function<void(float, float, float, float, float, int)> branch =
        [&](float x, float y, float ang, float len, float thick, int depth) {
            float ex = x + std::cos(ang) * len, ey = y + std::sin(ang) * len;
            float mx = (x + ex) / 2 + rng.Range(-12, 12) * s,
                  my = (y + ey) / 2 + rng.Range(-12, 12) * s;
            // Two segments meet at a shifted midpoint. The first uses the mean of thick and t2,
            // the second t2: 12 gives 10.32, then 8.64. Padding the box by thick therefore covers
            // both.
            float t2 = thick * 0.72f;
            Fill(
                im, std::min({x, mx, ex}) - thick, std::min({y, my, ey}) - thick,
                std::max({x, mx, ex}) + thick, std::max({y, my, ey}) + thick,
                [=](float px, float py) {
                    float a = Sdf::Segment(px, py, x, y, mx, my, (thick + t2) / 2);
                    float b = Sdf::Segment(px, py, mx, my, ex, ey, t2);
                    return std::min(a, b);
                },
                bark);
            tips.push_back({mx, my, thick});
            tips.push_back({ex, ey, t2});
            if (depth == 0) return;
            branch(ex, ey, ang + rng.Range(-0.75f, -0.35f), len * 0.8f, t2, depth - 1);
            branch(ex, ey, ang + rng.Range(0.1f, 0.4f), len * 0.7f, t2 * 0.9f, depth - 1);
        };
    branch(-10 * s, 60 * s, 0.35f, 135 * s, 12 * s, 3);
    branch(560 * s, 200 * s, 2.85f, 125 * s, 11 * s, 3);
    branch(-10 * s, 700 * s, -0.25f, 95 * s, 9 * s, 2);
    const uint32_t pink[3] = {0xFFB7CB, 0xFFC9D8, 0xFFDCE6};
    // Flowers wait until all limbs are drawn, so that no later branch crosses over a blossom.
    for (const auto& t : tips) {
        int n = rng.Int(4, 7);
        for (int k = 0; k < n; ++k) {
            float r = rng.Range(9, 15) * s;
            Flower(im, t[0] + rng.Range(-26, 26) * s, t[1] + rng.Range(-22, 22) * s, r,
                   Hex(pink[rng.Int(0, 2)], 0.95f), Hex(0xF27A9C));
        }
    }
    for (int i = 0; i < 70; ++i)
        Petal(im, rng.Range(0, float(im.w)), rng.Range(0, float(im.h)), rng.Range(5, 9) * s,
              rng.Range(0, 6.28f), Hex(pink[rng.Int(0, 2)], rng.Range(0.55f, 0.85f)));
}

}  // namespace

Image DrawWallpaper(int n, int w, int h) {
    Image im(w, h);
    // Layouts are written for a width of 540 and scaled by s. Sky stops follow the height instead,
    // so a shape other than 540 by 960 shifts the two against each other.
    float s = w / 540.f;
    switch (n) {
        case 1:
            Bokeh(im, s);
            break;
        case 2:
            Hills(im, s);
            break;
        case 3:
            Sea(im, s);
            break;
        case 4:
            Meadow(im, s);
            break;
        case 5:
            Mountains(im, s);
            break;
        case 6:
            Night(im, s);
            break;
        case 7:
            Dunes(im, s);
            break;
        case 8:
            Geometric(im, s);
            break;
        case 9:
            Forest(im, s);
            break;
        // Takes 10 and also any other number outside 1 to 9.
        default:
            Blossoms(im, s);
            break;
    }
    return im;
}

}  // namespace Art
