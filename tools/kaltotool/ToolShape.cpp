// kaltotool shape: builds a procedural shape from its construction words, as an object of the
// engine does, and prints its geometry; --save writes it as 3DX. Words are numbered as in the
// shape's table: a float as a decimal number, a count as an integer, a colour as 0xAARRGGBB;
// missing words are 0. No window or GL context is needed: the shape is only built.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/C3DMath.h"
#include "engine/gles/C3DEngineGLES.h"
#include "engine/gles/C3DObject.h"
#include "engine/mesh/C3DObjectRaw.h"
#include "engine/shapes/ShapeWords.h"
#include "tools/kaltotool/Tool.h"
#include "tools/kaltotool/ToolGeometry.h"
#include "core/CWorldContext.h"

namespace
{
const char *const TOOL = "shape";

// f float, n count, c colour: one letter per word, in the type's order.
struct SShapeKind
{
    const char *szName;
    const char *szWords;
};
const SShapeKind g_aShapes[] = {
    {"sphere", "fncc"},       {"half-sphere", "fncc"},  {"cone", "fnfnnccff"},
    {"grid", "ffnnnccff"},    {"box", "fffnccff"},      {"axes", "fccc"},
    {"fan", "nfffcc"},        {"terrain", "fnffnnnff"}, {"band", "fffnnnccff"},
};

int TypeOf(const char *sz)
{
    for (int i = 0; i < 9; ++i)
        if (strcmp(sz, g_aShapes[i].szName) == 0 || (sz[0] == '1' + i && sz[1] == 0))
            return i + 1;
    return 0;
}
} // namespace

int ToolShape(int argc, char **argv)
{
    std::vector<const char *> aWords;
    const char *szSave = nullptr;
    for (int i = 1; i < argc; ++i)
    {
        if (strcmp(argv[i], "--save") == 0 && i + 1 < argc)
            szSave = argv[++i];
        else
            aWords.push_back(argv[i]);
    }
    if (aWords.empty())
        return ToolUsage(TOOL);
    const int nType = TypeOf(aWords[0]);
    if (!nType)
        return ToolError(TOOL, "%s: no such shape (1 to 9, or sphere, half-sphere, cone, grid, box, axes, fan, "
                               "terrain, band)", aWords[0]);
    const char *szKinds = g_aShapes[nType - 1].szWords;
    const size_t nWords = strlen(szKinds);
    if (aWords.size() - 1 > nWords)
        return ToolError(TOOL, "%s takes at most %zu words", g_aShapes[nType - 1].szName, nWords);
    SConstructParams params{};
    for (size_t k = 1; k < aWords.size(); ++k)
    {
        static const char *const s_aszKinds[] = {"a decimal number", "a whole number", "a colour 0xAARRGGBB"};
        const char c = szKinds[k - 1];
        if (!ShapeWordFromText(c, aWords[k], &params.adwWord[k - 1]))
            return ToolError(TOOL, "word %zu \"%s\" is not %s", k, aWords[k],
                             s_aszKinds[c == 'f' ? 0 : c == 'n' ? 1 : 2]);
    }

    C3DMath math;
    std::unique_ptr<CWorldContext> ctx(new CWorldContext());
    ctx->m_pMath = &math;
    SeedRandom(ctx->m_Random, 1); // the terrain's heights: the same on every run
    C3DEngineGLES engine;
    engine.m_pContext = ctx.get();
    C3DObject *pObject = engine.CreateObject(OBJECT_MESH, 0);
    if (!pObject)
        return ToolError(TOOL, "out of memory");
    int nStatus = K_TOOL_OK;
    C3DObjectRaw raw(ctx.get());
    if (KFailed(pObject->Construct((uint32_t)nType, &params)))
        nStatus = ToolError(TOOL, "%s: the shape cannot be built from these words (too large, or no cells)",
                            g_aShapes[nType - 1].szName);
    else if (KFailed(pObject->SaveToRaw(&raw)))
        nStatus = ToolError(TOOL, "%s: the shape has no geometry to print (no cells)", g_aShapes[nType - 1].szName);
    else
    {
        PrintGeometry(raw);
        std::string strError;
        if (szSave && !SaveGeometry(raw, szSave, &strError))
            nStatus = ToolError(TOOL, "%s", strError.c_str());
    }
    raw.Release();
    engine.DeleteObject(pObject);
    return nStatus;
}
