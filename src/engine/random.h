#pragma once
// The engine's uniform generator. The game never seeds it; tests and tools may. Each thread has
// a generator of its own; a tool that spreads work over threads hands a sequence on with
// SaveState / LoadState.
#include <cstdint>
#include <string>

namespace Engine {

class Random {
public:
    // An integer in [min, max): the top is excluded; min when the range is empty.
    [[nodiscard]] static int Range(int min, int max);
    // A real in [min, max]: both ends included.
    [[nodiscard]] static float Range(float min, float max);
    [[nodiscard]] static float value();  // [0, 1]
    static void Seed(uint64_t seed);
    // Seeds from the system's entropy source (done once at start).
    static void Reseed();
    // The generator's whole state, and the same state put back (on this or another thread).
    [[nodiscard]] static std::string SaveState();
    static bool LoadState(const std::string& state);
};

}  // namespace Engine
