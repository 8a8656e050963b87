// The icon atlas: tile kinds, prop icons, currencies, menu icons and wallpaper previews.
#include <functional>
#include <set>

#include "art.h"

namespace Art {

namespace {

using SdfFn = std::function<float(float, float)>;
// Side of the square canvas the icons are drawn on. The shapes below use absolute pixel
// coordinates made for 144, so changing this value alone would not scale them.
constexpr int kIcon = 144;

const Color kShadow{0.2f, 0.12f, 0.05f, 0.3f};

// Border, pivot and page keep their defaults, so a sprite goes to the atlas's main image unless a
// page is set later.
Sprite Make(std::string name, Image img) {
    Sprite s;
    s.name = std::move(name);
    s.img = std::move(img);
    return s;
}

// Uses the whole image as the fill box, so no shape needs bounds of its own; the price is one
// distance call for every pixel.
void FillAll(Image& img, const SdfFn& sdf, Color c) {
    Fill(img, 0, 0, img.w, img.h, sdf, c);
}
// Takes a paint function of (x, y), such as a gradient; a plain Color picks the overload above.
template <class Paint>
void FillAll(Image& img, const SdfFn& sdf, Paint paint) {
    Fill(img, 0, 0, img.w, img.h, sdf, paint);
}

// A sticker: a dark outline around the shape, then a lit fill.
Image Sticker(const SdfFn& shape, Color fill, float outline = 6.f) {
    Image im(kIcon, kIcon);
    // Subtracting from a signed distance grows the shape, so this fills it 6 px larger by default.
    // The fill that follows covers the middle and leaves a ring.
    FillAll(
        im, [&](float x, float y) { return shape(x, y) - outline; }, Pal::Outline);
    FillAll(im, shape, VGrad(Lighten(fill, 0.35f), 20, fill, 120));
    // Comes last so that the shadow follows the outlined silhouette and not just the inner shape.
    return WithShadow(im, 3, 0, 3, kShadow);
}

// An arc with an arrow head at its start. Angles run clockwise on screen: from pi at the left,
// over the top, to 7.0, which is 7.0 - 2 pi = 0.72 rad, about 41 degrees below the right-hand
// side. The head's base lies across the arc's left end at (42, 78) and its tip points down to (42,
// 110).
Image Undo() {
    const float cx = 78, cy = 80, r = 36, half = 11;
    const float hx = cx - r, hy = cy - 2;
    std::vector<float> head{hx - 26, hy, hx + 26, hy, hx, hy + 32};
    return Sticker(
        [=](float x, float y) {
            // The minimum of two distances is the union of the shapes, so arc and head share one
            // outline without a seam. Taking 2 off the polygon also rounds its corners.
            return std::min(Sdf::Arc(x, y, cx, cy, r, 3.14159265f, 7.0f, half),
                            Sdf::Polygon(x, y, head) - 2.f);
        },
        Pal::Yellow);
}

// Two crossing arrows that mirror each other about y = 74: one climbs from y = 100 to 48, the
// other drops from 48 to 100. The shafts end at x = 104, inside the heads that begin at x = 100,
// so no gap shows.
Image Shuffle() {
    const float t = 8;
    std::vector<float> h1{100, 26, 100, 70, 128, 48}, h2{100, 78, 100, 122, 128, 100};
    return Sticker(
        [=](float x, float y) {
            float a = std::min({Sdf::Segment(x, y, 20, 100, 50, 100, t),
                                Sdf::Segment(x, y, 50, 100, 84, 48, t),
                                Sdf::Segment(x, y, 84, 48, 104, 48, t)});
            float b = std::min({Sdf::Segment(x, y, 20, 48, 50, 48, t),
                                Sdf::Segment(x, y, 50, 48, 84, 100, t),
                                Sdf::Segment(x, y, 84, 100, 104, 100, t)});
            float heads = std::min(Sdf::Polygon(x, y, h1), Sdf::Polygon(x, y, h2)) - 2.f;
            return std::min({a, b, heads});
        },
        Hex(0x8EE07A));
}

// Coins stacked in rows, the back (top) row first.
Image CoinPile(const std::vector<std::vector<float>>& rows, float radius) {
    // Each row is a y centre followed by the x centres of its coins: {94, 46, 98} puts two coins
    // at y = 94. A row must hold at least the y. Later rows are painted over earlier ones, which
    // makes them look nearer.
    Image im(kIcon, kIcon);
    Image coin = DrawCoinFace(radius);
    for (const auto& row : rows) {
        float y = row[0];
        for (size_t i = 1; i < row.size(); ++i)
            Over(im, coin, int(std::lround(row[i] - coin.w / 2.f)),
                 int(std::lround(y - coin.h / 2.f)));
    }
    return WithShadow(im, 3, 0, 3, kShadow);
}

// Draws the button face, then lets mark paint on it with the face's centre and radius. The mark
// runs before this returns, so a lambda may capture locals by reference.
Image RoundIcon(Color base, Color dark,
                const std::function<void(Image&, float, float, float)>& mark) {
    // The base is asked for at 136, which gives R = 62, cx = 72 and cy = 67 below. These repeat
    // the button's own layout, so the two have to change together.
    Image b = DrawRoundButtonBase(kIcon - 8, base, dark);
    // Face centre and radius as laid out by the round button.
    float R = (kIcon - 8) * 0.5f - 6, cx = (kIcon - 8) * 0.5f + 4, cy = R + 5;
    mark(b, cx, cy, R);
    return b;
}

// A rim 2.5 px wide in the darker colour keeps the white shape readable on the button face.
void WhiteMark(Image& img, const SdfFn& shape, Color rim) {
    FillAll(
        img, [&](float x, float y) { return shape(x, y) - 2.5f; }, rim);
    FillAll(img, shape, Pal::White);
}

// Painted from back to front: outline disc, gold rim, coloured slices, spokes and studs, hub,
// pointer. Each layer covers part of the one before, so the order matters.
Image Wheel() {
    const float cx = 72, cy = 78, R = 60;
    const Color seg[4] = {Pal::Coral, Pal::Yellow, Pal::Mint, Pal::Blue};
    Image im(kIcon, kIcon);
    FillAll(
        im, [=](float x, float y) { return Sdf::Circle(x, y, cx, cy, R + 4); }, Pal::Outline);
    FillAll(
        im, [=](float x, float y) { return Sdf::Circle(x, y, cx, cy, R); }, Pal::GoldDark);
    FillAll(
        im, [=](float x, float y) { return Sdf::Circle(x, y, cx, cy, R - 9); },
        [=](float x, float y) {
            // atan2 gives -pi to pi; adding pi makes it 0 to 2 pi, so the slice index is not
            // negative. The % 8 folds an angle of exactly 2 pi back to slice 0.
            float a = std::atan2(y - cy, x - cx) + 3.14159265f;
            int k = int(a / (6.2831853f / 8)) % 8;
            // Four colours over eight slices, so opposite slices match.
            return seg[k % 4];
        });
    for (int k = 0; k < 8; ++k) {
        float a = k * 6.2831853f / 8;
        // The spokes lie on the slice borders: the shift by pi above equals four whole slices, so
        // the borders stay at multiples of 45 degrees.
        float ex = cx + std::cos(a) * (R - 9), ey = cy + std::sin(a) * (R - 9);
        FillAll(
            im, [=](float x, float y) { return Sdf::Segment(x, y, cx, cy, ex, ey, 1.6f); },
            Pal::White);
        // Half a slice further on, so the studs sit between the spokes; R - 4.5 is the middle of
        // the 9 px rim.
        float d = a + 6.2831853f / 16;
        float dx = cx + std::cos(d) * (R - 4.5f), dy = cy + std::sin(d) * (R - 4.5f);
        FillAll(
            im, [=](float x, float y) { return Sdf::Circle(x, y, dx, dy, 2.6f); }, Hex(0xFFF3C4));
    }
    // The hub hides the point where the spokes meet.
    FillAll(
        im, [=](float x, float y) { return Sdf::Circle(x, y, cx, cy, 14); }, Pal::Outline);
    FillAll(
        im, [=](float x, float y) { return Sdf::Circle(x, y, cx, cy, 10); }, Pal::Gold);
    // Points down from y = 6 to 34 and overlaps the wheel, whose gold rim begins at y = 18; hence
    // it is drawn after it.
    std::vector<float> ptr{cx - 14, 6, cx + 14, 6, cx, 34};
    FillAll(
        im, [&](float x, float y) { return Sdf::Polygon(x, y, ptr) - 4.f; }, Pal::Outline);
    FillAll(
        im, [&](float x, float y) { return Sdf::Polygon(x, y, ptr); }, Pal::Coral);
    return WithShadow(im, 3, 0, 3, kShadow);
}

Image Video() {
    Image im(kIcon, kIcon);
    auto box = [](float x, float y) { return Sdf::RoundBox(x, y, 72, 74, 58, 44, 20); };
    FillAll(
        im, [&](float x, float y) { return box(x, y) - 5; }, Pal::Outline);
    FillAll(im, box, VGrad(Lighten(Pal::Coral, 0.3f), 30, Pal::Coral, 118));
    // The corners average to x = 71.3, so the triangle looks centred in a box centred on x = 72.
    std::vector<float> play{58, 50, 58, 98, 98, 74};
    FillAll(
        im, [&](float x, float y) { return Sdf::Polygon(x, y, play) - 3; }, Pal::White);
    return WithShadow(im, 3, 0, 3, kShadow);
}

// The "off" form of an on/off icon: faded, with a coral slash across.
Image SlashedOff(Image m) {
    // The slash gets a canvas of its own, with a white stroke 4 px wider on each side than the
    // coral one, so it stands out from the picture.
    Image slash(kIcon, kIcon);
    FillAll(
        slash, [](float x, float y) { return Sdf::Segment(x, y, 26, 26, 118, 118, 11); },
        Pal::White);
    FillAll(
        slash, [](float x, float y) { return Sdf::Segment(x, y, 26, 26, 118, 118, 7); },
        Pal::Coral);
    // Faded before the slash is laid on top; the other way round the coral would lose its colour
    // too.
    Greyscale(m, 0.6f);
    Over(m, slash, 0, 0);
    return m;
}

// A fit of 124 in the 144 px box leaves at least 10 px on each side for the shadow. An empty
// picture is handed back as it is, without a shadow.
Image Emoji(const Fonts& f, uint32_t cp, int fit = 124) {
    Image e = f.EmojiFit(cp, kIcon, fit);
    return e.Empty() ? e : WithShadow(e, 2.5f, 0, 2.5f, {0.1f, 0.06f, 0.02f, 0.22f});
}

}  // namespace

// The order is a contract: the position decides which tile kind gets the picture, so inserting or
// moving an entry changes the pictures of the kinds after it. The list is built on the first call
// and the reference stays valid after that.
const std::vector<TileEmoji>& TileEmojiList() {
    static const std::vector<TileEmoji> list = {
        {0x1F34E, "apple"},      {0x1F34C, "banana"},    {0x1F347, "grapes"},
        {0x1F349, "watermelon"}, {0x1F955, "carrot"},    {0x1F34D, "pineapple"},
        {0x1F951, "avocado"},    {0x1F344, "mushroom"},  {0x1F994, "hedgehog"},
        {0x1F41F, "fish"},       {0x1F422, "turtle"},    {0x1F419, "octopus"},
        {0x1F98B, "butterfly"},  {0x1F41D, "bee"},       {0x1F427, "penguin"},
        {0x1F40C, "snail"},      {0x1F98A, "fox"},       {0x1F511, "key"},
        {0x1F514, "bell"},       {0x26BD, "football"},   {0x2693, "anchor"},
        {0x1F335, "cactus"},     {0x1F33B, "sunflower"}, {0x1F680, "rocket"},
        {0x2602, "umbrella"},    {0x1F9F2, "magnet"},    {0x1F369, "doughnut"},
        {0x1F308, "rainbow"},
    };
    return list;
}

// Numbered from 1 to match the tile kinds; the length follows the emoji list.
std::vector<std::string> TileIconNames() {
    std::vector<std::string> n;
    for (size_t i = 1; i <= TileEmojiList().size(); ++i)
        n.push_back("Icon_Block_" + std::to_string(i));
    return n;
}

std::vector<Sprite> BuildTileIconSprites(const Fonts& fonts) {
    std::vector<Sprite> out;
    const auto& kinds = TileEmojiList();
    // Parallel to kinds: names[i] belongs to kinds[i].
    const std::vector<std::string> names = TileIconNames();
    // The proportions of the first 144 px cells: the emoji fitted to 128, a shadow of 2.
    const float k = kTileIconSize / 144.f;
    for (size_t i = 0; i < kinds.size(); ++i)
        // A faint shadow keeps pale pictures (banana, rainbow) apart from the white face.
        out.push_back(Make(names[i], WithShadow(fonts.EmojiFit(kinds[i].codepoint, kTileIconSize,
                                                               int(std::lround(128 * k))),
                                                2.f * k, 0, 2.f * k, {0.25f, 0.18f, 0.1f, 0.3f})));
    return out;
}

// Has to be kept in step with BuildIconSprites by hand: a sprite added, renamed or dropped there
// needs the same change here.
std::vector<std::string> IconSpriteNames() {
    std::vector<std::string> n;
    for (const char* s :
         {"Icon_BtnAdorn11", "Icon_BtnAdorn13", "Icon_BtnAdorn5",   "Icon_Coin_1",
          "Icon_Coin_2",     "Icon_Coin_3",     "Icon_Coin_3#grey", "Icon_Coin_4",
          "Icon_Coin_5",     "Icon_Diamond_1",  "Icon_Diamond_3",   "Icon_Star_Light",
          "Icon_Star_Dark",  "Icon_Gift",       "Icon_PiggyBank",   "Icon_Finger",
          "Icon_Lock",       "Icon_Pause",      "Icon_Help",        "Icon_Home",
          "Icon_Setting",    "Icon_Sound_On",   "Icon_Sound_Off",   "Icon_Music_On",
          "Icon_Music_Off",  "Icon_Sign",       "Icon_Wheel",       "Icon_Shop",
          "Icon_Video",      "Icon_Close",      "Icon_Check",       "Icon_Redeem",
          "Icon_MoreGame",   "Icon_About",      "Icon_Picture",     "Icon_Levels",
          "Icon_Exit",       "Icon_Flower",     "Icon_Clock",       "Icon_Welcome"})
        n.push_back(s);
    // Counts to kWallpaperCount, while BuildIconSprites goes by the number of pictures it is
    // given; the two agree only if the caller passes that many.
    for (int i = 1; i <= kWallpaperCount; ++i) {
        n.push_back("Icon_WallPaper_" + std::to_string(i));
        n.push_back("Try_WallPaper_" + std::to_string(i));
    }
    for (std::string& s : LuckyTurnSpriteNames()) n.push_back(std::move(s));
    return n;
}

// Appends in three stages: the icons, whose pages are then assigned by name, the wallpaper
// previews with their page, and the lucky wheel's sprites. Keep icons that belong on the Board
// page ahead of the assignment loop.
std::vector<Sprite> BuildIconSprites(const Fonts& fonts, const std::vector<Image>& wallpapers) {
    std::vector<Sprite> out;
    out.push_back(Make("Icon_BtnAdorn11", Undo()));
    out.push_back(Make("Icon_BtnAdorn13", Emoji(fonts, 0x1FA84)));
    out.push_back(Make("Icon_BtnAdorn5", Shuffle()));

    // The five piles hold 1, 2, 3, 6 and 10 coins, and the radius shrinks from 50 to 23 so that
    // the larger piles still fit the canvas.
    out.push_back(Make("Icon_Coin_1", CoinPile({{72, 72}}, 50)));
    out.push_back(Make("Icon_Coin_2", CoinPile({{56, 88}, {88, 56}}, 42)));
    // Must stay directly before the grey version, which is made from the last sprite in the list.
    out.push_back(Make("Icon_Coin_3", CoinPile({{52, 72}, {94, 46, 98}}, 36)));
    // The main menu's free coins, greyed while their video cools down.
    out.push_back(GreyVersion(out.back()));
    out.push_back(Make("Icon_Coin_4", CoinPile({{46, 72}, {76, 52, 92}, {106, 34, 72, 110}}, 28)));
    out.push_back(
        Make("Icon_Coin_5",
             CoinPile({{34, 72}, {58, 56, 88}, {82, 40, 72, 104}, {108, 24, 56, 88, 120}}, 23)));
    out.push_back(Make("Icon_Diamond_1", Emoji(fonts, 0x1F48E, 116)));
    {
        // Three 84 px boxes form a pyramid: the upper one is centred at x = 72 and the lower two
        // at 42 and 102. The shadow is added once to the whole group, so the gems cast none on
        // each other.
        Image gem = fonts.EmojiFit(0x1F48E, 84, 80);
        Image d3(kIcon, kIcon);
        Over(d3, gem, 30, 4);
        Over(d3, gem, 0, 56);
        Over(d3, gem, 60, 56);
        out.push_back(Make("Icon_Diamond_3", WithShadow(d3, 2.5f, 0, 2.5f, kShadow)));
    }
    out.push_back(Make("Icon_Star_Light", DrawStar(kIcon, Pal::Gold, Hex(0xB8741A))));
    out.push_back(Make("Icon_Star_Dark", DrawStar(kIcon, Hex(0xB4AEA5), Hex(0x77716A))));
    out.push_back(Make("Icon_Gift", Emoji(fonts, 0x1F381)));
    {
        Image pig = fonts.EmojiFit(0x1F416, kIcon, 120);
        Image bank(kIcon, kIcon);
        // Moved down by 10 px to make room for the coin, which is painted afterwards and so lies
        // in front.
        Over(bank, pig, 0, 10);
        Image coin = DrawCoinFace(20);
        Over(bank, coin, 72 - coin.w / 2, 4);
        out.push_back(Make("Icon_PiggyBank", WithShadow(bank, 2.5f, 0, 2.5f, kShadow)));
    }
    out.push_back(Make("Icon_Finger", Emoji(fonts, 0x1F446)));
    out.push_back(Make("Icon_Lock", Emoji(fonts, 0x1F512, 112)));
    out.push_back(
        Make("Icon_Pause",
             RoundIcon(Pal::Yellow, Pal::YellowDark, [](Image& b, float cx, float cy, float) {
                 WhiteMark(
                     b,
                     [=](float x, float y) {
                         // Bars 14 px wide with a 14 px gap: they cover cx - 21 to cx - 7 and cx +
                         // 7 to cx + 21.
                         return std::min(Sdf::RoundBox(x, y, cx - 14, cy, 7, 24, 4),
                                         Sdf::RoundBox(x, y, cx + 14, cy, 7, 24, 4));
                     },
                     Pal::YellowDark);
             })));
    {
        Image q = fonts.Text("?", 96, Pal::White, true);
        out.push_back(Make("Icon_Help", RoundIcon(Pal::Blue, Pal::BlueDark,
                                                  [&](Image& b, float cx, float cy, float) {
                                                      // A recoloured copy of the same glyph, drawn first
                                                      // and 3 px lower, leaves a dark lip under the white
                                                      // question mark.
                                                      Image rim = q;
                                                      Tint(rim, Pal::BlueDark);
                                                      int x = int(cx - q.w / 2.f),
                                                          y = int(cy - q.h / 2.f);
                                                      Over(b, rim, x, y + 3);
                                                      Over(b, q, x, y);
                                                  })));
    }
    out.push_back(Make("Icon_Home", Emoji(fonts, 0x1F3E0)));
    out.push_back(Make("Icon_Setting", Emoji(fonts, 0x2699)));
    out.push_back(Make("Icon_Sound_On", Emoji(fonts, 0x1F50A)));
    // Built from the same emoji as the "on" icon, so both states line up when swapped.
    out.push_back(Make("Icon_Sound_Off", SlashedOff(Emoji(fonts, 0x1F50A))));
    out.push_back(Make("Icon_Music_On", Emoji(fonts, 0x1F3B5)));
    out.push_back(Make("Icon_Music_Off", SlashedOff(Emoji(fonts, 0x1F3B5))));
    out.push_back(Make("Icon_Sign", Emoji(fonts, 0x1F4C5)));
    out.push_back(Make("Icon_Wheel", Wheel()));
    out.push_back(Make("Icon_Shop", Emoji(fonts, 0x1F6D2)));
    out.push_back(Make("Icon_Welcome", Emoji(fonts, 0x1F389)));  // the new-player pack
    out.push_back(Make("Icon_Video", Video()));
    // The main menu's side buttons, its title flower and the exit question.
    out.push_back(Make("Icon_Redeem", Emoji(fonts, 0x1F39F)));
    out.push_back(Make("Icon_MoreGame", Emoji(fonts, 0x1F3AE)));
    out.push_back(Make("Icon_About", Emoji(fonts, 0x2139)));
    out.push_back(Make("Icon_Picture", Emoji(fonts, 0x1F5BC)));
    out.push_back(Make("Icon_Levels", Emoji(fonts, 0x1F5FA)));
    out.push_back(Make("Icon_Exit", Emoji(fonts, 0x1F6AA)));
    out.push_back(Make("Icon_Flower", Emoji(fonts, 0x1F338)));
    out.push_back(Make("Icon_Clock", Emoji(fonts, 0x23F0)));
    out.push_back(
        Make("Icon_Close",
             RoundIcon(Pal::Coral, Pal::CoralDark, [](Image& b, float cx, float cy, float) {
                 WhiteMark(
                     b,
                     [=](float x, float y) {
                         return std::min(Sdf::Segment(x, y, cx - 22, cy - 22, cx + 22, cy + 22, 7),
                                         Sdf::Segment(x, y, cx - 22, cy + 22, cx + 22, cy - 22, 7));
                     },
                     Pal::CoralDark);
             })));
    out.push_back(Make(
        "Icon_Check", RoundIcon(Pal::Mint, Pal::MintDark, [](Image& b, float cx, float cy, float) {
            WhiteMark(
                b,
                [=](float x, float y) {
                    // The strokes share the corner (cx - 8, cy + 20), and their round ends close
                    // the joint.
                    return std::min(Sdf::Segment(x, y, cx - 26, cy + 2, cx - 8, cy + 20, 7),
                                    Sdf::Segment(x, y, cx - 8, cy + 20, cx + 26, cy - 18, 7));
                },
                Pal::MintDark);
        })));

    // What the level screen draws (pause, help, the piggy bank, the clock bar's stars, the
    // props and their lock, the guide's finger) has a page of its own: a level decodes these
    // 0.9 MiB of the atlas, not the menus' 2.5 MiB as well.
    static const std::set<std::string, std::less<>> kBoard{
        "Icon_Pause",      "Icon_Help",      "Icon_PiggyBank",  "Icon_Star_Dark",
        "Icon_Star_Light", "Icon_BtnAdorn5", "Icon_BtnAdorn11", "Icon_BtnAdorn13",
        "Icon_Lock",       "Icon_Gift",      "Icon_Finger"};
    // Matches by exact name, so an icon renamed above but not in the set lands on the main page
    // without an error.
    for (Sprite& s : out)
        if (kBoard.contains(s.name)) s.page = "Board";
    // The wallpaper previews are most of the pixels and only two screens show them.
    for (int i = 0; i < int(wallpapers.size()); ++i) {
        // 216 x 384 is a fifth of the 1080 x 1920 frame and 324 x 576 three tenths, so both keep
        // its proportions.
        out.push_back(Make("Icon_WallPaper_" + std::to_string(i + 1),
                           Resize(wallpapers[size_t(i)], 216, 384)));
        out.push_back(Make("Try_WallPaper_" + std::to_string(i + 1),
                           Resize(wallpapers[size_t(i)], 324, 576)));
        // Covers both previews just added, so the two pushes must stay directly before it.
        out[out.size() - 2].page = out.back().page = "Wallpapers";
    }
    for (Sprite& s : BuildLuckyTurnSprites()) out.push_back(std::move(s));
    return out;
}

Image DrawPetal(int size) {
    Image im(size, size);
    const float c = size / 2.f, ang = 0.5f, ca = std::cos(ang), sa = std::sin(ang);
    // A pointed oval (two overlapping discs) with a small notch at its wide end, turned a little.
    auto shape = [=](float x, float y) {
        // Turns the point by 0.5 rad, about 29 degrees, into the petal's own axes: u runs across
        // it and v along it.
        float u = (x - c) * ca + (y - c) * sa, v = -(x - c) * sa + (y - c) * ca;
        float R = size * 0.42f, d = size * 0.25f;
        // The maximum of two distances is the overlap of the shapes. At size 100 the discs have
        // radius 42 and centres 25 to either side, so the overlap is 34 wide and about 67 long.
        float lens = std::max(Sdf::Circle(u, v, -d, 0, R), Sdf::Circle(u, v, d, 0, R));
        float notch = -Sdf::Circle(u, v, 0, -size * 0.44f, size * 0.07f);
        return std::max(lens, notch);
    };
    FillAll(im, shape, [=](float x, float y) {
        // Uses the image's y and not the turned v, so the shading runs straight down however the
        // petal is tilted.
        float t = Clamp01((y - size * 0.1f) / (size * 0.8f));
        (void)x;
        return Mix(Hex(0xFFD6E2), Pal::Pink, t);
    });
    FillAll(
        im,
        [=](float x, float y) {
            float u = (x - c) * ca + (y - c) * sa, v = -(x - c) * sa + (y - c) * ca;
            // A half transparent vein along the petal's axis. Its 0.8 px radius does not scale
            // with size, so it looks finer on a larger petal.
            return Sdf::Segment(u, v, 0, -size * 0.25f, 0, size * 0.3f, 0.8f);
        },
        Color{1, 1, 1, 0.55f});
    return im;
}

Image DrawCoin(int size) {
    Image coin = DrawCoinFace(size * 0.5f - 5);
    Image out(size, size);
    // Centred by the coin image's real size, which need not equal twice the radius.
    Over(out, coin, (size - coin.w) / 2, (size - coin.h) / 2);
    return out;
}

Image DrawRays(int size) {
    // A golden light behind the result's stars: broad tapered rays round a white glow, fading
    // out before the edge so the picture may turn without showing its square. Gold, not white:
    // it lies on the cream panel.
    Image im(size, size);
    const float c = size / 2.f, pi = 3.14159265f;
    const int rays = 12;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const float dx = x + 0.5f - c, dy = y + 0.5f - c;
            // Distance from the centre as a share of half the side: 1 is the circle that touches
            // the edges, and pixels from there outwards stay transparent.
            const float r = std::hypot(dx, dy) / c;
            if (r >= 1) continue;
            // Distance to the nearest ray's centre line as a share of half the gap between rays.
            const float turn = std::atan2(dy, dx) / (2 * pi) * rays;
            const float off = std::abs(turn - std::round(turn)) * 2;
            // Rays narrow towards their tips and soften at their sides.
            const float width = 0.62f * (1 - 0.45f * r);
            const float ray = 1 - Smooth(width * 0.55f, width, off);
            // Reaches zero at 0.97 of the radius, a little before the cut-off at 1, so the rays
            // end without a hard edge.
            const float reach = 1 - Smooth(0.35f, 0.97f, r);
            const float glow = 1 - Smooth(0.0f, 0.38f, r);
            const Color rayColour = Mix(Hex(0xFFE89A), Pal::Gold, Clamp01(r * 1.4f));
            const float ra = ray * reach * 0.7f, ga = glow * 0.9f;
            // Lays the glow over the ray: with both at 0.5 the alpha is 0.75, and white gets 0.5 /
            // 0.75 = two thirds of the colour.
            const float a = ra + ga * (1 - ra);
            if (a <= 0) continue;
            // Plain assignment is enough, as each pixel is computed once on an empty image; Premul
            // gives the form in which the canvas stores its pixels.
            im.At(x, y) = Premul(Mix(rayColour, Pal::White, a > 0 ? ga / a : 0), a);
        }
    return im;
}

Image DrawConfetti(int w, int h) {
    // A paper strip, white so each piece takes its own colour; a fold across its middle shows
    // it turning as it falls.
    Image im(w, h);
    FillAll(
        im,
        [=](float x, float y) {
            // Inset by 1 px on each side to leave room for the smoothed edge. RoundBox limits the
            // corner radius to half the shorter side, so very thin strips work too.
            return Sdf::RoundBox(x, y, w / 2.f, h / 2.f, w / 2.f - 1, h / 2.f - 1, 4);
        },
        Pal::White);
    FillAll(
        im,
        [=](float x, float y) { return Sdf::Segment(x, y, 2, h * 0.5f, w - 2.f, h * 0.5f, 0.8f); },
        Color{0.82f, 0.82f, 0.82f, 1});
    return im;
}

Image DrawDiamondEffect(const Fonts& fonts, int size) {
    // The longer side is 8 px short of the box, which leaves 4 px at each end; unlike the diamond
    // icons, it gets no shadow.
    return fonts.EmojiFit(0x1F48E, size, size - 8);
}

}  // namespace Art
