#pragma once
// Fonts found by fontconfig: "Noto Sans CJK SC" (the .ttc also holds the TC face, and a Bold
// .ttc when installed) and "Noto Color Emoji" (a bitmap colour font with one strike, scaled
// once per size when a run is cached). SDL_ttf has no fallback, so text is split into runs
// per face (text_layout.h). Rendered runs are cached and shared by every label.
#include <list>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/text.h"

typedef struct _TTF_Font TTF_Font;
struct SDL_Surface;

namespace Engine {

struct FontKey {
    int size = 40;
    bool bold = false;
    bool emoji = false;
    TextScript script = TextScript::Simplified;
    int outline = 0;
    auto operator<=>(const FontKey&) const = default;
};

class Fonts {
public:
    struct FaceFile;
    struct Faces;
    // The machine's faces (fontconfig; a page's own files in the browser).
    Fonts();
    // Given faces (tests).
    explicit Fonts(const Faces& faces);
    ~Fonts();
    Fonts(const Fonts&) = delete;
    Fonts& operator=(const Fonts&) = delete;

    // False when the CJK face could not be found or opened (text then draws nothing).
    [[nodiscard]] bool valid() const { return !cjkFile_.empty(); }
    [[nodiscard]] bool hasEmoji() const { return !emojiFile_.empty(); }
    [[nodiscard]] const std::string& cjkFile() const { return cjkFile_; }
    [[nodiscard]] const std::string& emojiFile() const { return emojiFile_; }

    // The face for a key, set to its size, outline and style until the next call (one face is
    // open per font file); for emoji the size is ignored (one strike).
    TTF_Font* Font(const FontKey& key);
    // Whether the CJK face has a glyph for the code point.
    bool CjkHas(char32_t cp);
    // Width in pixels of `text` drawn with `key` (emoji scaled to key.size).
    int Measure(const FontKey& key, std::string_view text);
    // Ascent and line height in pixels for a size.
    int Ascent(int size, bool bold);
    int LineSkip(int size, bool bold);
    // White glyphs of `text` (colour glyphs for emoji, scaled to key.size); owned by the cache
    // and good until the next call.
    SDL_Surface* RenderRun(const FontKey& key, std::string_view text);

    [[nodiscard]] size_t cachedRuns() const { return runs_.size(); }
    [[nodiscard]] size_t cachedRunBytes() const { return runBytes_; }

    // Changes when faces were opened anew (a face's full file arrived after its first cut, see
    // below): laid-out text then lays itself out again.
    [[nodiscard]] int generation() const { return generation_; }
    // Looks whether a face that was missing or drawn from its first cut has arrived.
    void Refresh();

    // A font file and the face in it. `first` is a smaller cut of the same face (the characters
    // of one language) that a page has from the start, used until `file` arrives.
    struct FaceFile {
        std::string file;
        int index = 0;
        std::string first;
    };
    // Simplified and Traditional, regular and bold; an empty bold is drawn from the regular.
    struct Faces {
        FaceFile cjk[2], cjkBold[2];
        std::string emoji;
    };

private:
    // The file to open for a face now: its own, else its first cut; "" when neither is there.
    std::string FileFor(const FaceFile& face);
    void Reset();
    FaceFile cjk_[2], cjkBold_[2];
    std::string cjkFile_, emojiFile_;
    int emojiStrike_ = 136;
    // Open faces: SC regular, SC bold, TC regular, TC bold, emoji.
    struct Face {
        TTF_Font* font = nullptr;
        bool tried = false;
        int size = 0, outline = 0, style = 0;
    };
    Face faces_[5];
    struct Metrics {
        int ascent, lineSkip;
    };
    const Metrics& MetricsOf(int size, bool bold);
    std::unordered_map<int, Metrics> metrics_;
    std::unordered_map<char32_t, bool> cjkHas_;
    // Rendered runs, least recently used first.
    struct Run {
        std::string key;
        SDL_Surface* surface;
        size_t bytes;
    };
    std::list<Run> lru_;
    size_t runBytes_ = 0;
    std::unordered_map<std::string, std::list<Run>::iterator> runs_;
    std::string scratch_;
    bool ttfInit_ = false;
    // Full faces on their way, missing or drawn from their first cut meanwhile.
    std::vector<std::string> waitingFor_;
    int seenArrivals_ = -1;
    int generation_ = 0;
};

}  // namespace Engine
