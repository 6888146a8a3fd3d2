// kaltotool list PAK
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/types.h>

#include "pack/PackLookup.h"
#include "tools/kaltotool/Tool.h"

// Walks the pack from entry to entry. Damage ends the walk with an error, but the lines printed up
// to there remain in the listing.
int ToolList(int argc, char **argv)
{
    if (argc != 2)
        return ToolUsage("list");
    const char *szPak = argv[1];
    FILE *pStream = ToolOpenInput("list", szPak);
    if (!pStream)
        return K_TOOL_FAILED;
    off_t nEnd = -1;
    // The file's length is needed to check the sizes that entries claim; the stream then has to
    // return to the start for the first entry.
    if (fseeko(pStream, 0, SEEK_END) == 0)
        nEnd = ftello(pStream);
    if (nEnd < 0 || fseeko(pStream, 0, SEEK_SET) != 0)
    {
        fclose(pStream);
        return ToolError("list", "cannot read \"%s\"", szPak);
    }

    int nResult = K_TOOL_OK;
    SPackItem item;
    for (off_t nPos = 0; nPos < nEnd;)
    {
        if (KFailed(PackReadEntry(pStream, &item)))
        {
            nResult = ToolError("list", "\"%s\": damaged entry at offset %lld (truncated, or name too long)", szPak,
                                (long long)nPos);
            break;
        }
        // An entry is 8 bytes, the name, then the data. At nPos 0, a 5-byte name and 100 bytes of
        // data put the data at 13 and the next entry at 113.
        const off_t nData = nPos + 8 + item.dwNameLength;
        if ((uint64_t)item.dwSize > (uint64_t)(nEnd - nData))
        {
            nResult = ToolError("list", "\"%s\": entry at offset %lld claims %u bytes, the file ends first", szPak,
                                (long long)nPos, item.dwSize);
            break;
        }
        // Names may hold any byte; write them as stored.
        fwrite(item.szName, 1, item.dwNameLength, stdout);
        printf(" %u\n", item.dwSize);
        nPos = nData + item.dwSize;
        // nPos is only this loop's own count. The stream has to move by the same amount, or the
        // next PackReadEntry would take data for a header.
        if (KFailed(PackSkipData(pStream, item.dwSize)))
        {
            nResult = ToolError("list", "cannot read \"%s\"", szPak);
            break;
        }
    }
    fclose(pStream);
    if (fflush(stdout) != 0)
        return ToolError("list", "cannot write the listing");
    return nResult;
}
