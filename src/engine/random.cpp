/*
 * Draws uniform numbers from a 64-bit Mersenne Twister that each thread holds for itself, so
 * seeding, saving and restoring act on the calling thread's sequence alone.
 */
#include "engine/random.h"

#include <random>
#include <sstream>

namespace Engine {
namespace {
std::mt19937_64& Gen() {
    thread_local std::mt19937_64 gen{std::random_device{}()};
    return gen;
}
}  // namespace

int Random::Range(int min, int max) {
    if (max <= min) return min;
    std::uniform_int_distribution<int> dist(min, max - 1);
    return dist(Gen());
}

float Random::Range(float min, float max) {
    if (max <= min) return min;
    // Both ends included: draw on a closed grid of 2^24 steps.
    std::uniform_int_distribution<uint32_t> dist(0, 1u << 24);
    // A draw of 2^23 gives 0.5, so Range(2, 4) returns 3; a draw of 2^24 gives exactly 1.
    return min + (max - min) * (static_cast<float>(dist(Gen())) / static_cast<float>(1u << 24));
}

float Random::value() {
    return Range(0.0f, 1.0f);
}

void Random::Seed(uint64_t seed) {
    Gen().seed(seed);
}

void Random::Reseed() {
    Gen().seed(std::random_device{}());
}

std::string Random::SaveState() {
    std::ostringstream out;
    out << Gen();
    return out.str();
}

bool Random::LoadState(const std::string& state) {
    std::istringstream in(state);
    // Parsed into a local generator first, so unreadable text leaves the current sequence
    // untouched.
    std::mt19937_64 gen;
    if (!(in >> gen)) return false;
    Gen() = gen;
    return true;
}

}  // namespace Engine
