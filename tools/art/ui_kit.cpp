// The UI kit: tile body, tray, bars, panels, buttons and small widgets.
#include <functional>

#include "art.h"

namespace Art {

namespace {

using SdfFn = std::function<float(float, float)>;

// Border is left, top, right, bottom in pixels of the image; pivot is a fraction of its width and
// height. The defaults mean no 9-slicing and a pivot in the middle.
Sprite Make(const char* name, Image img, std::array<int, 4> border = {0, 0, 0, 0},
            std::array<float, 2> pivot = {0.5f, 0.5f}) {
    Sprite s;
    s.name = name;
    s.img = std::move(img);
    s.border = border;
    s.pivot = pivot;
    return s;
}

// The flat-colour case. For a Color argument the compiler prefers this plain function to the
// template below, which takes the gradients and per-pixel functions.
void FillAll(Image& img, const SdfFn& sdf, Color c) {
    Fill(img, 0, 0, img.w, img.h, sdf, c);
}
template <class Paint>
void FillAll(Image& img, const SdfFn& sdf, Paint paint) {
    Fill(img, 0, 0, img.w, img.h, sdf, paint);
}

// Takes the box by its edges and converts to centre and half size: RBox(8, 6, 248, 162, 40) has
// centre (128, 84) and half sizes 120 and 78. The result captures copies, so it can outlive the
// call.
SdfFn RBox(float x0, float y0, float x1, float y1, float r) {
    return [=](float x, float y) {
        return Sdf::RoundBox(x, y, (x0 + x1) / 2, (y0 + y1) / 2, (x1 - x0) / 2, (y1 - y0) / 2, r);
    };
}
// Distances are negative inside a shape, so subtracting moves the outline outwards: a point 2
// outside, grown by 3, reads -1 and is inside. A negative amount shrinks the shape, which is how
// the insets below are made.
SdfFn Grow(SdfFn f, float by) {
    return [f, by](float x, float y) { return f(x, y) - by; };
}
// The smaller distance wins, so a point is inside when it is inside either shape.
SdfFn Union(SdfFn a, SdfFn b) {
    return [a, b](float x, float y) { return std::min(a(x, y), b(x, y)); };
}

// A soft white gloss band across the top of a face, flat in its middle columns.
void Gloss(Image& img, float x0, float y0, float x1, float y1, float r, float alpha) {
    // Fades downwards to a quarter of the given alpha: 0.45 at the top ends at about 0.11.
    Color top{1, 1, 1, alpha}, bottom{1, 1, 1, alpha * 0.25f};
    FillAll(img, RBox(x0, y0, x1, y1, r), VGrad(top, y0, bottom, y1));
}

// Draws the tile, or with shadowOnly just its shadow on the same canvas, so the two sprites line
// up with one pivot. The 160 x 160 face at (14, 12), centred on (94, 92), is repeated as numbers
// in BuildCommonSprites, DrawAppIcon and the contact sheet; change them together.
Image TileBody(bool shadowOnly) {
    const int W = 188, H = 206;
    const float x0 = 14, y0 = 12, x1 = 174, y1 = 172, r = 30, lip = 12;
    SdfFn face = RBox(x0, y0, x1, y1, r);
    SdfFn lipShape = RBox(x0, y0 + lip, x1, y1 + lip, r);
    Image body(W, H);
    // Painted from back to front: the lip is the face's shape moved down by 12, and the face then
    // covers it except for the strip below. Its gradient starts near the face's lower edge because
    // what lies higher is hidden.
    FillAll(body, lipShape, VGrad(Pal::MintLip, y1 - 20, Darken(Pal::MintLip, 0.12f), y1 + lip));
    FillAll(body, Grow(face, 1.5f), Darken(Pal::MintLip, 0.18f));
    FillAll(body, face, VGrad(Pal::White, y0, Hex(0xF2F0E8), y1));
    // A faint rim so the face reads on pale wallpapers.
    FillAll(
        body, [&](float x, float y) { return std::abs(face(x, y) + 2.5f) - 1.0f; },
        Color{0.85f, 0.82f, 0.76f, 0.35f});
    // The shadow is the finished body recoloured with its alpha kept as coverage, so lip and
    // outline count towards the silhouette. It must be copied before blurring, and is laid 5 lower
    // and under the body.
    Image shadow = body;
    for (Px& p : shadow.px) p = Premul({0.16f, 0.10f, 0.05f, 0.32f}, p.a);
    Blur(shadow, 5.f);
    Image out(W, H);
    Over(out, shadow, 0, 5);
    if (shadowOnly) return out;
    Over(out, body, 0, 0);
    return out;
}

Image Button(Color base, Color dark) {
    const int W = 240, H = 140;
    const float x0 = 10, y0 = 8, x1 = 230, y1 = 108, lip = 12, r = 36;
    SdfFn face = RBox(x0, y0, x1, y1, r);
    SdfFn lipShape = RBox(x0, y0 + lip, x1, y1 + lip, r);
    Image b(W, H);
    FillAll(b, Grow(Union(face, lipShape), 3.f), Darken(dark, 0.25f));
    FillAll(b, lipShape, dark);
    FillAll(b, face, VGrad(Lighten(base, 0.28f), y0, base, y1));
    Gloss(b, x0 + 14, y0 + 6, x1 - 14, y0 + 42, 18, 0.45f);
    return WithShadow(b, 4.f, 0, 4, {0.2f, 0.12f, 0.05f, 0.3f});
}

// The image comes out larger than size, and not square, to hold lip, outline and shadow. For size
// 180 the radius is 84, the face's centre (94, 89), the lip 10.8 and the image 188 x 195.
Image RoundButton(Color base, Color dark, int size) {
    float R = size * 0.5f - 6;
    float cx = size * 0.5f + 4, cy = R + 5;
    int W = size + 8, H = int(cy + R + 12 + 10);
    float lip = size * 0.06f;
    SdfFn face = [=](float x, float y) { return Sdf::Circle(x, y, cx, cy, R); };
    SdfFn lipShape = [=](float x, float y) { return Sdf::Circle(x, y, cx, cy + lip, R); };
    Image b(W, H);
    FillAll(b, Grow(Union(face, lipShape), 3.f), Darken(dark, 0.25f));
    FillAll(b, lipShape, dark);
    FillAll(b, face, VGrad(Lighten(base, 0.3f), cy - R, base, cy + R));
    FillAll(
        b,
        [=](float x, float y) {
            return Sdf::Ellipse(x, y, cx, cy - R * 0.52f, R * 0.68f, R * 0.36f);
        },
        VGrad({1, 1, 1, 0.5f}, cy - R * 0.9f, {1, 1, 1, 0.08f}, cy - R * 0.15f));
    return WithShadow(b, 4.f, 0, 4, {0.2f, 0.12f, 0.05f, 0.3f});
}

// Two discs of radius 24 and 20.5 leave a white ring 3.5 wide. Their centre sits one pixel above
// the image's middle, which leaves more room for the shadow below.
Image Badge(Color base, bool plus) {
    const int S = 56;
    const float c = S / 2.f;
    Image b(S, S);
    FillAll(
        b, [=](float x, float y) { return Sdf::Circle(x, y, c, c - 1, 24); }, Pal::White);
    FillAll(
        b, [=](float x, float y) { return Sdf::Circle(x, y, c, c - 1, 20.5f); },
        VGrad(Lighten(base, 0.2f), c - 20, Darken(base, 0.08f), c + 20));
    if (plus) {
        // Two round-ended strokes, each 20 long, crossing at (c, c - 1), the centre of the discs.
        auto bar = [=](float x, float y) {
            return std::min(Sdf::Segment(x, y, c - 10, c - 1, c + 10, c - 1, 3.6f),
                            Sdf::Segment(x, y, c, c - 11, c, c + 9, 3.6f));
        };
        FillAll(b, bar, Pal::White);
    }
    return WithShadow(b, 2.f, 0, 2, {0, 0, 0, 0.25f});
}

Image Toggle(bool on) {
    const int W = 128, H = 72;
    Image t(W, H);
    SdfFn track = RBox(4, 6, 124, 66, 30);
    Color base = on ? Pal::Mint : Pal::Grey;
    FillAll(t, Grow(track, 2.f), Darken(base, 0.3f));
    FillAll(t, track, VGrad(Darken(base, 0.12f), 6, Lighten(base, 0.1f), 66));
    // The knob's centre matches the centre of the track's round end: 4 + 30 = 34 when off, 124 -
    // 30 = 94 when on. With radius 24 it keeps 6 units of track round it.
    float kx = on ? 94.f : 34.f;
    // Drawn on a layer of its own so that WithShadow shades the knob alone and not the track.
    Image knob(W, H);
    FillAll(
        knob, [=](float x, float y) { return Sdf::Circle(x, y, kx, 36, 24); },
        VGrad(Pal::White, 12, Hex(0xEDE8DE), 60));
    Over(t, WithShadow(knob, 2.5f, 0, 2, {0, 0, 0, 0.3f}), 0, 0);
    return t;
}

Image Spinner() {
    const int S = 128;
    const float c = S / 2.f, R = 48, half = 7;
    // From 0 to three quarters of a turn, in radians. With y pointing down, the arc starts at the
    // right and runs clockwise through bottom and left to its head at the top.
    const float a0 = 0, a1 = 4.712389f;
    Image s(S, S);
    FillAll(
        s, [=](float x, float y) { return Sdf::Arc(x, y, c, c, R, a0, a1, half); },
        [=](float x, float y) {
            // Angles past the head (its round cap) count as the head, those before the tail
            // (the tail's cap) as the tail: the tail fades out into its cap instead of ending
            // in a full-colour one.
            float a = std::atan2(y - c, x - c);
            if (a < 0) a += 6.2831853f;
            // The open gap runs from 4.71 to 6.28 and is split at its middle, about 5.50. An angle
            // of 5 stays above a1 and clamps to 1, the head; 6.1 becomes about -0.18 and clamps to
            // 0, the tail.
            if (a > (a1 + 6.2831853f) / 2) a -= 6.2831853f;
            float t = Clamp01(a / a1);
            // Squaring keeps the tail faint for longer: halfway along the arc t is 0.25 and the
            // alpha about 0.29, against 0.05 at the tail and 1 at the head.
            t = t * t;
            Color col = Pal::Mint;
            col.a = 0.05f + 0.95f * t;
            return col;
        });
    return s;
}

}  // namespace

Image DrawAppIcon(const Fonts& fonts, int size) {
    // Drawn at 512 and scaled: three tiles of one kind, the move that clears them, on the
    // board's mint. A maskable icon is cut to a circle of 80 % of its width at most, so the
    // tiles stay inside that.
    const int S = 512;
    Image icon(S, S);
    // The box reaches 40 beyond the canvas on each side, so its soft edge falls outside and the
    // background covers the icon right into the corners.
    FillAll(icon, RBox(-40, -40, S + 40, S + 40, 0),
            VGrad(Lighten(Pal::Mint, 0.18f), 0, Pal::MintDark, float(S)));
    FillAll(
        icon,
        [&](float x, float y) {
            return Sdf::Ellipse(x, y, S * 0.5f, S * 0.2f, S * 0.6f, S * 0.32f);
        },
        Color{1, 1, 1, 0.12f});
    const Image body = TileBody(false);
    // Height follows from the body's proportions: 206 x 132 / 188 gives 145.
    const int tw = 132, th = int(std::lround(body.h * float(tw) / float(body.w)));
    const Image tile = Resize(body, tw, th);
    const uint32_t apple = TileEmojiList().front().codepoint;
    // The face scaled with the tile: 160 x 132 / 188 gives 112, and the emoji is asked for at 89,
    // a little less than the face.
    const int face = int(std::lround(160 * float(tw) / float(body.w)));
    const Image picture = fonts.EmojiFit(apple, face, int(face * 0.8f));
    // The face's centre within the body, scaled with it.
    const int fx = int(std::lround(94 * float(tw) / float(body.w))) - picture.w / 2;
    const int fy = int(std::lround(92 * float(tw) / float(body.w))) - picture.h / 2;
    // Added to y, so a larger number is lower: the outer tiles stand 24 below the middle one. The
    // tiles step by 126, less than the image's 132, but their transparent margins overlap and the
    // 112-wide faces stay about 14 apart.
    const int lift[3] = {14, -10, 14};
    for (int k = 0; k < 3; ++k) {
        int x = S / 2 - tw / 2 + (k - 1) * (tw - 6), y = S / 2 - th / 2 + lift[k] + 6;
        Over(icon, tile, x, y);
        Over(icon, picture, x + fx, y + fy);
    }
    // The full size is returned without resampling; other sizes are scaled from the same 512
    // drawing, so proportions don't vary with size.
    return size == S ? icon : Resize(icon, size, size);
}

Image DrawStar(int size, Color fill, Color edge) {
    const float c = size / 2.f;
    // The star's points are pulled in by the rounding and the outline is pushed out again by it,
    // which rounds the tips without making the star larger. At size 72 the reach is 31.7: a point
    // radius of 28.4 plus 3.2.
    const float ro = size * 0.44f, ri = ro * 0.5f, round = size * 0.045f;
    auto pts = Sdf::StarPoints(c, c + size * 0.03f, ro - round, ri - round * 0.5f, 5);
    SdfFn star = [pts, round](float x, float y) { return Sdf::Polygon(x, y, pts) - round; };
    Image s(size, size);
    FillAll(s, star, edge);
    // Shrunk by 5.5 % of the size, so the edge colour painted before stays visible as a border,
    // about 4 wide at size 72.
    FillAll(s, Grow(star, -size * 0.055f),
            VGrad(Lighten(fill, 0.35f), c - ro, fill, c + ro * 0.6f));
    return WithShadow(s, size * 0.03f, 0, size * 0.03f, {0.2f, 0.12f, 0.05f, 0.3f});
}

// Gives other files the button drawn here, which is local to this one. Note that size comes first
// here and last in RoundButton, and that the image is 8 wider than size.
Image DrawRoundButtonBase(int size, Color base, Color dark) {
    return RoundButton(base, dark, size);
}

// R is the coin's radius, not the image's size: the canvas has 4 units of margin on each side, so
// R = 40 gives 88 x 88.
Image DrawCoinFace(float R) {
    int S = int(std::ceil(2 * R + 8));
    float c = S / 2.f;
    Image im(S, S);
    auto circ = [=](float r) {
        return [=](float x, float y) { return Sdf::Circle(x, y, c, c, r); };
    };
    // Discs are painted from the largest to the smallest, each leaving a ring of the one before.
    // The ring between 0.74 R and 0.68 R starts dark at the top while the bands on either side
    // start light, which makes it read as a groove.
    FillAll(im, circ(R), Hex(0x9A6414));
    FillAll(im, circ(R - R * 0.07f), VGrad(Pal::Gold, c - R, Pal::GoldDark, c + R));
    FillAll(im, circ(R * 0.74f), VGrad(Pal::GoldDark, c - R, Hex(0xF7C236), c + R));
    FillAll(im, circ(R * 0.68f), VGrad(Hex(0xFFE27A), c - R, Pal::Gold, c + R));
    auto pts = Sdf::StarPoints(c, c + R * 0.03f, R * 0.42f, R * 0.2f, 5);
    FillAll(
        im, [pts](float x, float y) { return Sdf::Polygon(x, y, pts); }, Hex(0xF0B020));
    // Shine on the upper left.
    FillAll(
        im,
        [=](float x, float y) { return Sdf::Arc(x, y, c, c, R * 0.86f, 3.4f, 4.5f, R * 0.05f); },
        Color{1, 1, 1, 0.7f});
    return im;
}

// Returns a copy that keeps border, pivot and page and adds #grey to the name. Check runs this
// again on the pixels read back from the atlas and compares, so the arithmetic here decides
// whether a written atlas passes.
Sprite GreyVersion(const Sprite& s) {
    Sprite g = s;
    g.name = s.name + "#grey";
    for (Px& p : g.img.px) {
        // Quantised as SavePng writes the atlas (straight alpha, rounded), then back.
        const float a = Clamp01(p.a);
        const int qa = int(std::lround(a * 255.f));
        // An alpha that rounds to 0 would be stored as fully transparent, so the pixel is cleared.
        // It also keeps the division below away from zero.
        if (qa == 0) {
            p = {};
            continue;
        }
        const float inv = 1.f / a;
        auto q = [inv](float v) {
            return std::clamp(int(std::floor(v * inv * 255.f + 0.5f)), 0, 255);
        };
        // Integer luma: the weights 77, 150 and 29 add up to 256, so the shift by 8 divides by
        // their sum. White stays 255 and pure red becomes 76.
        const int l = (q(p.r) * 77 + q(p.g) * 150 + q(p.b) * 29) >> 8;
        const float fa = float(qa) / 255.f, fl = float(l) / 255.f;
        // Premultiplied again with the rounded alpha, since that is the one the file will hold.
        p = {fl * fa, fl * fa, fl * fa, fa};
    }
    return g;
}

// Must name exactly what BuildCommonSprites returns: Check reports a name missing from the atlas
// and a sprite missing from this list. The order doesn't matter to it.
std::vector<std::string> CommonSpriteNames() {
    std::vector<std::string> n = {
        "Tile_Body",   "Tile_Shadow", "Tray_Bg",  "Tray_Cell",   "Tray_CellGift", "Bar_Bg",
        "Bar_Fill",    "Bar_Star",    "Panel",    "Panel_Title", "Btn_Green",     "Btn_Yellow",
        "Btn_Blue",    "Btn_Red",     "Btn_Grey", "Btn_Round",   "Badge",         "Badge_Plus",
        "White",       "Circle",      "Glow",     "Toggle_On",   "Toggle_Off",    "Slider_Bg",
        "Slider_Fill", "Slider_Knob", "Input_Bg", "Tip_Bg",      "Spinner",       "Btn_Round#grey"};
    for (const std::string& t : TileIconNames()) n.push_back(t);
    return n;
}

// The sprites that Check requires to share an image with Tile_Body. A sprite added to the drawing
// of a tile belongs here as well as in CommonSpriteNames.
std::vector<std::string> TilePageNames() {
    std::vector<std::string> n = {"Tile_Body", "Tile_Shadow"};
    for (const std::string& t : TileIconNames()) n.push_back(t);
    return n;
}

std::vector<Sprite> BuildCommonSprites(const Fonts& fonts) {
    std::vector<Sprite> out;
    // The white face is 160 x 160 at (14, 12); the pivot is its centre.
    std::array<float, 2> facePivot{94.f / 188.f, 92.f / 206.f};
    // Body and shadow take the same pivot, so placing both at one point puts the shadow where the
    // body expects it. The pivot is higher than the middle, 92 / 206 = 0.447, because lip and
    // shadow take up room below.
    out.push_back(Make("Tile_Body", TileBody(false), {0, 0, 0, 0}, facePivot));
    out.push_back(Make("Tile_Shadow", TileBody(true), {0, 0, 0, 0}, facePivot));

    {  // Tray: warm wood, a little see-through.
        Image t(256, 176);
        SdfFn body = RBox(8, 6, 248, 162, 40);
        Color wood = Pal::Wood;
        wood.a = 0.92f;
        Color dark = Pal::WoodDark;
        dark.a = 0.95f;
        FillAll(t, body, dark);
        FillAll(t, Grow(body, -5), VGrad(Lighten(wood, 0.08f), 6, Darken(wood, 0.1f), 162));
        // The highlight along the top edge stays inside the rounded rim, corners included.
        SdfFn inner = Grow(body, -7);
        // The larger of two distances is their overlap: a pixel is painted when it is inside both
        // the stripe and the wood inset by 7. At the corner point (26, 15) the tray's distance is
        // about -2, so the inset one is 5 and the stripe stops short of the rim.
        SdfFn stripe = RBox(8, 13, 248, 17, 2);
        FillAll(
            t, [=](float x, float y) { return std::max(stripe(x, y), inner(x, y)); },
            Color{1, 0.93f, 0.8f, 0.35f});
        // The borders must clear the rounded corners: the left one ends at 8 + 40 = 48, within 52,
        // and the top one at 6 + 40 = 46, within 50. The bottom border is larger to take in the
        // shadow.
        out.push_back(
            Make("Tray_Bg", WithShadow(t, 4, 0, 4, {0.1f, 0.05f, 0, 0.3f}), {52, 50, 52, 58}));
    }
    {  // Cell: sunk into the tray, lit on its lower rim.
        Image c(120, 120);
        SdfFn cell = RBox(4, 4, 116, 114, 22);
        // The light box sits 2 lower than the well painted over it, so its own colour shows as a
        // thin lit edge below.
        FillAll(c, RBox(4, 6, 116, 116, 22), Color{1, 0.9f, 0.75f, 0.35f});
        FillAll(c, cell, Color{0.30f, 0.18f, 0.09f, 0.55f});
        FillAll(c, cell, VGrad({0, 0, 0, 0.3f}, 4, {0, 0, 0, 0}, 20));
        out.push_back(Make("Tray_Cell", std::move(c), {28, 28, 28, 28}));
    }
    {  // The extra cell of the day: the same well, lined in gold.
        Image c(120, 120);
        SdfFn cell = RBox(4, 4, 116, 114, 22);
        FillAll(c, RBox(4, 6, 116, 116, 22), Color{1, 0.9f, 0.6f, 0.45f});
        FillAll(c, cell, Pal::GoldDark);
        // Inset by 5, so the gold stays bare as a lining 5 wide. The fine line added below runs
        // from 1.5 to 3.5 inside the edge, along the middle of that lining.
        FillAll(c, Grow(cell, -5), Color{0.36f, 0.22f, 0.08f, 0.75f});
        FillAll(c, Grow(cell, -5), VGrad({0, 0, 0, 0.3f}, 9, {0, 0, 0, 0}, 24));
        FillAll(
            c, [&](float x, float y) { return std::abs(cell(x, y) + 2.5f) - 1.0f; },
            Color{1, 0.95f, 0.7f, 0.6f});
        out.push_back(Make("Tray_CellGift", std::move(c), {28, 28, 28, 28}));
    }
    {
        Image b(200, 56);
        SdfFn track = RBox(0, 0, 200, 56, 24);
        FillAll(b, track, Color{0.36f, 0.22f, 0.12f, 0.85f});
        FillAll(b, Grow(track, -4),
                VGrad({0.18f, 0.1f, 0.05f, 0.9f}, 4, {0.28f, 0.17f, 0.09f, 0.9f}, 52));
        out.push_back(Make("Bar_Bg", std::move(b), {26, 24, 26, 24}));
    }
    {
        Image f(200, 44);
        SdfFn bar = RBox(0, 0, 200, 44, 18);
        Color g = Hex(0x5AD66A), y = Hex(0xFFD93C);
        FillAll(f, bar, [=](float x, float yy) {
            // Green turns to yellow along the bar, an even mix at x = 100, and the second step
            // darkens the lower half. The change lies mostly in the stretched middle, so it
            // spreads with the bar's length.
            Color c = Mix(g, y, Smooth(10, 190, x));
            return Mix(c, Darken(c, 0.15f), Smooth(22, 44, yy));
        });
        Gloss(f, 8, 4, 192, 18, 7, 0.5f);
        out.push_back(Make("Bar_Fill", std::move(f), {20, 18, 20, 18}));
    }
    out.push_back(Make("Bar_Star", DrawStar(72, Pal::Gold, Hex(0xB8741A))));
    {  // Dialog panel.
        // A margin of 24 round the panel leaves room for the blurred shadow. The corners end at 24
        // + 48 = 72, inside the borders of 80, and the white line runs about 11 inside the edge.
        Image p(352, 352);
        SdfFn body = RBox(24, 24, 328, 328, 48);
        FillAll(p, body, Pal::CreamEdge);
        FillAll(p, Grow(body, -6), VGrad(Hex(0xFFFBF2), 24, Pal::Cream, 328));
        FillAll(
            p, [&](float x, float y) { return std::abs(body(x, y) + 11.f) - 1.2f; },
            Color{1, 1, 1, 0.7f});
        out.push_back(
            Make("Panel", WithShadow(p, 10, 0, 8, {0.15f, 0.08f, 0.02f, 0.35f}), {80, 80, 80, 88}));
    }
    {  // Title ribbon: a band with folded tails.
        Image r(420, 140);
        Color tail = Pal::CoralDark, fold = Darken(Pal::CoralDark, 0.35f);
        // The fifth point, (22, 84), cuts the notch into the tail. The right-hand shapes are the
        // left ones mirrored, x becoming 420 - x.
        std::vector<float> lt{0, 44, 74, 44, 74, 124, 0, 124, 22, 84};
        std::vector<float> rt{420, 44, 346, 44, 346, 124, 420, 124, 398, 84};
        FillAll(
            r, [&](float x, float y) { return Sdf::Polygon(x, y, lt); }, tail);
        FillAll(
            r, [&](float x, float y) { return Sdf::Polygon(x, y, rt); }, tail);
        std::vector<float> lf{50, 100, 74, 100, 74, 124}, rf{370, 100, 346, 100, 346, 124};
        FillAll(
            r, [&](float x, float y) { return Sdf::Polygon(x, y, lf); }, fold);
        FillAll(
            r, [&](float x, float y) { return Sdf::Polygon(x, y, rf); }, fold);
        // Painted after tails and folds, so it hides their inner ends; the fold triangles stay
        // visible below it, between y 100 and 124. The side borders of 110 reach past the tails,
        // which end at 74, so these keep their shape at any width.
        SdfFn band = RBox(50, 14, 370, 100, 16);
        FillAll(r, Grow(band, 3), Darken(Pal::CoralDark, 0.2f));
        FillAll(r, band, VGrad(Lighten(Pal::Coral, 0.2f), 14, Pal::Coral, 100));
        Gloss(r, 62, 20, 358, 48, 10, 0.35f);
        out.push_back(Make("Panel_Title", WithShadow(r, 4, 0, 4, {0.15f, 0.05f, 0, 0.3f}),
                           {110, 40, 110, 50}));
    }
    // Shared by the five buttons, which have one geometry. The face's corner ends at 46 across and
    // 44 down; the bottom border of 58 takes in the lip's corner, which begins 56 above the
    // image's bottom, and the shadow.
    const std::array<int, 4> btnBorder{50, 46, 50, 58};
    out.push_back(Make("Btn_Green", Button(Pal::Mint, Pal::MintDark), btnBorder));
    out.push_back(Make("Btn_Yellow", Button(Pal::Yellow, Pal::YellowDark), btnBorder));
    out.push_back(Make("Btn_Blue", Button(Pal::Blue, Pal::BlueDark), btnBorder));
    out.push_back(Make("Btn_Red", Button(Pal::Coral, Pal::CoralDark), btnBorder));
    out.push_back(Make("Btn_Grey", Button(Pal::Grey, Pal::GreyDark), btnBorder));
    // Must stay directly before the grey copy, which is made from the last sprite in the list.
    out.push_back(Make("Btn_Round", RoundButton(Pal::Blue, Pal::BlueDark, 180)));
    // The locked prop button: drawn grey from this page, not from a grey copy of the whole page.
    out.push_back(GreyVersion(out.back()));
    out.push_back(Make("Badge", Badge(Pal::Coral, false)));
    out.push_back(Make("Badge_Plus", Badge(Pal::Mint, true)));
    {
        Image w(16, 16);
        for (Px& p : w.px) p = {1, 1, 1, 1};
        out.push_back(Make("White", std::move(w)));
    }
    {
        Image c(128, 128);
        FillAll(
            c, [](float x, float y) { return Sdf::Circle(x, y, 64, 64, 62); }, Pal::White);
        out.push_back(Make("Circle", std::move(c)));
    }
    {
        Image g(256, 256);
        for (int y = 0; y < 256; ++y)
            for (int x = 0; x < 256; ++x) {
                // Measured from pixel centres, hence the 0.5, so the glow is symmetrical. The
                // curve below eases at both ends: alpha 0.5 at half the radius, about 0.16 at
                // three quarters, and 0 from the rim to the corners.
                float d = std::hypot(x + 0.5f - 128, y + 0.5f - 128) / 128.f;
                float a = Clamp01(1 - d);
                g.At(x, y) = Premul(Pal::White, a * a * (3 - 2 * a));
            }
        out.push_back(Make("Glow", std::move(g)));
    }
    out.push_back(Make("Toggle_On", Toggle(true)));
    out.push_back(Make("Toggle_Off", Toggle(false)));
    {
        Image b(200, 40);
        // Background and fill use this same shape and the same borders, so the fill covers the
        // track exactly when both have one size.
        SdfFn track = RBox(0, 0, 200, 40, 16);
        FillAll(b, track, Color{0.36f, 0.22f, 0.12f, 0.55f});
        FillAll(b, track, VGrad({0, 0, 0, 0.25f}, 0, {0, 0, 0, 0}, 14));
        out.push_back(Make("Slider_Bg", std::move(b), {18, 16, 18, 16}));
        Image f(200, 40);
        FillAll(f, track, VGrad(Lighten(Pal::Mint, 0.2f), 0, Pal::MintDark, 40));
        Gloss(f, 8, 3, 192, 16, 6, 0.45f);
        out.push_back(Make("Slider_Fill", std::move(f), {18, 16, 18, 16}));
        Image k(76, 76);
        FillAll(
            k, [](float x, float y) { return Sdf::Circle(x, y, 38, 36, 30); }, Pal::MintDark);
        FillAll(
            k, [](float x, float y) { return Sdf::Circle(x, y, 38, 36, 24); },
            VGrad(Pal::White, 12, Hex(0xEDE8DE), 60));
        out.push_back(Make("Slider_Knob", WithShadow(k, 3, 0, 3, {0, 0, 0, 0.3f})));
    }
    {
        // The brown frame is 3 wide. The shading starts at y = 5, the top of the white inset, and
        // fades out by 18, which makes the field look sunken.
        Image in(300, 96);
        SdfFn box = RBox(2, 2, 298, 94, 24);
        FillAll(in, box, Hex(0xD9BF98));
        FillAll(in, Grow(box, -3), Pal::White);
        FillAll(in, Grow(box, -3), VGrad({0.35f, 0.22f, 0.1f, 0.18f}, 5, {0, 0, 0, 0}, 18));
        out.push_back(Make("Input_Bg", std::move(in), {30, 30, 30, 30}));
    }
    {
        Image t(220, 84);
        // White: the tip's own tint gives the colour (the palette's brown).
        FillAll(t, RBox(0, 0, 220, 84, 36), Pal::White);
        // With a radius of 36 in a height of 84, the borders of 38 leave 8 rows in the middle to
        // stretch.
        out.push_back(Make("Tip_Bg", std::move(t), {40, 38, 40, 38}));
    }
    out.push_back(Make("Spinner", Spinner()));
    // Moves the images out of the temporary list instead of copying them. CommonSpriteNames counts
    // on these sprites bearing the names from TileIconNames.
    for (Sprite& t : BuildTileIconSprites(fonts)) out.push_back(std::move(t));
    return out;
}

}  // namespace Art
