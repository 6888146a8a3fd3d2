/*
 * Turns the command line into SViewerOptions, driven by one table of shapes that gives parameter
 * names, word positions, kinds and default texts. Arguments are sorted first: the platform's
 * options are passed on untouched, and unknown double-dash options are kept as name and text
 * pairs. Once the shape is known, its defaults and then those pairs are converted into the
 * construction words. The usage text walks the same table, so a parameter added there is both
 * accepted and listed.
 */
#include "tools/viewer/ViewerOptions.h"

#include <cstdlib>
#include <cstring>

#include <cstdio>

#include "engine/shapes/ShapeWords.h"
#include "platform/Platform.h"

namespace
{
// One named parameter of a shape: its word (from 1) and kind (f float, n count, c colour).
struct SParam
{
    const char *szName;
    // Stored at adwWord[nWord - 1]. The number is explicit because some shapes skip words: terrain
    // goes from 5 to 8, so its u-scale lands in adwWord[7].
    int nWord;
    char cKind;
};
struct SShape
{
    const char *szName;
    uint32_t dwType;
    std::vector<SParam> aParams;
    // Texts go through the same conversion as command line values. Each name must also be in
    // aParams, because the lookup for defaults is not checked for null. A parameter without a
    // default, such as specular, stays 0.
    std::vector<std::pair<const char *, const char *>> aDefaults;
};

const std::vector<SShape> &Shapes()
{
    // Built on the first call and constant afterwards, so pointers to its entries, like pShape in
    // the parser, stay valid for the whole run.
    static const std::vector<SShape> s_a = {
        {"sphere", SHAPE_SPHERE,
         {{"radius", 1, 'f'}, {"segments", 2, 'n'}, {"color", 3, 'c'}, {"specular", 4, 'c'}},
         {{"radius", "1"}, {"segments", "24"}, {"color", "0xFFD08040"}}},
        {"half-sphere", SHAPE_HALF_SPHERE,
         {{"radius", 1, 'f'}, {"segments", 2, 'n'}, {"color", 3, 'c'}, {"specular", 4, 'c'}},
         {{"radius", "1"}, {"segments", "24"}, {"color", "0xFFD08040"}}},
        {"cone", SHAPE_CONE,
         {{"diameter", 1, 'f'}, {"segments", 2, 'n'}, {"height", 3, 'f'}, {"axis", 4, 'n'}, {"texture-mode", 5, 'n'},
          {"color", 6, 'c'}, {"specular", 7, 'c'}, {"u-scale", 8, 'f'}, {"v-scale", 9, 'f'}},
         {{"diameter", "1.5"}, {"segments", "24"}, {"height", "2"}, {"axis", "2"}, {"color", "0xFF4080D0"}}},
        {"grid", SHAPE_GRID,
         {{"width", 1, 'f'}, {"depth", 2, 'f'}, {"columns", 3, 'n'}, {"rows", 4, 'n'}, {"orientation", 5, 'n'},
          {"color", 6, 'c'}, {"specular", 7, 'c'}, {"u-scale", 8, 'f'}, {"v-scale", 9, 'f'}},
         {{"width", "2"}, {"depth", "2"}, {"columns", "4"}, {"rows", "4"}, {"orientation", "0"}, {"color", "0xFF80C080"}}},
        {"box", SHAPE_BOX,
         {{"size-x", 1, 'f'}, {"size-y", 2, 'f'}, {"size-z", 3, 'f'}, {"mode", 4, 'n'}, {"color", 5, 'c'},
          {"specular", 6, 'c'}, {"s", 7, 'f'}, {"t", 8, 'f'}},
         {{"size-x", "0.8"}, {"size-y", "0.8"}, {"size-z", "0.8"}, {"color", "0xFFC06060"}}},
        {"axes", SHAPE_AXES,
         {{"length", 1, 'f'}, {"color-x", 2, 'c'}, {"color-y", 3, 'c'}, {"color-z", 4, 'c'}},
         {{"length", "1"}, {"color-x", "0xFFFF0000"}, {"color-y", "0xFF00FF00"}, {"color-z", "0xFF0000FF"}}},
        {"fan", SHAPE_FAN,
         {{"segments", 1, 'n'}, {"offset", 2, 'f'}, {"length", 3, 'f'}, {"spread", 4, 'f'}, {"apex-color", 5, 'c'},
          {"color", 6, 'c'}},
         {{"segments", "24"}, {"offset", "1"}, {"length", "2"}, {"spread", "1"}, {"apex-color", "0xFFFFFFFF"},
          {"color", "0xFF4080D0"}}},
        {"terrain", SHAPE_TERRAIN,
         {{"extent", 1, 'f'}, {"cells", 2, 'n'}, {"low", 3, 'f'}, {"high", 4, 'f'}, {"keep-border", 5, 'n'},
          {"u-scale", 8, 'f'}, {"v-scale", 9, 'f'}},
         {{"extent", "3"}, {"cells", "24"}, {"low", "0"}, {"high", "0.8"}}},
        {"band", SHAPE_BAND,
         {{"diameter", 1, 'f'}, {"diameter2", 2, 'f'}, {"height", 3, 'f'}, {"segments", 5, 'n'},
          {"orientation", 6, 'n'}, {"color", 7, 'c'}, {"specular", 8, 'c'}, {"u-scale", 9, 'f'}, {"v-value", 10, 'f'}},
         {{"diameter", "1.2"}, {"diameter2", "2"}, {"height", "1"}, {"segments", "32"}, {"color", "0xFFC0A040"}}},
    };
    return s_a;
}

// Compares whole names, so "diameter" does not match "diameter2"; returns null for a name the
// shape does not have.
const SParam *FindParam(const SShape &s, const std::string &strName)
{
    for (const SParam &p : s.aParams)
        if (strName == p.szName)
            return &p;
    return nullptr;
}

// Holds the finished usage text, because ViewerUsage returns a pointer into it.
std::string g_strUsage;
} // namespace

const char *ViewerUsage()
{
    // Built once; later calls return the same text and leave earlier pointers valid.
    if (g_strUsage.empty())
    {
        g_strUsage = "Usage: kalto-viewer [options] FILE.3dx|FILE.obj|FILE.3ds\n"
                     "       kalto-viewer [options] --shape NAME [--PARAMETER VALUE...]\n"
                     "Shows a mesh or a procedural shape lit by the world's lights, turning slowly, with a stencil\n"
                     "shadow on a ground plane; drag with the mouse to turn it.\n"
                     "  --no-shadow         no shadow\n"
                     "  --show-volume       draw the shadow volume's edges as white lines\n"
                     "  --shape NAME        a shape instead of a file; its parameters (floats as decimals, counts\n"
                     "                      as whole numbers, colours as 0xAARRGGBB):\n";
        for (const SShape &s : Shapes())
        {
            g_strUsage += "      " + std::string(s.szName) + ":";
            for (const SParam &p : s.aParams)
                g_strUsage += " --" + std::string(p.szName);
            g_strUsage += "\n";
        }
        g_strUsage += "Window and headless options:\n";
        // The platform's lines after its first, without the game's test scenes.
        const char *szPlatform = strstr(PlatformUsage(), "\n");
        for (const char *p = szPlatform ? szPlatform + 1 : ""; *p;)
        {
            // A last line without a newline runs to the end of the text. strLine holds at least
            // one character here, so the loop moves forward each time.
            const char *pEnd = strchr(p, '\n');
            const std::string strLine(p, pEnd ? pEnd + 1 : p + strlen(p));
            if (strLine.find("--demo") == std::string::npos)
                g_strUsage += strLine;
            p += strLine.size();
        }
    }
    return g_strUsage.c_str();
}

// Works in two stages, because a shape parameter can only be checked once the shape is known.
// Parameters may therefore stand before or after --shape. On an error, the comma in the return
// statements stores the message first and then yields 2.
int ParseViewerCommandLine(int argc, char **argv, SViewerOptions *pOptions, std::string *pError)
{
    *pOptions = SViewerOptions();
    const SShape *pShape = nullptr;
    std::vector<std::pair<std::string, std::string>> aShapeArgs;
    // The platform's parser expects the program name in front, as in argv.
    pOptions->aPlatformArgs.push_back(argc > 0 ? argv[0] : "kalto-viewer");
    for (int i = 1; i < argc; ++i)
    {
        const std::string strArg = argv[i];
        if (strArg == "--help" || strArg == "-h")
        {
            fputs(ViewerUsage(), stdout);
            return 1;
        }
        // One assignment serves both switches: the comparison is false for --no-shadow, which
        // clears bShadow, and true for --show-volume, which sets bShowVolume.
        if (strArg == "--no-shadow" || strArg == "--show-volume")
        {
            (strArg == "--no-shadow" ? pOptions->bShadow : pOptions->bShowVolume) = strArg != "--no-shadow";
            continue;
        }
        if (strArg == "--shape")
        {
            if (i + 1 >= argc)
                return *pError = "The option --shape needs a shape name.", 2;
            for (const SShape &s : Shapes())
                if (s.szName == std::string(argv[i + 1]))
                    pShape = &s;
            // This list of names is written by hand, unlike the usage text, and has to follow the
            // table when a shape is added.
            if (!pShape)
                return *pError = "There is no shape \"" + std::string(argv[i + 1]) +
                                 "\" (sphere, half-sphere, cone, grid, box, axes, fan, terrain, band).",
                       2;
            ++i;
            continue;
        }
        // rfind with position 0 tests only the start of the string.
        if (strArg.rfind("--", 0) == 0)
        {
            // The platform's options keep their value with them.
            static const char *const s_aszWithValue[] = {"--size", "--frames", "--step-ms", "--script",
                                                         "--screenshot", "--demo"};
            bool bPlatform = strArg == "--headless";
            // Accepts both "--size VALUE" and "--size=VALUE"; requiring the equals sign keeps a
            // longer name that merely begins with "--size" from matching.
            for (const char *sz : s_aszWithValue)
                bPlatform = bPlatform || strArg == sz || strArg.rfind(std::string(sz) + "=", 0) == 0;
            if (bPlatform)
            {
                pOptions->aPlatformArgs.push_back(strArg);
                // The separate value must be taken along here, or the next round would read it as
                // the mesh file. If nothing follows, the option goes on alone and the platform's
                // parser judges it.
                if (strArg != "--headless" && strArg.find('=') == std::string::npos && i + 1 < argc)
                    pOptions->aPlatformArgs.push_back(argv[++i]);
                continue;
            }
            if (i + 1 >= argc)
                return *pError = "The option " + strArg + " needs a value.", 2;
            // The next argument is taken as the value whatever it looks like, so a negative number
            // works. The dashes are cut off to match the names in the table.
            aShapeArgs.emplace_back(strArg.substr(2), argv[++i]);
            continue;
        }
        if (!pOptions->strMesh.empty())
            return *pError = "Give one mesh file only.", 2;
        pOptions->strMesh = strArg;
    }
    if (pShape && !pOptions->strMesh.empty())
        return *pError = "Give a mesh file or --shape, not both.", 2;
    // With neither a file nor a shape, a stray option is named first, since it tells the user more
    // than the general message.
    if (!pShape && pOptions->strMesh.empty())
    {
        if (!aShapeArgs.empty())
            return *pError = "The option --" + aShapeArgs[0].first + " is not known (shape parameters follow --shape).", 2;
        return *pError = "Give a mesh file or --shape NAME (see --help).", 2;
    }
    if (!pShape)
    {
        // Parameters have no meaning for a mesh file, so "model.obj --radius 2" is refused, naming
        // --radius.
        if (!aShapeArgs.empty())
            return *pError = "The option --" + aShapeArgs[0].first + " is not known.", 2;
        return 0;
    }
    // A nonzero type makes CViewerWorld::LoadModel construct a shape instead of reading a file.
    pOptions->dwShapeType = pShape->dwType;
    // Defaults go in before the user's values, which overwrite them. For a sphere with --segments
    // 48, adwWord[1] is first 24 and then 48; if a parameter is repeated, the last value stays.
    for (const auto &d : pShape->aDefaults)
        ShapeWordFromText(FindParam(*pShape, d.first)->cKind, d.second, &pOptions->params.adwWord[FindParam(*pShape, d.first)->nWord - 1]);
    for (const auto &a : aShapeArgs)
    {
        const SParam *p = FindParam(*pShape, a.first);
        if (!p)
            return *pError = "The shape " + std::string(pShape->szName) + " has no parameter --" + a.first + ".", 2;
        // The kind decides how the text becomes a 32-bit word, and also the wording of the error.
        if (!ShapeWordFromText(p->cKind, a.second.c_str(), &pOptions->params.adwWord[p->nWord - 1]))
            return *pError = "The parameter --" + a.first + " takes " +
                             (p->cKind == 'f' ? "a decimal number" : p->cKind == 'n' ? "a whole number" : "a colour 0xAARRGGBB") +
                             ", not \"" + a.second + "\".",
                   2;
    }
    return 0;
}
