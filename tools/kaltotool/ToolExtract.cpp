// kaltotool extract PAK NAME OUT
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "pack/PackLookup.h"
#include "pack/PackWriter.h"
#include "tools/kaltotool/Tool.h"

// Reads the whole entry into memory before it touches the output, so a missing or truncated entry
// leaves OUT as it was.
int ToolExtract(int argc, char **argv)
{
    if (argc != 4)
        return ToolUsage("extract");
    const char *szPak = argv[1];
    const char *szName = argv[2];
    const char *szOut = argv[3];
    const size_t nNameLength = strlen(szName);
    // Must come before the copy below, which writes nNameLength + 1 characters into the fixed
    // szWide array.
    if (nNameLength == 0 || nNameLength > K_PACK_REQUEST_MAX)
        return ToolError("extract", "names are 1 to %u bytes", (unsigned)K_PACK_REQUEST_MAX);

    SPackEntry entry = {};
    entry.pStream = ToolOpenInput("extract", szPak);
    if (!entry.pStream)
        return K_TOOL_FAILED;
    // Bytes, not characters: each wide character carries one byte of the name.
    wchar_t szWide[K_MAX_PATH];
    // The bound is <= so that the terminating zero is copied too. The cast through unsigned char
    // keeps a byte such as 0xE9 at 233, where a signed char would widen to a negative value.
    for (size_t i = 0; i <= nNameLength; ++i)
        szWide[i] = (wchar_t)(unsigned char)szName[i];

    if (KFailed(PackLookup(szWide, &entry)))
    {
        fclose(entry.pStream);
        return ToolError("extract", "\"%s\" holds no entry \"%s\" (or the pack is damaged before it)", szPak, szName);
    }
    std::vector<unsigned char> abyData(entry.dwSize);
    // The read starts where PackLookup left the stream, so nothing may move it in between. An
    // entry of 0 bytes skips fread and still succeeds, with empty output.
    const size_t nRead = entry.dwSize ? fread(abyData.data(), 1, entry.dwSize, entry.pStream) : 0;
    fclose(entry.pStream);
    if (nRead != entry.dwSize)
        return ToolError("extract", "\"%s\": entry \"%s\" is cut short (%zu of %u bytes)", szPak, szName, nRead,
                         entry.dwSize);

    if (strcmp(szOut, "-") == 0)
    {
        // Output is buffered, so a full disk may show only at the flush; without that check the
        // tool would report success.
        if ((abyData.size() && fwrite(abyData.data(), 1, abyData.size(), stdout) != abyData.size()) ||
            fflush(stdout) != 0)
            return ToolError("extract", "cannot write the data");
        return K_TOOL_OK;
    }
    std::string strError;
    if (KFailed(WriteFileAtomic(szOut, abyData.data(), abyData.size(), &strError)))
        return ToolError("extract", "%s", strError.c_str());
    return K_TOOL_OK;
}
