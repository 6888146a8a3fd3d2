// The construction words of a procedural shape, numbered from 1 as in each shape's table: floats,
// counts and colours share the ten 32-bit words.
#pragma once
#include <cstdint>
#include <cstring>

#include "engine/gles/C3DObject.h"

enum : uint32_t
{
    SHAPE_SPHERE = 1,
    SHAPE_HALF_SPHERE = 2,
    SHAPE_CONE = 3,
    SHAPE_GRID = 4,
    SHAPE_BOX = 5,
    SHAPE_AXES = 6,
    SHAPE_FAN = 7,
    SHAPE_TERRAIN = 8,
    SHAPE_BAND = 9,
};

struct SShapeWords
{
    explicit SShapeWords(SConstructParams *p) : m_p(p) {}
    uint32_t Word(int k) const { return m_p->adwWord[k - 1]; }
    float Float(int k) const
    {
        float f;
        memcpy(&f, &m_p->adwWord[k - 1], sizeof(f));
        return f;
    }
    void Set(int k, uint32_t v) { m_p->adwWord[k - 1] = v; }
    // A count raised to the minimum or lowered to the maximum, written back.
    uint32_t Clamp(int k, uint32_t dwMin, uint32_t dwMax)
    {
        uint32_t v = Word(k);
        v = v < dwMin ? dwMin : v > dwMax ? dwMax : v;
        Set(k, v);
        return v;
    }

    SConstructParams *m_p;
};

// A construction word from text: kind 'f' a decimal float, 'n' a whole number, 'c' a colour
// 0xAARRGGBB (hexadecimal with its 0x). False when the text is not one whole such word.
bool ShapeWordFromText(char cKind, const char *szText, uint32_t *pWord);
