// The shader for one key of the fixed-function state: per-vertex lighting, the texture units'
// environments one after the other, fog and the alpha test, as the GLES 1.1 pipeline orders them.
#include <cmath>
#include <cstdio>
#include <string>

#include "engine/gles/C3DFixedGLES2Private.h"

namespace
{
// U_COUNT entries are reserved but only the first thirteen are filled, in enum order; the light
// and unit entries stay null because UniformName builds those names. A new uniform placed before
// U_LIGHT0 needs its name here at the same position, or later names shift onto the wrong values.
const char *const g_aszNames[U_COUNT] = {
    "u_mvp", "u_mv", "u_nm", "u_sceneAmbient", "u_matAmbient", "u_matDiffuse", "u_matSpecular", "u_matEmission",
    "u_shininess", "u_fogColor", "u_fog", "u_alphaRef", "u_pointSize"};
// The position in this list is the offset inside a light's block. FixedUniformSize relies on the
// same order: offsets 4 and 6 are vec3, 5 is vec2, the rest are vec4.
const char *const g_aszLightParts[LIGHT_UNIFORMS] = {"amb", "diff", "spec", "pos", "spotDir", "spot", "att"};

// Turns a uniform index into its shader name. With 13 shared uniforms, index 24 is offset 11 among
// the lights: 11 / 7 = 1 and 11 % 7 = 4, giving "u_l1spotDir".
std::string UniformName(int u)
{
    if (u < U_LIGHT0)
        return g_aszNames[u];
    if (u < U_UNIT0)
        return "u_l" + std::to_string((u - U_LIGHT0) / LIGHT_UNIFORMS) + g_aszLightParts[(u - U_LIGHT0) % LIGHT_UNIFORMS];
    // Units start at index 41 with two uniforms each. Index 44 has offset 3, so it is the odd one,
    // the sampler, of unit 1: "u_tex1".
    const int n = (u - U_UNIT0) / UNIT_UNIFORMS;
    return ((u - U_UNIT0) % UNIT_UNIFORMS ? "u_tex" : "u_env") + std::to_string(n);
}

// Writes the vertex shader text for a key. Unit and light inputs are declared only where the key
// switches them on, so a smaller state gives a smaller shader. These names must match UniformName
// and the attributes bound in FixedBuildProgram.
std::string Vertex(const SFixedKey &k)
{
    std::string s = "attribute vec4 a_pos;\nattribute vec4 a_color;\nattribute vec3 a_normal;\n"
                    "uniform mat4 u_mvp;\nuniform mat4 u_mv;\nuniform float u_pointSize;\n"
                    "varying vec4 v_color;\nvarying float v_fogDepth;\n";
    // Fragment makes the same byFormat test, which keeps the varyings of the two shaders in step;
    // a varying read there but not declared here would stop the program linking.
    for (int u = 0; u < FIXED_UNITS; ++u)
        if (k.aUnit[u].byFormat)
            s += "attribute vec4 a_tc" + std::to_string(u) + ";\nvarying vec2 v_tc" + std::to_string(u) + ";\n";
    if (k.bLighting)
    {
        s += "uniform mat3 u_nm;\nuniform vec4 u_sceneAmbient, u_matAmbient, u_matDiffuse, u_matSpecular, "
             "u_matEmission;\nuniform float u_shininess;\n";
        for (int i = 0; i < FIXED_LIGHTS; ++i)
            if (k.abyLight[i])
            {
                const std::string l = "u_l" + std::to_string(i);
                s += "uniform vec4 " + l + "amb, " + l + "diff, " + l + "spec, " + l + "pos;\nuniform vec3 " + l +
                     "spotDir, " + l + "att;\nuniform vec2 " + l + "spot;\n";
            }
    }
    // Fog depth is the distance along the eye's z axis, not the distance to the eye point. It is
    // written even with fog off, since both shaders declare the varying unconditionally.
    s += "void main() {\n  vec4 e = u_mv * a_pos;\n  gl_Position = u_mvp * a_pos;\n  gl_PointSize = u_pointSize;\n"
         "  v_fogDepth = abs(e.z);\n";
    for (int u = 0; u < FIXED_UNITS; ++u)
        if (k.aUnit[u].byFormat)
            s += "  v_tc" + std::to_string(u) + " = a_tc" + std::to_string(u) + ".xy;\n";
    if (!k.bLighting)
        s += "  v_color = a_color;\n";
    else
    {
        // Without bNormalize, any scaling in the normal matrix carries through into the lighting
        // terms.
        s += "  vec3 n = u_nm * a_normal;\n";
        if (k.bNormalize)
            s += "  n = normalize(n);\n";
        // Colour material replaces the ambient and diffuse colours with the vertex colour;
        // specular and emission still come from uniforms. The alpha of md becomes the lit vertex's
        // alpha.
        s += k.bColorMaterial ? "  vec4 ma = a_color, md = a_color;\n" : "  vec4 ma = u_matAmbient, md = u_matDiffuse;\n";
        s += "  vec3 c = u_matEmission.rgb + u_sceneAmbient.rgb * ma.rgb;\n  vec3 L, H; float nl, f, d, sd;\n";
        for (int i = 0; i < FIXED_LIGHTS; ++i)
        {
            const uint8_t b = k.abyLight[i];
            if (!b)
                continue;
            const std::string l = "u_l" + std::to_string(i);
            s += "  f = 1.0;\n";
            // Both points are divided by w before the subtraction. The length d serves twice, to
            // normalise L and to attenuate: with att (1, 0, 0.25) and d = 2, f = 1 / (1 + 0 + 1) =
            // 0.5. A light without this bit uses its xyz as a direction and keeps f at 1.
            if (b & LIGHT_POSITIONAL)
                s += "  L = " + l + "pos.xyz / " + l + "pos.w - e.xyz / e.w;\n  d = length(L);\n  L = L / d;\n  f = 1.0 / (" +
                     l + "att.x + " + l + "att.y * d + " + l + "att.z * d * d);\n";
            else
                s += "  L = normalize(" + l + "pos.xyz);\n";
            // Here sd is the cosine of the angle off the spot's axis, spot.y the cosine of the
            // cutoff and spot.x the exponent. With spot (2, 0.8), sd = 0.9 gives 0.81 and sd = 0.7
            // gives 0. The max keeps the base of pow positive, as GLSL leaves a negative base
            // undefined.
            if (b & LIGHT_SPOT)
                s += "  sd = dot(-L, normalize(" + l + "spotDir));\n  f *= sd >= " + l + "spot.y ? pow(max(sd, 1e-7), " + l +
                     "spot.x) : 0.0;\n";
            // The half vector takes the viewer to lie along +z for every vertex, so no eye vector
            // is computed. The nl > 0 test keeps highlights off surfaces turned away from the
            // light.
            s += "  nl = max(dot(n, L), 0.0);\n  H = normalize(L + vec3(0.0, 0.0, 1.0));\n"
                 "  c += f * (" + l + "amb.rgb * ma.rgb + nl * " + l + "diff.rgb * md.rgb + (nl > 0.0 ? pow(max(dot(n, H), 1e-7), "
                 "u_shininess) : 0.0) * " + l + "spec.rgb * u_matSpecular.rgb);\n";
        }
        // Clamped per fragment, as Mesa's GLES 1.1 does (a highlight past white spreads to its
        // neighbours).
        s += "  v_color = vec4(c, md.a);\n";
    }
    return s + "}\n";
}

// An argument of combine: the source's colour or alpha through the operand.
std::string Arg(int nSrc, int nOperand, bool bAlpha, int u)
{
    // Indexed by the key's source number: the unit's own texture, its environment colour, the lit
    // vertex colour, and the result of the previous unit.
    static const char *const s_aszSrc[] = {"t", "u_env", "v_color", "p"};
    std::string c = s_aszSrc[nSrc & 3];
    if (nSrc == 1)
        c += std::to_string(u);
    // An alpha argument has just two forms, so bit 0 alone decides: operands 0 and 2 give the
    // alpha, 1 and 3 one minus it.
    if (bAlpha)
        return nOperand & 1 ? "(1.0 - " + c + ".a)" : c + ".a";
    // Source 1 with operand 3 on unit 2 yields "vec3(1.0 - u_env2.a)".
    switch (nOperand & 3)
    {
    case 0:
        return c + ".rgb";
    case 1:
        return "(1.0 - " + c + ".rgb)";
    case 2:
        return "vec3(" + c + ".a)";
    default:
        return "vec3(1.0 - " + c + ".a)";
    }
}

// Returns the expression for one combine function, without outer brackets; Unit adds them before
// scaling. The third argument matters to function 4 alone.
std::string Combine(int nFunc, const std::string &a0, const std::string &a1, const std::string &a2, bool bAlpha)
{
    const std::string h = bAlpha ? "0.5" : "vec3(0.5)";
    switch (nFunc)
    {
    case 0:
        return a0;
    case 1:
        return a0 + " * " + a1;
    case 2:
        return a0 + " + " + a1;
    case 3:
        return a0 + " + " + a1 + " - " + h;
    // Interpolation weighted by the third argument: a0 = 1, a1 = 0 and a2 = 0.25 give 0.25.
    case 4:
        return a0 + " * " + a2 + " + " + a1 + " * (1.0 - " + a2 + ")";
    case 5:
        return a0 + " - " + a1;
    // Functions 6 and 7 share the dot product. Two equal arguments of (1, 0.5, 0.5) give 4 * 0.25
    // = 1. The text is a vec3, so it cannot serve as an alpha expression.
    default:
        return "vec3(4.0 * dot(" + a0 + " - vec3(0.5), " + a1 + " - vec3(0.5)))";
    }
}

// Emits one unit's code: fetch into t, then rewrite p from the old p and t. As p is what the next
// unit reads, units must be emitted in ascending order.
std::string Unit(const SFixedUnitKey &k, int u)
{
    const std::string n = std::to_string(u);
    std::string s = "  t = texture2D(u_tex" + n + ", v_tc" + n + ");\n";
    // An alpha-only texture leaves the fragment's colour alone, and a format without alpha leaves
    // its alpha alone. The two flags apply that rule in the modes below.
    const bool bColor = k.byFormat != FORMAT_ALPHA;
    const bool bAlpha = k.byFormat == FORMAT_ALPHA || k.byFormat == FORMAT_LUMINANCE_ALPHA || k.byFormat == FORMAT_RGBA;
    const std::string a = bAlpha ? "p.a * t.a" : "p.a";
    switch (k.byMode)
    {
    case 0: // replace
        return s + "  p = vec4(" + (bColor ? "t.rgb" : "p.rgb") + ", " + (bAlpha ? "t.a" : "p.a") + ");\n";
    case 1: // modulate
        return s + "  p = vec4(" + (bColor ? "p.rgb * t.rgb" : "p.rgb") + ", " + a + ");\n";
    // Decal keeps the fragment's alpha. With RGBA the texture's alpha weighs the colours: p = 0.2,
    // t = 1.0 and t.a = 0.25 give 0.4.
    case 2: // decal
        return s + "  p = vec4(" +
               (k.byFormat == FORMAT_RGB ? "t.rgb" : k.byFormat == FORMAT_RGBA ? "mix(p.rgb, t.rgb, t.a)" : "p.rgb") +
               ", p.a);\n";
    // The texture's colour is the weight per channel: 0 keeps the fragment's colour, 1 gives the
    // environment colour.
    case 3: // blend
        return s + "  p = vec4(" + (bColor ? "mix(p.rgb, u_env" + n + ".rgb, t.rgb)" : "p.rgb") + ", " + a + ");\n";
    // Colours are added and capped at 1, while alpha is still multiplied.
    case 4: // add
        return s + "  p = vec4(" + (bColor ? "min(p.rgb + t.rgb, 1.0)" : "p.rgb") + ", " + a + ");\n";
    default:
        break;
    }
    const std::string r = Combine(k.byCombineRGB, Arg(k.abySrcRGB[0], k.abyOperandRGB[0], false, u),
                                  Arg(k.abySrcRGB[1], k.abyOperandRGB[1], false, u),
                                  Arg(k.abySrcRGB[2], k.abyOperandRGB[2], false, u), false);
    // Dot product functions have no scalar form, so an alpha function above 5 falls back to 0, the
    // plain first argument.
    std::string al = Combine(k.byCombineAlpha > 5 ? 0 : k.byCombineAlpha,
                             Arg(k.abySrcAlpha[0], k.abyOperandAlpha[0], true, u),
                             Arg(k.abySrcAlpha[1], k.abyOperandAlpha[1], true, u),
                             Arg(k.abySrcAlpha[2], k.abyOperandAlpha[2], true, u), true);
    // The appended ".0" makes the scale a float literal, since GLSL ES 1.00 does not convert
    // integers. The colour goes to c and not to p, so the alpha expression below still reads the p
    // this unit started with.
    s += "  c = clamp((" + r + ") * " + std::to_string(k.byScaleRGB) + ".0, 0.0, 1.0);\n";
    // Function 7 puts the dot product in alpha too, in place of the alpha combine's result.
    if (k.byCombineRGB == 7)
        al = "c.r";
    s += "  p = clamp(vec4(c, (" + al + ") * " + std::to_string(k.byScaleAlpha) + ".0), 0.0, 1.0);\n";
    return s;
}

// Writes the fragment shader text: clamped vertex colour, units in order, alpha test, then fog.
// The test sees the alpha the last unit left.
std::string Fragment(const SFixedKey &k)
{
    std::string s = "#ifdef GL_FRAGMENT_PRECISION_HIGH\nprecision highp float;\n#else\nprecision mediump float;\n#endif\n"
                    "varying vec4 v_color;\nvarying float v_fogDepth;\nuniform vec4 u_fogColor;\nuniform vec3 u_fog;\n"
                    "uniform float u_alphaRef;\n";
    for (int u = 0; u < FIXED_UNITS; ++u)
        if (k.aUnit[u].byFormat)
        {
            const std::string n = std::to_string(u);
            s += "varying vec2 v_tc" + n + ";\nuniform sampler2D u_tex" + n + ";\nuniform vec4 u_env" + n + ";\n";
        }
    // The scratch variables t and c are declared once and reused by each unit's code.
    s += "void main() {\n  vec4 p = clamp(v_color, 0.0, 1.0), t;\n  vec3 c;\n";
    for (int u = 0; u < FIXED_UNITS; ++u)
        if (k.aUnit[u].byFormat)
            s += Unit(k.aUnit[u], u);
    // In the order of GL's comparison functions from GL_NEVER. GL_GREATER is GL_NEVER + 4, so its
    // key value is 5 and picks entry 4; key value 0 emits no test.
    static const char *const s_aszTests[] = {"false", "p.a < u_alphaRef", "p.a == u_alphaRef", "p.a <= u_alphaRef",
                                             "p.a > u_alphaRef", "p.a != u_alphaRef", "p.a >= u_alphaRef", "true"};
    if (k.byAlphaFunc)
        s += std::string("  if (!(") + s_aszTests[(k.byAlphaFunc - 1) & 7] + ")) discard;\n";
    // u_fog holds start, end and density. For start 10, end 50 and depth 20, f = 30 / 40 = 0.75.
    if (k.byFog == 1)
        s += "  float f = (u_fog.y - v_fogDepth) / (u_fog.y - u_fog.x);\n";
    else if (k.byFog == 2)
        s += "  float f = exp(-u_fog.z * v_fogDepth);\n";
    else if (k.byFog == 3)
        s += "  float f = exp(-(u_fog.z * v_fogDepth) * (u_fog.z * v_fogDepth));\n";
    // f is the share of the fragment's own colour that remains, clamped because depths outside the
    // linear range pass 0 or 1. Alpha is not fogged.
    if (k.byFog)
        s += "  p.rgb = mix(u_fogColor.rgb, p.rgb, clamp(f, 0.0, 1.0));\n";
    return s + "  gl_FragColor = p;\n}\n";
}

// Returns a shader the caller must delete, or 0 after writing the log and the whole source to
// stderr.
GLuint Compile(GLenum eType, const std::string &strSource)
{
    const GLuint n = glCreateShader(eType);
    const char *p = strSource.c_str();
    glShaderSource(n, 1, &p, nullptr);
    glCompileShader(n);
    GLint nOk = 0;
    glGetShaderiv(n, GL_COMPILE_STATUS, &nOk);
    if (!nOk)
    {
        char sz[1024] = "";
        glGetShaderInfoLog(n, sizeof(sz), nullptr, sz);
        fprintf(stderr, "fixed-function shader not compiled: %s\n%s", sz, strSource.c_str());
        glDeleteShader(n);
        return 0;
    }
    return n;
}
} // namespace

int FixedUniformSize(int nUniform)
{
    if (nUniform == U_MVP || nUniform == U_MV)
        return 16;
    if (nUniform == U_NORMAL_MATRIX)
        return 9;
    if (nUniform == U_SHININESS || nUniform == U_ALPHA_REF || nUniform == U_POINT_SIZE)
        return 1;
    if (nUniform == U_FOG)
        return 3;
    if (nUniform >= U_LIGHT0 && nUniform < U_UNIT0)
    {
        // Index 26 is offset 13, and 13 % 7 = 6, the attenuation, so 3 floats. These sizes must
        // agree with the types Vertex declares.
        const int n = (nUniform - U_LIGHT0) % LIGHT_UNIFORMS;
        return n == 4 || n == 6 ? 3 : n == 5 ? 2 : 4;
    }
    if (nUniform >= U_UNIT0)
        return (nUniform - U_UNIT0) % UNIT_UNIFORMS ? 1 : 4;
    return 4;
}

bool FixedBuildProgram(const SFixedKey &key, SFixedProgram *pProgram)
{
    const GLuint nVertex = Compile(GL_VERTEX_SHADER, Vertex(key));
    // A failed vertex shader skips the fragment one, so the single test below covers both
    // failures.
    const GLuint nFragment = nVertex ? Compile(GL_FRAGMENT_SHADER, Fragment(key)) : 0;
    if (!nFragment)
    {
        if (nVertex)
            glDeleteShader(nVertex);
        return false;
    }
    const GLuint n = glCreateProgram();
    glAttachShader(n, nVertex);
    glAttachShader(n, nFragment);
    // Locations take effect at the link, so they are bound before it. Binding a name the shader
    // does not declare is allowed, which lets one list serve every key.
    glBindAttribLocation(n, ATTRIB_POSITION, "a_pos");
    glBindAttribLocation(n, ATTRIB_COLOR, "a_color");
    glBindAttribLocation(n, ATTRIB_NORMAL, "a_normal");
    for (int u = 0; u < FIXED_UNITS; ++u)
        glBindAttribLocation(n, ATTRIB_TEXCOORD0 + u, ("a_tc" + std::to_string(u)).c_str());
    glLinkProgram(n);
    // GL keeps an attached shader until its program goes, so both can be released here whether or
    // not the link succeeded.
    glDeleteShader(nVertex);
    glDeleteShader(nFragment);
    GLint nOk = 0;
    glGetProgramiv(n, GL_LINK_STATUS, &nOk);
    if (!nOk)
    {
        char sz[1024] = "";
        glGetProgramInfoLog(n, sizeof(sz), nullptr, sz);
        fprintf(stderr, "fixed-function program not linked: %s\n", sz);
        glDeleteProgram(n);
        return false;
    }
    // The caller's structure is written only from here on; a failed build leaves it as it was.
    pProgram->key = key;
    pProgram->nProgram = n;
    for (int u = 0; u < U_COUNT; ++u)
    {
        // A uniform the key left out gets location -1, which glUniform calls ignore. NaN equals no
        // value, so comparing against it cannot mistake an unset uniform for one already sent.
        pProgram->anLocation[u] = glGetUniformLocation(n, UniformName(u).c_str());
        for (float &f : pProgram->aafSent[u])
            f = NAN;
    }
    return true;
}
