// kaltotool mesh: loads a mesh file (3DX, OBJ or 3DS) as the engine reads it and prints its
// geometry; --save writes it as 3DX.
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/mesh/C3DObjectRaw.h"
#include "platform/Platform.h"
#include "tools/kaltotool/Tool.h"
#include "tools/kaltotool/ToolGeometry.h"

namespace
{
// Has to match the name in the table in main.cpp, because ToolUsage looks the usage line up by it.
const char *const TOOL = "mesh";

// Gives the format's name for messages, or null when no extension matches. The tests run in order,
// so a name that holds both .3ds and .obj counts as 3DS. The result does not steer the loading,
// which gets only the path.
const char *FormatOf(const std::wstring &str)
{
    const wchar_t *sz = str.c_str();
    if (MeshNameHas(sz, L".3ds") || MeshNameHas(sz, L".3DS"))
        return "3DS";
    if (MeshNameHas(sz, L".3dx") || MeshNameHas(sz, L".3DX"))
        return "3DX";
    if (MeshNameHas(sz, L".obj") || MeshNameHas(sz, L".OBJ"))
        return "OBJ";
    return nullptr;
}
} // namespace

int ToolMesh(int argc, char **argv)
{
    const char *szFile = nullptr, *szSave = nullptr;
    for (int i = 1; i < argc; ++i)
    {
        // A --save with nothing after it fails this test, falls to the '-' check below and ends in
        // the usage message.
        if (strcmp(argv[i], "--save") == 0 && i + 1 < argc)
            szSave = argv[++i];
        else if (argv[i][0] == '-' || szFile)
            return ToolUsage(TOOL);
        else
            szFile = argv[i];
    }
    if (!szFile)
        return ToolUsage(TOOL);

    const std::wstring strPath = WidenArgument(szFile);
    const char *szFormat = FormatOf(strPath);
    if (!szFormat)
        return ToolError(TOOL, "%s: unknown mesh format (the name holds none of .3dx .obj .3ds, in lower or "
                               "upper case)", szFile);
    // Opened only to report a missing or unsuitable file with its cause; a failed LoadFromFile
    // below is reported as a bad mesh.
    FILE *f = ToolOpenInput(TOOL, szFile);
    if (!f)
        return K_TOOL_FAILED;
    fclose(f);

    C3DObjectRaw raw;
    if (KFailed(raw.LoadFromFile(strPath.c_str())))
    {
        raw.Release();
        return ToolError(TOOL, "%s: not a %s mesh the engine can read", szFile, szFormat);
    }
    PrintGeometry(raw);
    std::string strError;
    // True at once without --save. The geometry is already printed by now, so a failed save still
    // leaves it on the output. Saving must come before Release.
    const bool bSaved = !szSave || SaveGeometry(raw, szSave, &strError);
    raw.Release();
    if (!bSaved)
        return ToolError(TOOL, "%s", strError.c_str());
    return K_TOOL_OK;
}
