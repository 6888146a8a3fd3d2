// kalto-glcases: draws the GL case table and prints one line a case (its name and pixels).
//   kalto-glcases [--shaders] [--case NAME] [--out FILE]   GLES 1.1, or the engine's shader layer on ES 2.0
//   kalto-glcases --compare REFERENCE OTHER  says which cases of OTHER disagree with REFERENCE
// In the browser it draws through WebGL on the page's canvas and prints to the page.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/glcases/GLCaseContext.h"
#include "tests/glcases/GLCases.h"

namespace
{
bool ReadAll(const char *szPath, std::string *pText)
{
    std::ifstream in(szPath, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    *pText = ss.str();
    return (bool)in;
}

int Compare(const char *szReference, const char *szOther)
{
    std::string strA, strB;
    if (!ReadAll(szReference, &strA) || !ReadAll(szOther, &strB))
    {
        fprintf(stderr, "kalto-glcases: cannot read %s or %s\n", szReference, szOther);
        return 2;
    }
    const auto a = ParseGLCases(strA), b = ParseGLCases(strB);
    int nBad = 0;
    for (int i = 0; i < g_nGLCases; ++i)
    {
        const char *sz = g_aGLCases[i].szName;
        const auto ia = a.find(sz), ib = b.find(sz);
        if (ia == a.end() || ib == b.end())
        {
            printf("%-34s missing from %s\n", sz, ia == a.end() ? szReference : szOther);
            ++nBad;
            continue;
        }
        const SGLCaseDiff d = CompareGLCase(ia->second, ib->second);
        const bool bOk = GLCaseAgrees(d);
        nBad += !bOk;
        printf("%-34s %s (%d pixels off, largest difference %d)\n", sz, bOk ? "agrees" : "DIFFERS", d.nOff, d.nMost);
    }
    printf("%d of %d cases agree\n", g_nGLCases - nBad, g_nGLCases);
    return nBad ? 1 : 0;
}
} // namespace

int main(int argc, char **argv)
{
    if (argc == 4 && !strcmp(argv[1], "--compare"))
        return Compare(argv[2], argv[3]);
    bool bShaders = false;
    const char *szOut = nullptr, *szOnly = nullptr;
#ifdef __EMSCRIPTEN__
    bShaders = true;
#endif
    for (int i = 1; i < argc; ++i)
    {
        if (!strcmp(argv[i], "--shaders"))
            bShaders = true;
        else if (!strcmp(argv[i], "--out") && i + 1 < argc)
            szOut = argv[++i];
        else if (!strcmp(argv[i], "--case") && i + 1 < argc)
            szOnly = argv[++i];
        else
        {
            fprintf(stderr, "usage: kalto-glcases [--shaders] [--case NAME] [--out FILE] | --compare REFERENCE OTHER\n");
            return 2;
        }
    }
    SGLCaseContext context;
    if (!context.Create(bShaders) || !context.MakeCurrent())
    {
        fprintf(stderr, "kalto-glcases: no GL context\n");
        return 1;
    }
    FILE *pOut = szOut ? fopen(szOut, "w") : stdout;
    if (!pOut)
    {
        fprintf(stderr, "kalto-glcases: cannot write %s\n", szOut);
        return 1;
    }
    for (int i = 0; i < g_nGLCases; ++i)
        if (!szOnly || !strcmp(szOnly, g_aGLCases[i].szName))
            fprintf(pOut, "%s\n", FormatGLCase(g_aGLCases[i].szName, RunGLCase(g_aGLCases[i])).c_str());
    if (szOut)
        fclose(pOut);
    context.Destroy();
    printf("glcases done %d\n", g_nGLCases);
    return 0;
}
