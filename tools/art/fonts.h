#pragma once
#include <string>

#include "canvas.h"

typedef struct _TTF_Font TTF_Font;

namespace Art {

// The two font families the art is made from, found through fontconfig.
class Fonts {
public:
    Fonts() = default;
    Fonts(const Fonts&) = delete;
    Fonts& operator=(const Fonts&) = delete;
    ~Fonts();

    bool Open(std::string& error);
    // One emoji code point at the font's native strike, cropped to its visible pixels.
    Image Emoji(uint32_t codepoint) const;
    // The emoji scaled once so its longer side is `fit`, centred on a transparent box x box.
    Image EmojiFit(uint32_t codepoint, int box, int fit) const;
    // A line of text, cropped to its visible pixels.
    Image Text(const std::string& utf8, int pixelSize, Color color, bool bold) const;

    std::string emojiFile, cjkFile, cjkBoldFile;

private:
    TTF_Font* emoji_ = nullptr;
    TTF_Font* cjk_ = nullptr;
    TTF_Font* cjkBold_ = nullptr;
};

}  // namespace Art
