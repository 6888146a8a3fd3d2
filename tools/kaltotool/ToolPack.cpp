// kaltotool pack OUT FILE...
#include <cstring>
#include <string>
#include <vector>

#include "pack/PackLookup.h"
#include "pack/PackWriter.h"
#include "tools/kaltotool/Tool.h"

namespace
{

// Keeps what follows the last slash: "data/a.tga" gives "a.tga", and "data/" gives an empty name,
// which ToolPack refuses.
std::string BaseName(const char *szPath)
{
    const char *p = strrchr(szPath, '/');
    return p ? p + 1 : szPath;
}

// Folds only A to Z, whatever the locale; bytes above 127 must match exactly. An equal name counts
// as beginning with the prefix.
bool StartsWithNoCase(const std::string &strName, const std::string &strPrefix)
{
    if (strName.size() < strPrefix.size())
        return false;
    for (size_t i = 0; i < strPrefix.size(); ++i)
    {
        unsigned char a = (unsigned char)strName[i], b = (unsigned char)strPrefix[i];
        if (a >= 'A' && a <= 'Z')
            a += 'a' - 'A';
        if (b >= 'A' && b <= 'Z')
            b += 'a' - 'A';
        if (a != b)
            return false;
    }
    return true;
}

} // namespace

// Works in two passes: every name is checked before the writer opens the output, so a bad argument
// stops the command with nothing written.
int ToolPack(int argc, char **argv)
{
    if (argc < 3)
        return ToolUsage("pack");
    const char *szOut = argv[1];

    std::vector<std::string> aNames;
    for (int i = 2; i < argc; ++i)
    {
        const std::string strName = BaseName(argv[i]);
        if (strName.empty())
            return ToolError("pack", "\"%s\" names no file", argv[i]);
        if (strName.size() > K_PACK_NAME_MAX)
            return ToolError("pack", "\"%s\": names are at most %u bytes", argv[i], (unsigned)K_PACK_NAME_MAX);
        // The lookup takes the first entry that begins with the name asked for, so an
        // earlier entry that begins with this name hides it for good.
        for (size_t j = 0; j < aNames.size(); ++j)
            if (StartsWithNoCase(aNames[j], strName))
                return ToolError("pack", "entry \"%s\" would never be found: \"%s\" comes first and begins with it",
                                 strName.c_str(), aNames[j].c_str());
        // Added after the comparison, so a name is held only against earlier ones and the order of
        // arguments matters: "a.tga.bak" before "a.tga" is refused, the reverse is accepted. Files
        // of the same name from two folders are refused as well.
        aNames.push_back(strName);
    }

    CPackWriter writer;
    if (KFailed(writer.Open(szOut)))
        return ToolError("pack", "%s", writer.GetError().c_str());
    // The first pass stored one name per argument, starting at argv[2], so argv[i] belongs to
    // aNames[i - 2].
    for (int i = 2; i < argc; ++i)
        if (KFailed(writer.AddFile(aNames[i - 2].c_str(), argv[i])))
            return ToolError("pack", "%s", writer.GetError().c_str());
    // Comes last because the target is replaced only once the pack is complete; an earlier return
    // never reaches it.
    if (KFailed(writer.Commit()))
        return ToolError("pack", "%s", writer.GetError().c_str());
    return K_TOOL_OK;
}
