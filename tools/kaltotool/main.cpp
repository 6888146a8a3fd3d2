// kaltotool: writes, lists and inspects the data of the game.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include <string>

#include "platform/PlatformFiles.h"
#include "tools/kaltotool/Tool.h"

namespace
{

// One line per subcommand.
const STool g_aTools[] = {
    {"pack", ToolPack, "OUT FILE...", "write a resource pack; entry names are the files' names without folders"},
    {"list", ToolList, "PAK", "print \"NAME SIZE\" for every entry, in file order"},
    {"extract", ToolExtract, "PAK NAME OUT", "write the data of the entry that the game would find for NAME (OUT - for stdout)"},
    {"image", ToolImage, "FILE|PAK NAME [--from-memory] [--out FILE.png]", "decode FILE, or the entry the game would find for NAME in PAK, as a texture would receive it; print \"WIDTH HEIGHT BITS CRC32\""},
    {"mesh", ToolMesh, "FILE [--save OUT.3dx]", "read a 3DX, OBJ or 3DS mesh and print its geometry: \"SUBOBJECTS VERTICES INDICES\", then per sub-object \"ID BASE VERTICES START INDICES PRIMITIVES TYPE CULL TEXTURE\" (- without texture); --save writes it as 3DX"},
    {"shape", ToolShape, "TYPE [WORD...]", "build shape 1-9 (sphere, half-sphere, cone, grid, box, axes, fan, terrain, band) from its words, numbered as in its table (floats as decimals, counts as integers, colours as 0xAARRGGBB, missing words 0), and print its geometry as mesh does"},
};

// Matches the exact name, case included, and returns null when there is none. The result points
// into the constant table, so it stays valid and is not to be freed.
const STool *FindTool(const char *szName)
{
    for (const STool &tool : g_aTools)
        if (strcmp(tool.szName, szName) == 0)
            return &tool;
    return nullptr;
}

// The caller picks the stream: stdout when help was asked for, stderr after wrong usage, so that a
// redirected output does not fill with help text.
void PrintHelp(FILE *pOut)
{
    fprintf(pOut, "usage: kaltotool COMMAND ARGS...\n\ncommands:\n");
    for (const STool &tool : g_aTools)
        fprintf(pOut, "  %s %s\n      %s\n", tool.szName, tool.szUsage, tool.szSummary);
    fprintf(pOut, "\nOutputs are written beside their target and renamed over it once complete; a symbolic link is\n"
                  "followed and its target replaced. A FIFO or a character device (a pipe, /dev/null) is written\n"
                  "in place; a read-only output, a folder or any other kind of file is refused and nothing is\n"
                  "written. Inputs must be regular files.\n");
}

} // namespace

// The caller owns the returned stream and closes it. On null the message is already printed, so
// callers just return K_TOOL_FAILED without adding another.
FILE *ToolOpenInput(const char *szCommand, const char *szPath)
{
    FILE *pFile = nullptr;
    std::string strWhy;
    const EPlatformOpen eOpen = PlatformOpenRegular(szPath, &pFile, nullptr, &strWhy);
    // A missing file gets a fixed text here; for other failures the cause comes from strWhy.
    if (eOpen != PLATFORM_OPENED)
        ToolError(szCommand, "cannot open \"%s\": %s", szPath,
                  eOpen == PLATFORM_MISSING ? "no such file" : strWhy.c_str());
    return pFile;
}

// Adds the prefix and the newline itself, so a format should not end in one. Text from outside,
// such as a path or a writer's error, is passed as an argument to "%s"; used as the format, a % in
// it would be read as a conversion. The constant result lets a subcommand report and leave in one
// return statement.
int ToolError(const char *szCommand, const char *szFormat, ...)
{
    fprintf(stderr, "kaltotool: %s: ", szCommand);
    va_list args;
    va_start(args, szFormat);
    vfprintf(stderr, szFormat, args);
    va_end(args);
    fputc('\n', stderr);
    return K_TOOL_FAILED;
}

// A name that is not in the table brings up the whole help instead of one line; the result is
// K_TOOL_USAGE either way.
int ToolUsage(const char *szCommand)
{
    const STool *pTool = FindTool(szCommand);
    if (pTool)
        fprintf(stderr, "usage: kaltotool %s %s\n", pTool->szName, pTool->szUsage);
    else
        PrintHelp(stderr);
    return K_TOOL_USAGE;
}

// The exit status is 0 for requested help, 2 for a missing or unknown command, and otherwise
// whatever the subcommand returns.
int main(int argc, char **argv)
{
    // Must precede the comparisons below, which read argv[1].
    if (argc < 2)
    {
        PrintHelp(stderr);
        return K_TOOL_USAGE;
    }
    if (strcmp(argv[1], "help") == 0 || strcmp(argv[1], "--help") == 0 || strcmp(argv[1], "-h") == 0)
    {
        PrintHelp(stdout);
        return K_TOOL_OK;
    }
    const STool *pTool = FindTool(argv[1]);
    if (!pTool)
    {
        fprintf(stderr, "kaltotool: unknown command \"%s\"\n", argv[1]);
        PrintHelp(stderr);
        return K_TOOL_USAGE;
    }
    // Drops the program's name so that the subcommand's own name becomes argv[0]. For "kaltotool
    // list a.pak", argc goes from 3 to 2 and argv[1] is "a.pak", which is why ToolList expects
    // exactly 2.
    return pTool->pfnRun(argc - 1, argv + 1);
}
