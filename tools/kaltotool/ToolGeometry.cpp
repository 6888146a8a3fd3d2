#include "tools/kaltotool/ToolGeometry.h"

#include <cstdio>
#include <cstring>

#include "engine/mesh/C3DObjectRaw.h"
#include "platform/Platform.h"

void PrintGeometry(const C3DObjectRaw &raw)
{
    const SRawMesh *m = raw.GetMesh();
    printf("%u %u %u\n", m->dwNumSubObj, m->dwNbTotalVertex, m->dwNbTotalIndex);
    for (uint32_t i = 0; i < m->dwNumSubObj; ++i)
    {
        const SSubObjectRecord &r = m->pSubObjects[i];
        char szName[K_MAX_PATH * 4];
        if (!PlatformToUtf8(m->pszTextureNames[i], szName, sizeof(szName)))
            szName[0] = 0;
        const std::string strName = szName;
        printf("%u %u %u %u %u %u %u %u %s\n", r.dwId, r.dwBaseVertex, r.dwNumVertices, r.dwStartIndex,
               r.dwNumIndices, r.dwNumPrimitives, r.dwPrimitiveType, r.dwCullMode,
               strName.empty() ? "-" : strName.c_str());
    }
}

std::wstring WidenArgument(const char *sz)
{
    std::wstring str;
    const unsigned char *p = (const unsigned char *)sz;
    while (*p)
    {
        const uint32_t c = *p;
        const int nMore = (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : 0;
        uint32_t dwCode = c & (0x3F >> nMore);
        int i = 1;
        for (; i <= nMore && (p[i] & 0xC0) == 0x80; ++i)
            dwCode = dwCode << 6 | (p[i] & 0x3F);
        const bool bDecoded = nMore > 0 && i > nMore;
        str.push_back((wchar_t)(bDecoded ? dwCode : c));
        p += bDecoded ? nMore + 1 : 1;
    }
    return str;
}

bool SaveGeometry(C3DObjectRaw &raw, const char *szOut, std::string *pError)
{
    const std::wstring strOut = WidenArgument(szOut);
    if (!MeshNameHas(strOut.c_str(), L".3dx") && !MeshNameHas(strOut.c_str(), L".3DX"))
    {
        *pError = std::string(szOut) + ": only 3DX is written (the name must hold .3dx or .3DX)";
        return false;
    }
    if (KFailed(raw.SaveToFile(strOut.c_str())))
    {
        *pError = std::string(szOut) + ": cannot write the file";
        return false;
    }
    return true;
}
