/*
 * Turns text into a matrix of dark and light modules with libqrencode and paints that matrix into
 * an SDL surface wrapped as a texture. Both picture calls end in the one that takes colours, which
 * reads a matrix of size 0 as "nothing to show" and returns null. No state is kept between calls.
 */
#include "engine/qr_generator.h"

#include <SDL.h>
#include <qrencode.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <string>

#include "engine/log.h"

namespace CorePlugin::QR {

namespace {

Uint8 Channel(float v) {
    // Clamped before scaling, so a value outside 0..1 saturates instead of wrapping round in the
    // byte; 0.5 gives 127.5, rounded to 128.
    return static_cast<Uint8>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}

}  // namespace

QRGenerator::Matrix QRGenerator::Encode(std::string_view text) {
    Matrix m;
    if (text.empty()) return m;
    // The copy supplies the terminating NUL that c_str() needs and a string_view does not promise.
    const std::string s(text);
    // Texts with a NUL byte cannot go through the segmenting encoder; encode them as bytes.
    QRcode* code =
        s.find('\0') == std::string::npos
            ? QRcode_encodeString(s.c_str(), 0, QR_ECLEVEL_L, QR_MODE_8, 1)
            : QRcode_encodeData(static_cast<int>(s.size()),
                                reinterpret_cast<const unsigned char*>(s.data()), 0, QR_ECLEVEL_L);
    if (!code) {
        Engine::Log::Error("[QR] cannot encode {} bytes: {}", s.size(),
                           errno == ERANGE ? "too long for a QR code" : "encoder failed");
        return m;
    }
    m.size = code->width;
    m.dark.resize(static_cast<size_t>(m.size) * m.size);
    // The encoder gives one byte per module, and only its lowest bit tells dark from light, so the
    // other bits are masked off.
    for (size_t i = 0; i < m.dark.size(); ++i) m.dark[i] = (code->data[i] & 1) != 0;
    QRcode_free(code);
    return m;
}

Engine::TexturePtr QRGenerator::EncodeString(std::string_view text) {
    return EncodeString(text, Engine::Color::Black(), Engine::Color::White());
}

Engine::TexturePtr QRGenerator::EncodeString(std::string_view text, Engine::Color dark,
                                             Engine::Color light) {
    const Matrix m = Encode(text);
    if (m.size == 0) return nullptr;
    const int modules = m.size + 2 * kQuietZone;
    // The smallest code has 21 modules a side: 21 + 8 = 29 with the quiet zone, so 580 pixels.
    const int side = modules * kModulePixels;
    SDL_Surface* surface =
        SDL_CreateRGBSurfaceWithFormat(0, side, side, 32, SDL_PIXELFORMAT_RGBA32);
    if (!surface) {
        Engine::Log::Error("[QR] no surface of {} pixels: {}", side, SDL_GetError());
        return nullptr;
    }
    const Uint32 darkPx = SDL_MapRGBA(surface->format, Channel(dark.r), Channel(dark.g),
                                      Channel(dark.b), Channel(dark.a));
    const Uint32 lightPx = SDL_MapRGBA(surface->format, Channel(light.r), Channel(light.g),
                                       Channel(light.b), Channel(light.a));
    // Filling everything with the light colour also paints the quiet zone; the loop then adds the
    // dark modules only.
    SDL_FillRect(surface, nullptr, lightPx);
    for (int row = 0; row < m.size; ++row)
        for (int col = 0; col < m.size; ++col) {
            if (!m.At(row, col)) continue;
            SDL_Rect r{(col + kQuietZone) * kModulePixels, (row + kQuietZone) * kModulePixels,
                       kModulePixels, kModulePixels};
            SDL_FillRect(surface, &r, darkPx);
        }
    return std::make_shared<Engine::Texture>(surface, "QRCode");
}

}  // namespace CorePlugin::QR
