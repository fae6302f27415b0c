#pragma once
// Seeded value noise that tiles: the lattice wraps at its period, so textures made from
// it repeat without seams. Coordinates run 0..1 across the texture.

#include <cstdint>

namespace NfContent
{

class Noise
{
public:
    explicit Noise(std::uint32_t seed) : seed(seed) {}

    // Smooth noise in 0..1 with `period` lattice cells across the texture.
    float Value(float u, float v, int period) const;
    // Octaves of Value, each with twice the cells and half the weight; 0..1.
    float Fractal(float u, float v, int period, int octaves) const;
    // A hash of a lattice cell in 0..1 (per-tile variation).
    float Cell(int x, int y) const;

private:
    std::uint32_t seed;
};

} // namespace NfContent
