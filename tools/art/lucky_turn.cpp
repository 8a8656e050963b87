// The lucky wheel's pictures, on a page of the icon atlas of their own (only its dialog draws
// them): the turning disc of six sectors, the fixed rim with its hub, the pointer, and a lamp.
#include "art.h"

namespace Art {

namespace {

constexpr float kPi = 3.14159265f;

Sprite OnPage(std::string name, Image img) {
    Sprite s;
    s.name = std::move(name);
    s.img = std::move(img);
    s.page = "LuckyTurn";
    return s;
}

// Six sectors, sector 0 centred straight up and the others following clockwise, so turning the
// disc by 60 x i degrees (counter-clockwise) brings sector i under the pointer.
Image Disc(int size) {
    const Color seg[6] = {Pal::Coral, Pal::Yellow, Pal::Mint, Pal::Blue, Pal::Pink, Hex(0xFFE7B0)};
    const float c = size / 2.f, R = size / 2.f - 2;
    Image im(size, size);
    Fill(
        im, 0, 0, float(size), float(size),
        [=](float x, float y) { return Sdf::Circle(x, y, c, c, R); },
        [=](float x, float y) {
            float deg = std::atan2(x - c, c - y) * 180.f / kPi;  // clockwise from up
            if (deg < 0) deg += 360.f;
            int k = int((deg + 30.f) / 60.f) % 6;
            // Lighter towards the rim, as if lit from the centre.
            float t = Clamp01(std::hypot(x - c, y - c) / R);
            return Mix(Lighten(seg[k], 0.25f), seg[k], t);
        });
    for (int k = 0; k < 6; ++k) {
        float a = (30.f + 60.f * k) * kPi / 180.f;
        float ex = c + std::sin(a) * R, ey = c - std::cos(a) * R;
        Fill(
            im, 0, 0, float(size), float(size),
            [=](float x, float y) { return Sdf::Segment(x, y, c, c, ex, ey, 3.f); }, Pal::White);
    }
    return im;
}

// The ring round the disc (transparent inside) with the hub on top of the disc's centre.
Image Rim(int size, float inner) {
    const float c = size / 2.f, R = size / 2.f - 4;
    Image im(size, size);
    auto ring = [=](float r0, float r1) {
        return [=](float x, float y) {
            float d = std::hypot(x - c, y - c);
            return std::max(d - r1, r0 - d);
        };
    };
    Fill(im, 0, 0, float(size), float(size), ring(inner - 6, R), Pal::Outline);
    Fill(im, 0, 0, float(size), float(size), ring(inner, R - 6),
         VGrad(Pal::Gold, c - R, Pal::GoldDark, c + R));
    Fill(im, 0, 0, float(size), float(size), ring(inner, inner + 8), Pal::GoldDark);
    // The hub.
    Fill(
        im, 0, 0, float(size), float(size),
        [=](float x, float y) { return Sdf::Circle(x, y, c, c, 58); }, Pal::Outline);
    Fill(
        im, 0, 0, float(size), float(size),
        [=](float x, float y) { return Sdf::Circle(x, y, c, c, 52); },
        VGrad(Hex(0xFFE27A), c - 52, Pal::GoldDark, c + 52));
    Fill(
        im, 0, 0, float(size), float(size),
        [=](float x, float y) { return Sdf::Circle(x, y, c, c, 30); }, Pal::Gold);
    return WithShadow(im, 6, 0, 6, Color{0.2f, 0.12f, 0.05f, 0.35f});
}

// A coral arrow pointing down at the sector under it.
Image Pointer() {
    const int w = 120, h = 150;
    Image im(w, h);
    std::vector<float> tri{12, 26, 108, 26, 60, 142};
    auto shape = [&](float x, float y) {
        return std::min(Sdf::Polygon(x, y, tri), Sdf::Circle(x, y, 60, 40, 34));
    };
    Fill(
        im, 0, 0, float(w), float(h), [&](float x, float y) { return shape(x, y) - 6.f; },
        Pal::Outline);
    Fill(im, 0, 0, float(w), float(h), shape,
         VGrad(Lighten(Pal::Coral, 0.3f), 10, Pal::Coral, 130));
    Fill(
        im, 0, 0, float(w), float(h),
        [=](float x, float y) { return Sdf::Circle(x, y, 60, 40, 12); }, Pal::White);
    return WithShadow(im, 3, 0, 4, Color{0.2f, 0.12f, 0.05f, 0.35f});
}

// A lamp bulb; lit, a warm glow round a pale centre.
Image Lamp(int size, bool lit) {
    const float c = size / 2.f;
    Image im(size, size);
    if (lit) {
        Fill(
            im, 0, 0, float(size), float(size),
            [=](float x, float y) { return Sdf::Circle(x, y, c, c, c - 1); },
            [=](float x, float y) {
                float t = Clamp01(std::hypot(x - c, y - c) / c);
                return Color{1.f, 0.95f, 0.7f, (1.f - t) * (1.f - t)};
            });
        Fill(
            im, 0, 0, float(size), float(size),
            [=](float x, float y) { return Sdf::Circle(x, y, c, c, c * 0.36f); }, Hex(0xFFFBE6));
    } else {
        Fill(
            im, 0, 0, float(size), float(size),
            [=](float x, float y) { return Sdf::Circle(x, y, c, c, c * 0.36f); }, Pal::WoodDark);
        Fill(
            im, 0, 0, float(size), float(size),
            [=](float x, float y) { return Sdf::Circle(x, y, c, c, c * 0.28f); }, Pal::Wood);
    }
    return im;
}

}  // namespace

std::vector<std::string> LuckyTurnSpriteNames() {
    return {"Wheel_Disc", "Wheel_Rim", "Wheel_Pointer", "Wheel_Lamp", "Wheel_Lamp_Lit"};
}

std::vector<Sprite> BuildLuckyTurnSprites() {
    std::vector<Sprite> out;
    out.push_back(OnPage("Wheel_Disc", Disc(680)));
    out.push_back(OnPage("Wheel_Rim", Rim(800, 336)));
    out.push_back(OnPage("Wheel_Pointer", Pointer()));
    out.push_back(OnPage("Wheel_Lamp", Lamp(64, false)));
    out.push_back(OnPage("Wheel_Lamp_Lit", Lamp(64, true)));
    return out;
}

}  // namespace Art
