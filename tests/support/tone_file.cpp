/*
 * Synthesises a sine tone and writes it behind a hand-built 44-byte WAV header.
 */
#include "support/tone_file.h"

#include <cmath>
#include <cstdint>
#include <fstream>
#include <vector>

namespace TestSupport {

void WriteToneWav(const std::filesystem::path& file, float seconds) {
    const uint32_t rate = 22050;
    // A fraction of a sample is cut off.
    const auto samples = static_cast<uint32_t>(seconds * rate);
    std::vector<int16_t> pcm(samples);
    for (uint32_t i = 0; i < samples; ++i)
        pcm[i] = static_cast<int16_t>(8000 * std::sin(2 * 3.14159265 * 440 * i / rate));
    auto u32 = [](std::ofstream& o, uint32_t v) { o.write(reinterpret_cast<char*>(&v), 4); };
    auto u16 = [](std::ofstream& o, uint16_t v) { o.write(reinterpret_cast<char*>(&v), 2); };
    std::ofstream o(file, std::ios::binary);
    o.write("RIFF", 4);
    // Counts the bytes after this field: 36 of header plus two per sample. One second gives 36 +
    // 44100 = 44136.
    u32(o, 36 + samples * 2);
    o.write("WAVEfmt ", 8);
    u32(o, 16);
    u16(o, 1);  // PCM
    u16(o, 1);  // mono
    u32(o, rate);
    u32(o, rate * 2);
    u16(o, 2);
    u16(o, 16);
    o.write("data", 4);
    u32(o, samples * 2);
    o.write(reinterpret_cast<const char*>(pcm.data()), samples * 2);
}

}  // namespace TestSupport
