/*
 * Computes tiling value noise. Cell hashes integer lattice coordinates together with the seed into
 * 0..1. Value blends the four cells around a point with smoothstep weights, wrapping cell indices
 * at the period. Fractal sums octaves, each taken from a Noise with a derived seed.
 */
#include "Noise.h"

#include <cmath>

namespace NfContent
{

float Noise::Cell(int x, int y) const
{
    // Multiplies and xor-shifts mix the coordinates and seed; the low 24 bits divided by 0xFFFFFF
    // give 0..1 inclusive.
    std::uint32_t h =
        std::uint32_t(x) * 374761393u + std::uint32_t(y) * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    return float(h & 0xFFFFFF) / float(0xFFFFFF);
}

float Noise::Value(float u, float v, int period) const
{
    if (period < 1)
        period = 1;
    float x = u * float(period), y = v * float(period);
    float fx = std::floor(x), fy = std::floor(y);
    int x0 = int(fx), y0 = int(fy);
    float tx = x - fx, ty = y - fy;
    // Smoothstep 3t² − 2t³ removes the creases of linear blending: 0.5 stays 0.5, and 0.25 becomes
    // 0.15625.
    tx = tx * tx * (3 - 2 * tx);
    ty = ty * ty * (3 - 2 * ty);
    // The double modulo wraps negative indices too: with period 4, −1 becomes 3 and 4 becomes 0.
    auto wrap = [period](int i) { return ((i % period) + period) % period; };
    float a = Cell(wrap(x0), wrap(y0)), b = Cell(wrap(x0 + 1), wrap(y0));
    float c = Cell(wrap(x0), wrap(y0 + 1)), d = Cell(wrap(x0 + 1), wrap(y0 + 1));
    return (a + (b - a) * tx) * (1 - ty) + (c + (d - c) * tx) * ty;
}

float Noise::Fractal(float u, float v, int period, int octaves) const
{
    float sum = 0, weight = 1, total = 0;
    for (int octave = 0; octave < octaves; ++octave)
    {
        // Shifting the period doubles the cells per octave. The result is divided by the summed
        // weights, so it stays in 0..1, and octaves ≤ 0 give 0.
        sum += Noise(seed + std::uint32_t(octave) * 977u).Value(u, v, period << octave) * weight;
        total += weight;
        weight *= 0.5f;
    }
    return total > 0 ? sum / total : 0;
}

} // namespace NfContent
