/*
 * Prints a loaded geometry as text and writes it out as 3DX. Both functions work on a C3DObjectRaw
 * that the caller has filled, and leave its release to the caller. Saving goes from the name check
 * to a trial opening of the output and then to the object's own writer, and each of these steps
 * can end it with a cause in the caller's string.
 */
#include "tools/kaltotool/ToolGeometry.h"

#include <cstdio>
#include <cstring>

#include "engine/mesh/C3DObjectRaw.h"
#include "engine/mesh/MeshText.h"
#include "platform/Platform.h"
#include "platform/PlatformFiles.h"

void PrintGeometry(const C3DObjectRaw &raw)
{
    const SRawMesh *m = raw.GetMesh();
    printf("%u %u %u\n", m->dwNumSubObj, m->dwNbTotalVertex, m->dwNbTotalIndex);
    for (uint32_t i = 0; i < m->dwNumSubObj; ++i)
    {
        const SSubObjectRecord &r = m->pSubObjects[i];
        char szName[K_MAX_PATH * 4];
        // A name that cannot be converted is emptied, so it prints as "-" like a missing one.
        if (!PlatformToUtf8(m->pszTextureNames[i], szName, sizeof(szName)))
            szName[0] = 0;
        const std::string strName = szName;
        printf("%u %u %u %u %u %u %u %u %s\n", r.dwId, r.dwBaseVertex, r.dwNumVertices, r.dwStartIndex,
               r.dwNumIndices, r.dwNumPrimitives, r.dwPrimitiveType, r.dwCullMode,
               strName.empty() ? "-" : strName.c_str());
    }
}

std::wstring WidenArgument(const char *sz) { return Utf8ToWide(sz); }

bool SaveGeometry(C3DObjectRaw &raw, const char *szOut, std::string *pError)
{
    const std::wstring strOut = WidenArgument(szOut);
    if (!MeshNameHas(strOut.c_str(), L".3dx") && !MeshNameHas(strOut.c_str(), L".3DX"))
    {
        *pError = std::string(szOut) + ": only 3DX is written (the name must hold .3dx or .3DX)";
        return false;
    }
    // An output that would be refused says why before anything is written.
    CPlatformOutput probe;
    if (!PlatformIsStream(szOut) && !probe.Begin(szOut, pError))
        return false;
    // The trial output is dropped before SaveToFile opens the path itself. For a stream, Begin was
    // never called and Abort still runs.
    probe.Abort();
    if (KFailed(raw.SaveToFile(strOut.c_str())))
    {
        *pError = std::string(szOut) + ": cannot write the file";
        return false;
    }
    return true;
}
