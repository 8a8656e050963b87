#pragma once
// QR-code pictures (ISO/IEC 18004, through libqrencode): error correction L in the smallest
// version that holds the text, a quiet zone of 4 light modules, 20 × 20 pixels per module.
// Every screen that shows a QR code (the QR dialog, the account screens, house adverts) uses
// this one generator.
#include <string_view>
#include <vector>

#include "engine/math.h"
#include "engine/texture.h"

namespace CorePlugin::QR {

class QRGenerator {
public:
    static constexpr int kModulePixels = 20;
    static constexpr int kQuietZone = 4;

    // The module matrix, row 0 at the top: true for dark. Empty when the text is empty or too
    // long for a QR code (logged).
    struct Matrix {
        int size = 0;  // modules per side, without the quiet zone
        std::vector<bool> dark;
        [[nodiscard]] bool At(int row, int col) const {
            return dark[static_cast<size_t>(row) * size + col];
        }
    };
    [[nodiscard]] static Matrix Encode(std::string_view text);

    // The picture, (size + 8) × 20 pixels square, black on white; null when Encode is empty.
    [[nodiscard]] static Engine::TexturePtr EncodeString(std::string_view text);
    [[nodiscard]] static Engine::TexturePtr EncodeString(std::string_view text, Engine::Color dark,
                                                         Engine::Color light);
};

}  // namespace CorePlugin::QR
