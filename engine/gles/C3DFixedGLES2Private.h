// What the fixed-function layer's state and its shaders share: the key that picks a shader (the
// parts of the fixed-function state that change the code), and the program built for it.
#pragma once
#include <GLES2/gl2.h>

#include <cstdint>

constexpr int FIXED_UNITS = 4;
constexpr int FIXED_LIGHTS = 4;

// Attribute locations, bound before linking.
enum
{
    ATTRIB_POSITION,
    ATTRIB_COLOR,
    ATTRIB_NORMAL,
    ATTRIB_TEXCOORD0
};

// Texture base formats as sampled (0: unit off).
enum
{
    FORMAT_OFF,
    FORMAT_ALPHA,
    FORMAT_LUMINANCE,
    FORMAT_LUMINANCE_ALPHA,
    FORMAT_RGB,
    FORMAT_RGBA
};

struct SFixedUnitKey
{
    uint8_t byFormat;
    uint8_t byMode; // GL_TEXTURE_ENV_MODE as an index: see the shader's table
    uint8_t byCombineRGB, byCombineAlpha;
    uint8_t abySrcRGB[3], abyOperandRGB[3], abySrcAlpha[3], abyOperandAlpha[3];
    uint8_t byScaleRGB, byScaleAlpha; // 1, 2, 4
};

struct SFixedKey
{
    uint8_t bLighting, bColorMaterial, bNormalize;
    uint8_t byFog;       // 0 off, 1 linear, 2 exp, 3 exp2
    uint8_t byAlphaFunc; // 0 no test, else the GL function - GL_NEVER + 1
    uint8_t abyLight[FIXED_LIGHTS]; // 0 off; LIGHT_ON | LIGHT_POSITIONAL | LIGHT_SPOT
    SFixedUnitKey aUnit[FIXED_UNITS];
};

enum
{
    LIGHT_ON = 1,
    LIGHT_POSITIONAL = 2,
    LIGHT_SPOT = 4
};

// Uniforms, in the order of their names in the shader source.
enum
{
    U_MVP,
    U_MV,
    U_NORMAL_MATRIX,
    U_SCENE_AMBIENT,
    U_MATERIAL_AMBIENT,
    U_MATERIAL_DIFFUSE,
    U_MATERIAL_SPECULAR,
    U_MATERIAL_EMISSION,
    U_SHININESS,
    U_FOG_COLOR,
    U_FOG,
    U_ALPHA_REF,
    U_POINT_SIZE,
    U_LIGHT0,
    LIGHT_UNIFORMS = 7, // ambient, diffuse, specular, position, spot direction, spot, attenuation
    U_UNIT0 = U_LIGHT0 + FIXED_LIGHTS * LIGHT_UNIFORMS,
    UNIT_UNIFORMS = 2, // environment colour, sampler
    U_COUNT = U_UNIT0 + FIXED_UNITS * UNIT_UNIFORMS
};

struct SFixedProgram
{
    SFixedKey key;
    GLuint nProgram;
    GLint anLocation[U_COUNT];
    // The values last given to each uniform (a sampler's unit as a float); NaN before the first.
    float aafSent[U_COUNT][16];
};

// Builds the program for the key (0 when GL refuses it; the reason is written to stderr).
bool FixedBuildProgram(const SFixedKey &key, SFixedProgram *pProgram);
// The number of floats of a uniform (9 for the normal matrix, 16 for a matrix, 1 for a sampler).
int FixedUniformSize(int nUniform);
