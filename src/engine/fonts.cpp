#include "engine/fonts.h"

#include <SDL.h>
#include <SDL_ttf.h>
#ifndef __EMSCRIPTEN__
#include <fontconfig/fontconfig.h>
#endif

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "engine/log.h"
#include "engine/paths.h"
#include "engine/resources.h"

namespace Engine {
namespace {

// Rendered runs are kept up to this many bytes of pixels: a label re-rendered soon finds its
// runs, and a long session does not keep every run it ever drew.
constexpr size_t kCachedRunBytes = size_t(2) << 20;
// Emoji are drawn this much taller than the font size, like the CJK face's glyphs.
constexpr float kEmojiHeight = 1.1f;

#ifndef __EMSCRIPTEN__
// The file and face index fontconfig gives for a family, or nothing when it falls back to
// another family.
bool Match(const char* family, bool bold, std::string& file, int& index) {
    FcPattern* pat = FcPatternCreate();
    FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
    FcPatternAddInteger(pat, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcConfigSubstitute(nullptr, pat, FcMatchPattern);
    FcDefaultSubstitute(pat);
    FcResult result;
    FcPattern* match = FcFontMatch(nullptr, pat, &result);
    FcPatternDestroy(pat);
    bool ok = false;
    if (match) {
        FcChar8* f = nullptr;
        FcChar8* fam = nullptr;
        int idx = 0, weight = 0;
        if (FcPatternGetString(match, FC_FILE, 0, &f) == FcResultMatch &&
            FcPatternGetString(match, FC_FAMILY, 0, &fam) == FcResultMatch &&
            std::string(reinterpret_cast<char*>(fam)) == family) {
            FcPatternGetInteger(match, FC_INDEX, 0, &idx);
            FcPatternGetInteger(match, FC_WEIGHT, 0, &weight);
            ok = !bold || weight >= FC_WEIGHT_BOLD;
            if (ok) file = reinterpret_cast<char*>(f), index = idx;
        }
        FcPatternDestroy(match);
    }
    return ok;
}
#endif

}  // namespace

namespace {

// Where the faces are on this machine. fontconfig is asked once per process and then shut
// down again, so it holds no memory for the rest of the run.
using FaceFiles = Fonts::Faces;

#ifdef __EMSCRIPTEN__
// The page carries its own faces, cut down to the game's characters at build time.
const FaceFiles& FindFaceFiles() {
    static const FaceFiles files = [] {
        FaceFiles f;
        const std::string dir = Paths::AssetsDir() + "/fonts/";
        const char* scripts[2] = {"sc", "tc"};
        for (int s = 0; s < 2; ++s) {
            for (const char* weight : {"-regular.otf", "-bold.otf"}) {
                Fonts::FaceFile& face = weight[1] == 'r' ? f.cjk[s] : f.cjkBold[s];
                face = {dir + scripts[s] + weight, 0, dir + "first/" + scripts[s] + weight};
            }
        }
        return f;
    }();
    return files;
}
#else
const FaceFiles& FindFaceFiles() {
    static const FaceFiles files = [] {
        FaceFiles f;
        const char* families[2] = {"Noto Sans CJK SC", "Noto Sans CJK TC"};
        for (int s = 0; s < 2; ++s) {
            if (!Match(families[s], false, f.cjk[s].file, f.cjk[s].index)) f.cjk[s] = f.cjk[0];
            if (!Match(families[s], true, f.cjkBold[s].file, f.cjkBold[s].index)) f.cjkBold[s] = {};
        }
        int emojiIndex = 0;
        Match("Noto Color Emoji", false, f.emoji, emojiIndex);
        FcFini();
        return f;
    }();
    return files;
}
#endif

}  // namespace

Fonts::Fonts() : Fonts(FindFaceFiles()) {}

Fonts::Fonts(const Faces& files) {
    ttfInit_ = TTF_Init() == 0;
    if (!ttfInit_) {
        Log::Error("fonts: {}", TTF_GetError());
        return;
    }
    for (int s = 0; s < 2; ++s) {
        cjk_[s] = files.cjk[s];
        cjkBold_[s] = files.cjkBold[s];
    }
    cjkFile_ = cjk_[0].file;
    emojiFile_ = files.emoji;
    if (cjkFile_.empty()) Log::Error("fonts: \"Noto Sans CJK SC\" not found");
    if (emojiFile_.empty()) Log::Warning("fonts: \"Noto Color Emoji\" not found");
}

Fonts::~Fonts() {
    for (auto& run : lru_) SDL_FreeSurface(run.surface);
    for (Face& face : faces_)
        if (face.font) TTF_CloseFont(face.font);
    if (ttfInit_) TTF_Quit();
}

TTF_Font* Fonts::Font(const FontKey& keyIn) {
    FontKey key = keyIn;
    key.size = std::clamp(key.size, 1, 400);
    // One open face per file, set to the size, outline and style asked for: a CJK face holds
    // a few megabytes of tables, and a screen uses a dozen sizes.
    int slot = 0;
    const FaceFile* file = nullptr;
    std::string path;
    bool synthesiseBold = false;
    if (key.emoji) {
        // A bitmap font: the size picks the strike (clamped to the one there is).
        key = {emojiStrike_, false, true, TextScript::Simplified, 0};
        slot = 4;
    } else {
        const int s = key.script == TextScript::Traditional ? 1 : 0;
        // On a page a face's full file may still be on its way: its first cut meanwhile.
        const std::string bold = key.bold ? FileFor(cjkBold_[s]) : std::string();
        const bool boldFile = !bold.empty();
        synthesiseBold = key.bold && !boldFile;
        slot = s * 2 + (boldFile ? 1 : 0);
        file = boldFile ? &cjkBold_[s] : &cjk_[s];
        path = boldFile ? bold : FileFor(*file);
        // A face on its way: tried again once it is there.
        if (path.empty() && !waitingFor_.empty()) return nullptr;
    }
    Face& face = faces_[size_t(slot)];
    if (!face.tried) {
        face.tried = true;
        if (key.emoji) path = emojiFile_;
        const int index = key.emoji ? 0 : file->index;
        if (!path.empty()) face.font = TTF_OpenFontIndex(path.c_str(), key.size, index);
        if (face.font) {
            face.size = key.size;
            TTF_SetFontHinting(face.font, TTF_HINTING_LIGHT);
        } else if (!path.empty()) {
            Log::Error("fonts: cannot open a face: {}", TTF_GetError());
        }
    }
    if (!face.font) return nullptr;
    // Each of these drops the face's glyph cache in SDL_ttf: only what differs is set.
    if (face.size != key.size && TTF_SetFontSize(face.font, key.size) == 0) face.size = key.size;
    if (face.outline != key.outline) TTF_SetFontOutline(face.font, face.outline = key.outline);
    const int style = synthesiseBold ? TTF_STYLE_BOLD : TTF_STYLE_NORMAL;
    if (face.style != style) TTF_SetFontStyle(face.font, face.style = style);
    return face.font;
}

std::string Fonts::FileFor(const FaceFile& face) {
    if (face.file.empty() || face.first.empty()) return face.file;
    // Only a page has first cuts; its full faces come after the start.
    std::error_code error;
    if (std::filesystem::is_regular_file(face.file, error)) return face.file;
    // With its first cut there, the full face can wait for the background stream.
    const bool cut = std::filesystem::is_regular_file(face.first, error);
    if (Resources::ArrivingFile(face.file, cut ? Resources::Need::Soon : Resources::Need::Now)) {
        if (std::find(waitingFor_.begin(), waitingFor_.end(), face.file) == waitingFor_.end())
            waitingFor_.push_back(face.file);
        return cut ? face.first : std::string();
    }
    return face.file;
}

void Fonts::Refresh() {
    if (waitingFor_.empty()) return;
    int arrivals = Resources::Arrivals();
    if (arrivals == seenArrivals_) return;
    seenArrivals_ = arrivals;
    std::error_code error;
    for (const std::string& file : waitingFor_) {
        if (!std::filesystem::is_regular_file(file, error)) continue;
        // A face is there in full now: every font opens again and text lays itself out again.
        Reset();
        return;
    }
}

void Fonts::Reset() {
    for (auto& run : lru_) SDL_FreeSurface(run.surface);
    lru_.clear();
    runs_.clear();
    for (Face& face : faces_) {
        if (face.font) TTF_CloseFont(face.font);
        face = {};
    }
    cjkHas_.clear();
    waitingFor_.clear();
    ++generation_;
}

bool Fonts::CjkHas(char32_t cp) {
    if (auto it = cjkHas_.find(cp); it != cjkHas_.end()) return it->second;
    // Size has no bearing on which glyphs exist, so one size serves for all. Only the regular
    // Simplified face is asked, whatever script the text will use.
    TTF_Font* f = Font({40});
    bool has = f && TTF_GlyphIsProvided32(f, Uint32(cp));
    cjkHas_[cp] = has;
    return has;
}

int Fonts::Measure(const FontKey& key, std::string_view text) {
    TTF_Font* f = Font(key);
    if (!f || text.empty()) return 0;
    // SDL_ttf needs a terminating NUL, which a string_view may lack; reusing the member saves an
    // allocation per call.
    scratch_.assign(text);
    int w = 0, h = 0;
    if (TTF_SizeUTF8(f, scratch_.c_str(), &w, &h) != 0) return 0;
    // Has to use the same scale as RenderRun, or layout and drawing would disagree. At size 40 the
    // target height is 44, so a run measured as 150 by 110 counts as 60 wide.
    if (key.emoji && h > 0) return int(std::lround(w * (key.size * kEmojiHeight / h)));
    return w;
}

const Fonts::Metrics& Fonts::MetricsOf(int size, bool bold) {
    const int key = size * 2 + (bold ? 1 : 0);
    if (auto it = metrics_.find(key); it != metrics_.end()) return it->second;
    TTF_Font* f = Font({size, bold});
    Metrics m{f ? TTF_FontAscent(f) : size, f ? TTF_FontLineSkip(f) : int(size * 1.4f)};
    return metrics_.emplace(key, m).first->second;
}

int Fonts::Ascent(int size, bool bold) {
    return MetricsOf(size, bold).ascent;
}

int Fonts::LineSkip(int size, bool bold) {
    return MetricsOf(size, bold).lineSkip;
}

SDL_Surface* Fonts::RenderRun(const FontKey& key, std::string_view text) {
    if (text.empty()) return nullptr;
    std::string id = fmt::format("{}|{}|{}|{}|{}|", key.size, int(key.bold), int(key.emoji),
                                 int(key.script), key.outline);
    id.append(text);
    if (auto it = runs_.find(id); it != runs_.end()) {
        lru_.splice(lru_.end(), lru_, it->second);
        return it->second->surface;
    }
    TTF_Font* f = Font(key);
    if (!f) return nullptr;
    std::string str(text);
    SDL_Surface* raw = TTF_RenderUTF8_Blended(f, str.c_str(), SDL_Color{255, 255, 255, 255});
    if (!raw) return nullptr;
    SDL_Surface* surface = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(raw);
    if (surface && key.emoji && surface->h > 0) {
        // Scaled once here, never per frame.
        float k = key.size * kEmojiHeight / float(surface->h);
        int w = std::max(1, int(std::lround(surface->w * k))),
            h = std::max(1, int(std::lround(surface->h * k)));
        SDL_Surface* scaled = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
        if (scaled && SDL_SoftStretchLinear(surface, nullptr, scaled, nullptr) == 0) {
            SDL_FreeSurface(surface);
            surface = scaled;
        } else if (scaled) {
            SDL_FreeSurface(scaled);
        }
    }
    if (!surface) return nullptr;
    const size_t bytes = size_t(surface->pitch) * size_t(surface->h);
    while (!lru_.empty() && runBytes_ + bytes > kCachedRunBytes) {
        runs_.erase(lru_.front().key);
        runBytes_ -= lru_.front().bytes;
        SDL_FreeSurface(lru_.front().surface);
        lru_.pop_front();
    }
    lru_.push_back({id, surface, bytes});
    runBytes_ += bytes;
    runs_[id] = std::prev(lru_.end());
    return surface;
}

}  // namespace Engine
