#pragma once
// The engine's uniform generator. The game never seeds it; tests and tools may.
#include <cstdint>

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
};

}  // namespace Engine
