// tt-art: draws the game's pictures into an asset folder.
//   tt-art OUTDIR                          write atlases, wallpapers and effects
//   tt-art --contact-sheet OUT.png [--vision grey|deutan]
//   tt-art --check DIR                     validate what a run wrote
#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <thread>

#include "art.h"

namespace Art {
namespace {

using Clock = std::chrono::steady_clock;

// Milliseconds elapsed since the given point. Generate keeps two of them: t, restarted for each
// stage it reports, and t0 for the whole run. The steady clock makes a change of the system time
// harmless to the figures.
double Ms(Clock::time_point since) {
    return std::chrono::duration<double, std::milli>(Clock::now() - since).count();
}

// Half the width and half the height of a finished wallpaper: with the 1080 x 1920 that Check
// names, 540 x 960, a quarter of the pixels to draw.
const int kHalfW = kWallpaperW / 2, kHalfH = kWallpaperH / 2;

// Wallpapers are numbered from 1 but stored from 0, so element i holds wallpaper i + 1. Generate
// relies on that when it names the files.
std::vector<Image> DrawWallpapersHalf() {
    std::vector<Image> out;
    for (int n = 1; n <= kWallpaperCount; ++n) out.push_back(DrawWallpaper(n, kHalfW, kHalfH));
    return out;
}

// Writes the whole asset folder in stages and returns 0, or 1 at the first stage that fails,
// leaving what is already written in place. The half-size wallpapers are kept through the run
// because they serve twice: scaled up into the wallpaper files, then handed to BuildIconSprites.
int Generate(const std::string& outDir, const Fonts& fonts) {
    auto t0 = Clock::now();
    std::string error;
    auto t = Clock::now();
    std::vector<Image> halves = DrawWallpapersHalf();
    std::printf("tt-art: wallpapers drawn in %.0f ms\n", Ms(t));
    t = Clock::now();
    if (!MakeDirs(outDir + "/Wallpapers") || !MakeDirs(outDir + "/Effect")) {
        std::fprintf(stderr, "tt-art: cannot create folders under %s\n", outDir.c_str());
        return 1;
    }
    // Scaling and PNG writing dominate the run; the pictures are independent, so share them out.
    std::atomic<int> next{0};
    // Atomic because several workers may set it. A failed save does not stop the others, so each
    // unwritable file gets its own message, and the verdict is read once, after the joins.
    std::atomic<bool> failed{false};
    auto worker = [&] {
        // The shared counter hands out each index once: next++ returns the old value, so two
        // workers can't get the same picture, and a slow picture doesn't hold up the rest. A
        // worker ends when its index reaches kWallpaperCount, so the counter finishes above that
        // count.
        for (int i; (i = next++) < kWallpaperCount;) {
            Image full = Resize(halves[size_t(i)], kWallpaperW, kWallpaperH);
            std::string path = outDir + "/Wallpapers/WallPaper_" + std::to_string(i + 1) + ".png";
            if (!SavePng(full, path, false, true)) {
                std::fprintf(stderr, "tt-art: cannot write %s\n", path.c_str());
                failed = true;
            }
        }
    };
    // hardware_concurrency may return 0 when the number is unknown, and the clamp turns that into
    // 1. A machine with 16 threads gets 4.
    unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u, 4u);
    std::vector<std::thread> pool;
    // Counting starts at 1 because the calling thread runs the worker too: with threads = 4, three
    // are started here. The worker captures locals by reference, so the joins must come before any
    // return from this function.
    for (unsigned k = 1; k < threads; ++k) pool.emplace_back(worker);
    worker();
    for (std::thread& th : pool) th.join();
    if (failed) return 1;
    std::printf("tt-art: wallpapers scaled and written in %.0f ms\n", Ms(t));
    t = Clock::now();
    // The || stops at the first failure, so error holds the reason of the atlas that failed and
    // the Common atlas isn't attempted after a failed Icon one.
    if (!WriteAtlas(BuildIconSprites(fonts, halves), outDir, "UI/Atlas/Icon", error) ||
        !WriteAtlas(BuildCommonSprites(fonts), outDir, "UI/Atlas/Common", error)) {
        std::fprintf(stderr, "tt-art: %s\n", error.c_str());
        return 1;
    }
    std::printf("tt-art: atlases in %.0f ms\n", Ms(t));
    // The && chain stops at the first file that can't be written, so the files listed after it are
    // not attempted.
    bool ok = SavePng(DrawPetal(64), outDir + "/Effect/Eff_Flower.png", true) &&
              SavePng(DrawCoin(96), outDir + "/Effect/Eff_Coin.png", true) &&
              SavePng(DrawDiamondEffect(fonts, 96), outDir + "/Effect/Eff_Diamond.png", true) &&
              SavePng(DrawRays(512), outDir + "/Effect/Eff_Rays.png", true) &&
              SavePng(DrawConfetti(24, 40), outDir + "/Effect/Eff_Confetti.png", true) &&
              SavePng(DrawAppIcon(fonts, 512), outDir + "/UI/AppIcon.png", false);
    if (!ok) {
        std::fprintf(stderr, "tt-art: cannot write the effects\n");
        return 1;
    }
    std::printf("tt-art: all art written to %s in %.0f ms\n", outDir.c_str(), Ms(t0));
    return 0;
}

// ---- contact sheet -------------------------------------------------------------------------

Image NineSlice(const Image& src, std::array<int, 4> b, int w, int h) {
    // Cut positions in the source (xs, ys) and in the result (xd, yd); b is left, top, right,
    // bottom. For a source 352 wide with side borders of 80, drawn 560 wide, xs is 0, 80, 272, 352
    // and xd is 0, 80, 480, 560: the corners keep their size and the middle stretches from 192 to
    // 400.
    int xs[4] = {0, b[0], src.w - b[2], src.w}, ys[4] = {0, b[1], src.h - b[3], src.h};
    int xd[4] = {0, b[0], w - b[2], w}, yd[4] = {0, b[1], h - b[3], h};
    Image out(w, h);
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) {
            int sw = xs[i + 1] - xs[i], sh = ys[j + 1] - ys[j];
            int dw = xd[i + 1] - xd[i], dh = yd[j + 1] - yd[j];
            // A border of 0, or a target no larger than its two borders, gives a piece with no
            // area. It is skipped before Crop or Resize sees it.
            if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0) continue;
            Image part = Crop(src, xs[i], ys[j], sw, sh);
            Over(out, (sw == dw && sh == dh) ? part : Resize(part, dw, dh), xd[i], yd[j]);
        }
    return out;
}

// A page filled like text: x and y are the cursor, rowH is the tallest cell of the current row.
// Put moves right and wraps, Title and NewRow move down. The fonts are held by reference and must
// outlive the sheet.
struct Sheet {
    const Fonts& fonts;
    Image img;
    int x = 24, y = 24, rowH = 0;
    Sheet(const Fonts& f, int w, int h) : fonts(f), img(w, h) {
        for (Px& p : img.px) p = Premul(Hex(0x8C8C8C), 1);
    }
    // Moves down only when something was put in the row, so calling it twice, or just before
    // Title, adds no second gap.
    void NewRow(int gap = 24) {
        if (x > 24) y += rowH + gap;
        x = 24, rowH = 0;
    }
    void Title(const std::string& text) {
        NewRow(36);
        Image t = fonts.Text(text, 34, Hex(0xFFFFFF), true);
        Over(img, t, x, y);
        y += t.h + 16;
    }
    // A cell is as wide as the wider of picture and label, plus a gap of 20, and both are centred
    // in it. A picture of 100 with a label of 60 takes 120, and the label starts 20 from the
    // cell's left. The row breaks before a cell that would enter the right margin of 24.
    void Put(const Image& pic, const std::string& label) {
        Image l = fonts.Text(label, 17, Hex(0x202020), false);
        int cw = std::max(pic.w, l.w) + 20;
        if (x + cw > img.w - 24) NewRow();
        Over(img, pic, x + (cw - 20 - pic.w) / 2, y);
        Over(img, l, x + (cw - 20 - l.w) / 2, y + pic.h + 6);
        rowH = std::max(rowH, pic.h + 6 + l.h);
        x += cw;
    }
};

// Draws everything into one labelled picture for looking over by eye. The vision filter runs last,
// over the finished page; a word other than grey or deutan leaves the colours as they are.
int ContactSheet(const std::string& outFile, const std::string& vision, const Fonts& fonts) {
    std::vector<Image> halves = DrawWallpapersHalf();
    std::vector<Sprite> icons = BuildIconSprites(fonts, halves);
    std::vector<Sprite> common = BuildCommonSprites(fonts);
    // Gives the first sprite of the list for an unknown name, so the list must not be empty. The
    // result refers into the vector, which must stay unchanged while it is used.
    auto find = [](const std::vector<Sprite>& v, const std::string& n) -> const Sprite& {
        for (const Sprite& s : v)
            if (s.name == n) return s;
        return v.front();
    };
    Sheet sh(fonts, 2200, 7000);

    sh.Title("Tile kinds at phone size (face ~100 px)");
    const Sprite& body = find(common, "Tile_Body");
    // Scale that brings the 160-unit face of Tile_Body to 100 pixels: 0.625, which makes the 188 x
    // 206 body 117 x 128 after truncation.
    const float k = 100.f / 160.f;
    Image smallBody = Resize(body.img, int(body.img.w * k), int(body.img.h * k));
    for (int i = 1; i <= 28; ++i) {
        Image tile = smallBody;
        // On the board the icon covers 0.9 of the face, whatever size it is stored at.
        Image icon = find(common, "Icon_Block_" + std::to_string(i)).img;
        // 0.9 x 160 x 0.625 = 90 pixels. The face's centre, (94, 92) in the body, lands at (58.75,
        // 57.5), so the icon's corner goes to (13, 12). These figures repeat TileBody's geometry
        // and must follow it.
        const int side = int(std::lround(0.9f * 160 * k));
        Image si = Resize(icon, side, side);
        float fx = 94 * k, fy = 92 * k;
        Over(tile, si, int(fx - si.w / 2.f), int(fy - si.h / 2.f));
        sh.Put(tile, std::to_string(i) + " " + TileEmojiList()[size_t(i - 1)].name);
    }
    sh.Title("UI/Atlas/Common");
    for (const Sprite& s : common) sh.Put(s.img, s.name);
    sh.NewRow();
    // Sprites with 9-slice borders, shown stretched to sizes other than their own, where a border
    // that cuts into a rounded corner would show as a bent corner.
    for (const char* n : {"Btn_Green", "Panel", "Tray_Bg", "Bar_Fill", "Panel_Title", "Input_Bg"}) {
        const Sprite& s = find(common, n);
        int w = std::string(n) == "Panel" ? 560 : (std::string(n) == "Tray_Bg" ? 900 : 420);
        int h = std::string(n) == "Panel" ? 420 : s.img.h + (std::string(n) == "Tray_Bg" ? 20 : 0);
        sh.Put(NineSlice(s.img, s.border, w, h), std::string(n) + " 9-sliced");
    }
    sh.Title("UI/Atlas/Icon");
    for (const Sprite& s : icons)
        if (s.name.find("WallPaper") == std::string::npos) sh.Put(s.img, s.name);
    sh.Title("Wallpapers");
    for (const Sprite& s : icons)
        if (s.name.rfind("Icon_WallPaper_", 0) == 0) sh.Put(s.img, s.name);
    sh.NewRow();
    for (const Sprite& s : icons)
        if (s.name.rfind("Try_WallPaper_", 0) == 0) sh.Put(s.img, s.name);
    sh.Title("Effects");
    sh.Put(DrawPetal(64), "Eff_Flower");
    sh.Put(DrawCoin(96), "Eff_Coin");
    sh.Put(DrawDiamondEffect(fonts, 96), "Eff_Diamond");
    sh.Put(DrawRays(256), "Eff_Rays (half size)");
    sh.Put(DrawConfetti(24, 40), "Eff_Confetti");
    sh.Title("App icon (the web page's)");
    sh.Put(DrawAppIcon(fonts, 192), "AppIcon");
    sh.NewRow();
    // The page is made taller than needed and cut here. The NewRow before it has moved y past the
    // last row, so the cut falls below the last label.
    Image out = Crop(sh.img, 0, 0, sh.img.w, std::min(sh.img.h, sh.y + 24));
    if (vision == "grey")
        Greyscale(out);
    else if (vision == "deutan")
        Deuteranopia(out);
    if (!SavePng(out, outFile, false, true)) {
        std::fprintf(stderr, "tt-art: cannot write %s\n", outFile.c_str());
        return 1;
    }
    std::printf("tt-art: contact sheet %s (%d x %d)\n", outFile.c_str(), out.w, out.h);
    return 0;
}

// ---- output check --------------------------------------------------------------------------

int Check(const std::string& dir) {
    // Problems are collected instead of ending the check, so one run lists them all. A continue
    // below skips just the tests that need what is missing.
    std::vector<std::string> errors;
    auto fail = [&](const std::string& e) { errors.push_back(e); };
    struct Want {
        const char* path;
        std::vector<std::string> names;
    };
    for (const Want& want :
         {Want{"UI/Atlas/Common", CommonSpriteNames()}, Want{"UI/Atlas/Icon", IconSpriteNames()}}) {
        std::string p = want.path, error;
        AtlasIndex idx;
        if (!ReadAtlasIndex(dir + "/" + p + ".json", idx, error)) {
            fail(error);
            continue;
        }
        // The part after the last slash: UI/Atlas/Common gives Common, so its index must name
        // Common.png as its main image.
        std::string base = p.substr(p.find_last_of('/') + 1);
        if (idx.image != base + ".png")
            fail(p + ": Image should be " + base + ".png, is " + idx.image);
        std::map<std::string, Image> sheets;  // main image and pages
        auto sheetOf = [&](const SpriteRect& r) -> const Image* {
            // A rectangle without an image name lies on the main image, otherwise on the page it
            // names. Loaded images are cached in a std::map, whose elements don't move when others
            // are added, so the pointers given out stay valid while further pages load. A null
            // result tells the caller to leave out the pixel tests.
            std::string image = r.image.empty() ? idx.image : r.image;
            if (auto it = sheets.find(image); it != sheets.end()) return &it->second;
            Image sheet;
            std::string imgFile = dir + "/" + p.substr(0, p.find_last_of('/')) + "/" + image;
            if (!LoadPng(imgFile, sheet)) {
                fail("cannot load " + imgFile);
                return nullptr;
            }
            if (sheet.w > kAtlasMaxSide || sheet.h > kAtlasMaxSide)
                fail(p + ": " + image + " larger than 4096");
            return &sheets.emplace(image, std::move(sheet)).first->second;
        };
        // The lists are compared both ways: names absent from the index are reported here, names
        // in the index but not in this set inside the loop below.
        std::set<std::string> expected(want.names.begin(), want.names.end());
        for (const std::string& n : want.names)
            if (!idx.sprites.count(n)) fail(p + ": missing sprite " + n);
        std::vector<std::pair<std::string, SpriteRect>> rects(idx.sprites.begin(),
                                                              idx.sprites.end());
        for (size_t i = 0; i < rects.size(); ++i) {
            const auto& [name, r] = rects[i];
            if (!expected.count(name)) fail(p + ": unexpected sprite " + name);
            const Image* sheetPtr = sheetOf(r);
            if (!sheetPtr) continue;
            const Image& sheet = *sheetPtr;
            // Has to come before the blank test, which reads the sheet's pixels through this
            // rectangle.
            if (r.w <= 0 || r.h <= 0 || r.x < 0 || r.y < 0 || r.x + r.w > sheet.w ||
                r.y + r.h > sheet.h) {
                fail(p + ": " + name + " lies outside the image");
                continue;
            }
            // Its edge texels repeated round it, at the image's edge too (atlas.cpp).
            constexpr int kMargin = kAtlasPadding / 2;
            if (r.x < kMargin || r.y < kMargin || r.x + r.w + kMargin > sheet.w ||
                r.y + r.h + kMargin > sheet.h)
                fail(p + ": " + name + " touches the image's edge");
            // The two borders along an axis must leave at least one pixel to stretch. A height of
            // 44 with borders of 18 and 18 passes with 8 to spare; 22 and 22 would fail.
            if (r.border[0] + r.border[2] >= r.w || r.border[1] + r.border[3] >= r.h ||
                *std::min_element(r.border.begin(), r.border.end()) < 0)
                fail(p + ": " + name + " has a 9-slice border that leaves no middle");
            if (r.pivot[0] < 0 || r.pivot[0] > 1 || r.pivot[1] < 0 || r.pivot[1] > 1)
                fail(p + ": " + name + " pivot outside the sprite");
            // The strongest alpha found in the rectangle. One texel of 0.1 or more is enough for
            // the sprite not to count as blank.
            float ink = 0;
            for (int y = r.y; y < r.y + r.h; ++y)
                for (int x = r.x; x < r.x + r.w; ++x) ink = std::max(ink, sheet.At(x, y).a);
            if (ink < 0.1f) fail(p + ": " + name + " is blank");
            // Starting at i + 1 tests each pair once. Sprites on different pages can't touch, so
            // those pairs are passed over.
            for (size_t j = i + 1; j < rects.size(); ++j) {
                const SpriteRect& o = rects[j].second;
                if (o.image != r.image) continue;
                // Two rectangles are far enough apart when the gap reaches the padding on at least
                // one axis, on either side; they may overlap in the other axis.
                bool apart = r.x + r.w + kAtlasPadding <= o.x || o.x + o.w + kAtlasPadding <= r.x ||
                             r.y + r.h + kAtlasPadding <= o.y || o.y + o.h + kAtlasPadding <= r.y;
                if (!apart)
                    fail(p + ": " + name + " and " + rects[j].first +
                         " are closer than the padding");
            }
        }
        // Two looks that went wrong once: the tray's top highlight ran past its rounded rim, and
        // the spinner's tail ended in a cap of full colour.
        auto px = [&](const char* n, int x, int y) -> std::optional<Px> {
            // Coordinates count from the sprite's own corner. No value comes back when the sprite,
            // its page or the point is absent, and the looks tested below are then passed over.
            auto it = idx.sprites.find(n);
            const Image* sheet = it == idx.sprites.end() ? nullptr : sheetOf(it->second);
            if (!sheet || x >= it->second.w || y >= it->second.h) return std::nullopt;
            return sheet->At(it->second.x + x, it->second.y + y);
        };
        // Pixels are premultiplied, so the mean is divided by alpha to compare colour apart from
        // coverage: (0.5, 0.5, 0.5) at alpha 0.5 gives 1. Alpha 0 returns 0 instead of dividing.
        auto light = [](const Px& c) { return c.a > 0 ? (c.r + c.g + c.b) / (3 * c.a) : 0.f; };
        // In the tray's own drawing, (26, 15) is 38 from the corner's centre (48, 46), whose
        // radius is 40: two units inside the edge, on the dark rim, and level with the highlight.
        // The point (128, 30) is plain wood below the highlight.
        if (auto rim = px("Tray_Bg", 26, 15), wood = px("Tray_Bg", 128, 30); rim && wood)
            if (light(*rim) > light(*wood))
                fail(p + ": Tray_Bg's highlight runs over its rim at the corner");
        // The arc has radius 48 about (64, 64). Its tail begins at (112, 64), so (111, 58) lies in
        // the tail's round cap; its head ends at (64, 16), and (58, 17) is just before it.
        if (auto tail = px("Spinner", 111, 58), head = px("Spinner", 58, 17); tail && head)
            if (tail->a > 0.3f || head->a < 0.7f)
                fail(p + ": Spinner does not fade out into its tail");
        // A board draws every tile from one texture: body, shadow and icons on one page.
        for (const std::string& n : TilePageNames()) {
            auto it = idx.sprites.find(n), body = idx.sprites.find("Tile_Body");
            auto image = [&](const SpriteRect& r) { return r.image.empty() ? idx.image : r.image; };
            if (it != idx.sprites.end() && body != idx.sprites.end() &&
                image(it->second) != image(body->second))
                fail(p + ": " + n + " is not on the page of Tile_Body");
        }
        // A grey version matches its sprite's pixels as the game would grey them.
        for (const auto& [name, r] : idx.sprites) {
            const std::string suffix = "#grey";
            // The length test comes first so that the subtraction in compare can't wrap below
            // zero. Btn_Round#grey has 14 characters: the last 5 match, and the first 9 name the
            // base sprite.
            if (name.size() <= suffix.size() ||
                name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
                continue;
            auto base = idx.sprites.find(name.substr(0, name.size() - suffix.size()));
            if (base == idx.sprites.end()) {
                fail(p + ": " + name + " has no sprite it is the grey version of");
                continue;
            }
            const SpriteRect& o = base->second;
            const Image* sheet = sheetOf(r);
            if (o.image != r.image || o.w != r.w || o.h != r.h || o.border != r.border ||
                o.pivot != r.pivot || !sheet) {
                fail(p + ": " + name + " differs from " + base->first + " in page, size or frame");
                continue;
            }
            if (o.x + o.w > sheet->w || o.y + o.h > sheet->h || r.x + r.w > sheet->w ||
                r.y + r.h > sheet->h)
                continue;  // reported above
            // The grey is worked out again from the base sprite's pixels as stored in the PNG, by
            // the same GreyVersion that made the sprite, so a change to its rounding affects both
            // sides.
            Sprite from;
            from.img = Crop(*sheet, o.x, o.y, o.w, o.h);
            const Image want = GreyVersion(from).img;
            float worst = 0;
            for (int y = 0; y < r.h; ++y)
                for (int x = 0; x < r.w; ++x) {
                    const Px &a = want.At(x, y), &b = sheet->At(r.x + x, r.y + y);
                    // GreyVersion writes one value to red, green and blue, so red stands for all
                    // three. The limit of 1.5/255 below lets a difference of one 8-bit step pass
                    // and stops two.
                    worst = std::max({worst, std::abs(a.r - b.r), std::abs(a.a - b.a)});
                }
            if (worst > 1.5f / 255.f) fail(p + ": " + name + " is not the grey of " + base->first);
        }
    }
    for (int n = 1; n <= kWallpaperCount; ++n) {
        Image w;
        std::string f = dir + "/Wallpapers/WallPaper_" + std::to_string(n) + ".png";
        if (!LoadPng(f, w))
            fail("cannot load " + f);
        else if (w.w != kWallpaperW || w.h != kWallpaperH)
            fail(f + " is not 1080 x 1920");
    }
    for (const char* e : {"Eff_Flower", "Eff_Coin", "Eff_Diamond", "Eff_Rays", "Eff_Confetti"}) {
        Image w;
        std::string f = dir + "/Effect/" + e + ".png";
        if (!LoadPng(f, w) || w.Empty()) fail("cannot load " + f);
    }
    {
        Image icon;
        std::string f = dir + "/UI/AppIcon.png";
        if (!LoadPng(f, icon))
            fail("cannot load " + f);
        else if (icon.w != 512 || icon.h != 512)
            fail(f + " is not 512 x 512");
    }
    for (const std::string& e : errors) std::fprintf(stderr, "tt-art check: %s\n", e.c_str());
    if (errors.empty()) std::printf("tt-art check: %s is complete\n", dir.c_str());
    return errors.empty() ? 0 : 1;
}

// Returns 2, so a wrong command line can be told from a failed run, which returns 1.
int Usage() {
    std::fprintf(stderr,
                 "usage: tt-art OUTDIR\n"
                 "       tt-art --contact-sheet OUT.png [--vision grey|deutan]\n"
                 "       tt-art --check DIR\n");
    return 2;
}

int Run(int argc, char** argv) {
    if (argc < 2) return Usage();
    std::string a1 = argv[1];
    // Handled before the fonts are opened: checking reads files and draws no text, so it works
    // where the fonts can't be opened.
    if (a1 == "--check") return argc == 3 ? Check(argv[2]) : Usage();
    Fonts fonts;
    std::string error;
    if (!fonts.Open(error)) {
        std::fprintf(stderr, "tt-art: %s\n", error.c_str());
        return 1;
    }
    if (a1 == "--contact-sheet") {
        // Either no option at all (argc 3) or --vision with its value (argc 5); --vision without a
        // value has argc 4 and gets the usage text.
        if (argc != 3 && !(argc == 5 && std::strcmp(argv[3], "--vision") == 0)) return Usage();
        return ContactSheet(argv[2], argc == 5 ? argv[4] : "", fonts);
    }
    // Refuses a lone argument that starts with two dashes, so a mistyped option isn't taken for a
    // folder name.
    if (argc != 2 || a1.rfind("--", 0) == 0) return Usage();
    return Generate(a1, fonts);
}

}  // namespace
}  // namespace Art

int main(int argc, char** argv) {
    // SDL_Init(0) starts no subsystem, so no window or display is needed.
    if (SDL_Init(0) != 0 || TTF_Init() != 0) {
        std::fprintf(stderr, "tt-art: SDL start failed: %s\n", SDL_GetError());
        return 1;
    }
    IMG_Init(IMG_INIT_PNG);
    // The Fonts object lives inside Run and is destroyed when it returns, before TTF_Quit below.
    // Moving it out here would reverse that order.
    int rc = Art::Run(argc, argv);
    IMG_Quit();
    TTF_Quit();
    SDL_Quit();
    return rc;
}
