#pragma once
// The four vertex layouts of the program, built when it starts and kept for the whole
// run. Every element is in stream 0 with usage index 0.
//
//   PositionTexcoordNormal  position (3 floats) at 0, texture coordinate (2) at 12,
//                           normal (3) at 20; 32 bytes
//   PositionTexcoord        position at 0, texture coordinate at 12; 20 bytes
//   PositionColourTexcoord  position at 0, colour at 12, texture coordinate at 16; 24 bytes
//   PositionColour          position at 0, colour at 12; 16 bytes

#include "platform/graphics/VertexDeclaration.h"

namespace Korvane::Graphical::Layouts
{

extern VertexDeclaration PositionTexcoordNormal;
extern VertexDeclaration PositionTexcoord;
extern VertexDeclaration PositionColourTexcoord;
extern VertexDeclaration PositionColour;

} // namespace Korvane::Graphical::Layouts
