// The interleaved vertex layouts, exactly as GL reads them from client memory. Colours are stored
// as the bytes R, G, B, A (0xAARRGGBB with red and blue swapped, as a little-endian word); the
// second (specular) colour is stored as given and never reaches GL. v is stored as 1 - v.
#pragma once
#include <cstddef>
#include <cstdint>

struct SVertexScreen
{
    float x, y, z;
    uint32_t dwColor;
    float u, v;
};

struct SVertexMesh
{
    float x, y, z;
    float nx, ny, nz;
    uint32_t dwColor;
    uint32_t dwSpecular;
    float u, v;
};

struct SVertexMesh2
{
    float x, y, z;
    float nx, ny, nz;
    uint32_t dwColor;
    uint32_t dwSpecular;
    float u, v;
    float u2, v2;
};

static_assert(sizeof(SVertexScreen) == 24 && offsetof(SVertexScreen, dwColor) == 12 && offsetof(SVertexScreen, u) == 16,
              "screen layout");
static_assert(sizeof(SVertexMesh) == 40 && offsetof(SVertexMesh, nx) == 12 && offsetof(SVertexMesh, dwColor) == 24 &&
                  offsetof(SVertexMesh, dwSpecular) == 28 && offsetof(SVertexMesh, u) == 32,
              "mesh layout");
static_assert(sizeof(SVertexMesh2) == 48 && offsetof(SVertexMesh2, dwColor) == 24 && offsetof(SVertexMesh2, u) == 32 &&
                  offsetof(SVertexMesh2, u2) == 40,
              "mesh layout with two coordinate pairs");

// 0xAARRGGBB <-> the stored R, G, B, A bytes: the same swap both ways.
inline uint32_t SwapRedBlue(uint32_t dwColor)
{
    return (dwColor & 0xFF00FF00u) | ((dwColor & 0xFFu) << 16) | ((dwColor >> 16) & 0xFFu);
}
