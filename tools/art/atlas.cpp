/*
 * Packs sprites into one PNG per page, writes a JSON index of where each landed, and reads such an
 * index back. WriteAtlas groups the sprites by page and hands each group to WritePage, which tries
 * a range of widths with Pack, keeps the smallest sheet and paints it. The placements then return
 * to the input order of the sprites and go into the index, which is written after the pages.
 * ReadAtlasIndex parses that format with Reader, whose sticky ok flag gathers errors until the
 * end, so a change to the written fields has to be matched there.
 */
#include "atlas.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <numeric>
#include <sstream>

namespace Art {

namespace {

// Top-left corner of the sprite's own pixels; the repeated edge texels lie outside it.
struct Placement {
    int x, y;
};

// Shelf packing; returns the atlas height, or -1 when it does not fit.
int Pack(const std::vector<const Sprite*>& sprites, int width, std::vector<Placement>& at) {
    // Indices are sorted instead of sprites, so at[i] still belongs to sprites[i]. The stable sort
    // keeps equal heights in input order, which makes the layout repeatable.
    std::vector<size_t> order(sprites.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return sprites[a]->img.h > sprites[b]->img.h; });
    // WritePage calls this many times with the same vector, so earlier placements are wiped first.
    at.assign(sprites.size(), {0, 0});
    // Half the padding at the image's edges too: every sprite has its edge texels repeated
    // round it, wherever it lands, so a copy filtered at its edge reads the same neighbours.
    constexpr int kMargin = kAtlasPadding / 2;
    int x = kMargin, y = kMargin, shelf = 0;
    for (size_t i : order) {
        const Image& im = sprites[i]->img;
        if (im.w + 2 * kMargin > width) return -1;
        // The test on x keeps the first sprite of a shelf from opening another one. With width 100
        // and margin 1, a 60 px sprite moves x to 63; a 36 px one still fits (63 + 36 + 1 = 100),
        // while a 37 px one wraps.
        if (x > kMargin && x + im.w + kMargin > width) {
            y += shelf + kAtlasPadding;
            x = kMargin, shelf = 0;
        }
        at[i] = {x, y};
        x += im.w + kAtlasPadding;
        shelf = std::max(shelf, im.h);
    }
    return y + shelf + kMargin;
}

// %g drops trailing zeros, so a pivot of 0.5 is written as 0.5 and not 0.500000.
std::string Num(float v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", double(v));
    return buf;
}

// Just enough JSON for the index this tool writes: objects, arrays, strings, numbers.
struct Reader {
    // Held by reference: the text must outlive the Reader.
    const std::string& s;
    size_t i = 0;
    // Once false it stays false; the methods still return something, so callers test it in their
    // loops and at the end.
    bool ok = true;
    void Ws() {
        while (i < s.size() && (s[i] == ' ' || s[i] == '\n' || s[i] == '\r' || s[i] == '\t')) ++i;
    }
    // Skips white space, then consumes c only if it is next. A mismatch does not clear ok, since
    // some callers use it merely to probe.
    bool Eat(char c) {
        Ws();
        if (i < s.size() && s[i] == c) return ++i, true;
        return false;
    }
    std::string Str() {
        std::string out;
        if (!Eat('"')) return ok = false, out;
        while (i < s.size() && s[i] != '"') {
            // An escape yields the following character as it is, which suits quotes and
            // backslashes; \n would come out as the letter n.
            if (s[i] == '\\' && i + 1 < s.size()) ++i;
            out += s[i++];
        }
        if (i >= s.size()) ok = false;
        ++i;
        return out;
    }
    double Number() {
        Ws();
        size_t used = 0;
        double v = 0;
        try {
            // The 32 character window avoids copying the rest of the text for each number. An
            // index past the end makes substr throw, and the catch turns that into ok = false as
            // well.
            v = std::stod(s.substr(i, 32), &used);
        } catch (...) {
            ok = false;
        }
        i += used;
        return v;
    }
    std::vector<double> Numbers() {
        std::vector<double> v;
        if (!Eat('[')) return ok = false, v;
        if (Eat(']')) return v;
        do v.push_back(Number());
        while (ok && Eat(','));
        if (!Eat(']')) ok = false;
        return v;
    }
};

}  // namespace

namespace {

// Packs one page into `file`; `at` gets each sprite's place.
bool WritePage(const std::vector<const Sprite*>& sprites, const std::string& path,
               const std::string& file, std::vector<Placement>& at, std::string& error) {
    // The narrowest of the widths whose page has the fewest pixels: every page's pixels are
    // held in memory while a screen draws from it, so a tighter page is a smaller game.
    int widest = 1;
    for (const Sprite* s : sprites) widest = std::max(widest, s->img.w);
    int width = 0, height = -1;
    long best = 0;
    // Starts at the widest sprite plus padding, rounded up to a multiple of 4: 101 px gives 104.
    for (int w = (widest + kAtlasPadding + 3) / 4 * 4; w <= kAtlasMaxSide; w += 4) {
        const int h = Pack(sprites, w, at);
        if (h < 0 || h > kAtlasMaxSide) continue;
        const long pixels = long(w) * ((h + 3) / 4 * 4);
        // The strict comparison keeps the narrower width on a tie, as widths are tried in rising
        // order.
        if (height < 0 || pixels < best) width = w, height = h, best = pixels;
    }
    if (height < 0) {
        error = path + ": sprites do not fit in " + std::to_string(kAtlasMaxSide) + " px";
        return false;
    }
    // The vector holds the layout of the last width tried, so the winning width is packed again.
    height = Pack(sprites, width, at);
    height = (height + 3) / 4 * 4;
    Image sheet(width, height);
    constexpr int kExtrude = kAtlasPadding / 2;  // half the gap each, so neighbours never meet
    for (size_t i = 0; i < sprites.size(); ++i) {
        const Image& im = sprites[i]->img;
        // Runs one texel past each side and clamps the source: a 10 px wide sprite covers x = -1
        // to 10, repeating columns 0 and 9.
        for (int y = -kExtrude; y < im.h + kExtrude; ++y)
            for (int x = -kExtrude; x < im.w + kExtrude; ++x) {
                int sx = at[i].x + x, sy = at[i].y + y;
                if (sx < 0 || sy < 0 || sx >= width || sy >= height) continue;
                sheet.At(sx, sy) = im.At(std::clamp(x, 0, im.w - 1), std::clamp(y, 0, im.h - 1));
            }
    }
    if (!SavePng(sheet, file, true)) {
        error = "cannot write " + file;
        return false;
    }
    return true;
}

}  // namespace

bool WriteAtlas(const std::vector<Sprite>& sprites, const std::string& root,
                const std::string& path, std::string& error) {
    std::string base = path.substr(path.find_last_of('/') + 1);
    std::string dir = root + "/" + path.substr(0, path.find_last_of('/'));
    if (!MakeDirs(dir)) {
        error = "cannot create " + dir;
        return false;
    }
    // The main page comes first and is written even if no sprite uses it, because the index names
    // its image.
    std::vector<std::string> pages{""};
    for (const Sprite& s : sprites)
        if (std::find(pages.begin(), pages.end(), s.page) == pages.end()) pages.push_back(s.page);
    std::vector<Placement> at(sprites.size());
    std::vector<std::string> imageOf(sprites.size());
    for (const std::string& page : pages) {
        std::vector<const Sprite*> members;
        // Maps a position within the page back to the position in sprites.
        std::vector<size_t> index;
        for (size_t i = 0; i < sprites.size(); ++i)
            if (sprites[i].page == page) members.push_back(&sprites[i]), index.push_back(i);
        // Base "Icon" with page "Board" gives "Icon_Board.png".
        std::string image = base + (page.empty() ? "" : "_" + page) + ".png";
        std::vector<Placement> placed;
        if (!WritePage(members, path, dir + "/" + image, placed, error)) return false;
        for (size_t k = 0; k < index.size(); ++k)
            at[index[k]] = placed[k], imageOf[index[k]] = image;
    }
    std::ostringstream js;
    js << "{\n  \"Image\": \"" << base << ".png\",\n  \"Sprites\": {";
    for (size_t i = 0; i < sprites.size(); ++i) {
        const Sprite& s = sprites[i];
        js << (i ? ",\n" : "\n") << "    \"" << s.name << "\": {";
        // Left out for the main page; the reader then leaves SpriteRect::image empty.
        if (!s.page.empty()) js << "\"image\": \"" << imageOf[i] << "\", ";
        js << "\"x\": " << at[i].x << ", \"y\": " << at[i].y << ", \"w\": " << s.img.w
           << ", \"h\": " << s.img.h << ", \"border\": [" << s.border[0] << ", " << s.border[1]
           << ", " << s.border[2] << ", " << s.border[3] << "], \"pivot\": [" << Num(s.pivot[0])
           << ", " << Num(s.pivot[1]) << "]}";
    }
    js << "\n  }\n}\n";
    std::ofstream f(root + "/" + path + ".json", std::ios::binary);
    f << js.str();
    if (!f) {
        error = "cannot write " + path + ".json";
        return false;
    }
    return true;
}

bool ReadAtlasIndex(const std::string& jsonFile, AtlasIndex& out, std::string& error) {
    std::ifstream f(jsonFile, std::ios::binary);
    if (!f) {
        error = "cannot read " + jsonFile;
        return false;
    }
    std::stringstream ss;
    ss << f.rdbuf();
    std::string text = ss.str();
    Reader r{text};
    // Starts from an empty index; after a failure it may hold the entries read so far.
    out = {};
    bool haveSprites = false;
    if (!r.Eat('{')) r.ok = false;
    while (r.ok && !r.Eat('}')) {
        std::string key = r.Str();
        if (!r.Eat(':')) r.ok = false;
        if (key == "Image") {
            out.image = r.Str();
        } else if (key == "Sprites") {
            haveSprites = true;
            if (!r.Eat('{')) r.ok = false;
            while (r.ok && !r.Eat('}')) {
                std::string name = r.Str();
                SpriteRect rc;
                if (!r.Eat(':') || !r.Eat('{')) r.ok = false;
                while (r.ok && !r.Eat('}')) {
                    std::string field = r.Str();
                    if (!r.Eat(':')) r.ok = false;
                    if (field == "image") {
                        rc.image = r.Str();
                    } else if (field == "border" || field == "pivot") {
                        auto v = r.Numbers();
                        if (field == "border" && v.size() == 4)
                            for (int k = 0; k < 4; ++k) rc.border[size_t(k)] = int(v[size_t(k)]);
                        else if (field == "pivot" && v.size() == 2)
                            rc.pivot = {float(v[0]), float(v[1])};
                        else
                            r.ok = false;
                    } else {
                        // Other field names must hold a number too, which is read and dropped if
                        // the name is not known.
                        int v = int(r.Number());
                        if (field == "x")
                            rc.x = v;
                        else if (field == "y")
                            rc.y = v;
                        else if (field == "w")
                            rc.w = v;
                        else if (field == "h")
                            rc.h = v;
                    }
                    // The result is ignored, so a comma between entries is optional here.
                    r.Eat(',');
                }
                // Two sprites with one name would hide each other in the map, so a duplicate makes
                // the index malformed.
                if (out.sprites.count(name)) r.ok = false;
                out.sprites[name] = rc;
                r.Eat(',');
            }
        } else {
            r.ok = false;
        }
        r.Eat(',');
    }
    if (!r.ok || out.image.empty() || !haveSprites) {
        error = jsonFile + ": malformed atlas index";
        return false;
    }
    return true;
}

}  // namespace Art
