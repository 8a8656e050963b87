#pragma once
// A sound file as a sound tool would save it, for the audio tests.
#include <filesystem>

namespace TestSupport {

// A mono 16-bit 22.05 kHz WAV of a 440 Hz tone lasting `seconds`.
void WriteToneWav(const std::filesystem::path& file, float seconds);

}  // namespace TestSupport
