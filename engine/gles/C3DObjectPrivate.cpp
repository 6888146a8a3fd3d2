/*
 * Keeps the table of textures an object uses, one slot per sub-object and stage, and finishes
 * vertex edits in Unlock. The Make and Load methods check their target, obtain a texture from the
 * engine and pass it to PlaceTexture or PlaceOne, which end in SetOneTexture. Filled this way,
 * each slot owns one reference, which ReleaseOneTexture gives back. The Set methods only store
 * pointers, so a caller sharing a texture through them has to account for the references itself.
 */
#include <cwchar>

#include "engine/C3DEngine.h"
#include "engine/gles/C3DObject.h"
#include "core/CWorldContext.h"
#include "core/Log.h"

namespace
{
// One more reference on a listed texture, so that a further stage slot can release it.
void AddTextureReference(C3DEngine *pEngine, C3DTexture *pTexture)
{
    // AddRefCurrent acts on the list's current entry, so the walk must stop on the match before
    // calling it. A texture that is not listed gains no reference.
    for (void *p = pEngine->m_plistTextures.GetFirst(); p; p = pEngine->m_plistTextures.GetNext())
        if (p == pTexture)
        {
            pEngine->m_plistTextures.AddRefCurrent();
            return;
        }
}
} // namespace

C3DObjectPrivate::~C3DObjectPrivate() = default;

// Ends an edit: normals are rebuilt from the finished vertices first, then render states are
// applied if asked for.
KRESULT C3DObjectPrivate::Unlock(bool bApply)
{
    const uint32_t dwClass = ClassBit();
    // Screen vertices hold no normals and point sprites have no geometry, so both skip this step
    // and keep their type flags unchanged.
    if (dwClass != OBJECT_SCREEN && dwClass != OBJECT_POINT_SPRITE)
    {
        // Averaged normals win when both flags are set.
        if (m_dwType & OBJECT_NORMALS_AVERAGED)
            ComputeNormalsAveraged();
        else if (m_dwType & OBJECT_NORMALS)
            ComputeNormals();
        // The flags are one-shot requests. Left set, they would make every later Unlock recompute
        // the normals and overwrite any set by hand.
        m_dwType &= ~(OBJECT_NORMALS | OBJECT_NORMALS_AVERAGED);
    }
    if (bApply)
        return ApplyRenderStates();
    return K_OK;
}

// Normals and shapes (ComputeNormals, Construct and its companions) live in engine/shapes.

void C3DObjectPrivate::TakeTextureReference(C3DTexture *pTexture)
{
    if (pTexture && m_pEngine)
        AddTextureReference(m_pEngine, pTexture);
}

// Turns a caller's count into a number of slots that is within the table. With 3 sub-objects, a
// count of 5 gives 3, 2 gives 2, and a negative count other than ALL_SUBOBJECTS gives 0, as does a
// bad stage or a missing table.
uint32_t C3DObjectPrivate::SlotsForCount(int32_t nCount, uint32_t dwStage) const
{
    if (dwStage >= OBJECT_TEXTURE_STAGES || !m_ppTextures)
        return 0;
    if (nCount == ALL_SUBOBJECTS)
        return m_dwNumSubObj;
    if (nCount < 0)
        return 0;
    return (uint32_t)nCount > m_dwNumSubObj ? m_dwNumSubObj : (uint32_t)nCount;
}

// Accepts ALL_SUBOBJECTS as well as a real index, so a caller that goes on to index the table must
// deal with that value first.
bool C3DObjectPrivate::CheckSubObject(int32_t nSubObject, uint32_t dwStage) const
{
    if (dwStage >= OBJECT_TEXTURE_STAGES || !m_ppTextures)
        return false;
    return nSubObject == ALL_SUBOBJECTS || (nSubObject >= 0 && (uint32_t)nSubObject < m_dwNumSubObj);
}

// Takes over the one reference the caller holds on the texture. A null texture is allowed and
// empties the slots.
void C3DObjectPrivate::PlaceTexture(C3DTexture *pTexture, uint32_t dwSlots, uint32_t dwStage)
{
    if (dwSlots == 0)
    {
        // Nowhere to keep it: give the reference back at once.
        if (pTexture && m_pEngine)
            m_pEngine->DeleteTexture(pTexture);
        return;
    }
    for (uint32_t i = 0; i < dwSlots; ++i)
    {
        // Slot 0 uses the caller's reference and each further slot adds its own: 3 slots need 2
        // more, making 3 in total, which matches the 3 DeleteTexture calls of a later
        // ReleaseTextures.
        if (i > 0 && pTexture && m_pEngine)
            AddTextureReference(m_pEngine, pTexture);
        SetOneTexture(pTexture, (int32_t)i, dwStage);
    }
}

// Callers run CheckSubObject beforehand. Without that, SetOneTexture could refuse the index and
// the texture's reference would have no owner.
KRESULT C3DObjectPrivate::PlaceOne(C3DTexture *pTexture, int32_t nSubObject, uint32_t dwStage)
{
    if (nSubObject == ALL_SUBOBJECTS)
    {
        // Goes through PlaceTexture so that every slot gets its own reference, and so that an
        // object with no sub-objects gives the texture back.
        PlaceTexture(pTexture, m_dwNumSubObj, dwStage);
        return K_OK;
    }
    return SetOneTexture(pTexture, nSubObject, dwStage);
}

KRESULT C3DObjectPrivate::TextureFromAddress(uint32_t dwCreationFlags, uint32_t dwTextureFlags, const void *pData,
                                             uint32_t dwSize, const wchar_t *szName, C3DTexture **ppTexture)
{
    *ppTexture = nullptr;
    // No data is a success with a null texture, which the callers then place, clearing the slots.
    // Only a missing engine or a texture that could not be made counts as failure.
    if (!pData || !dwSize)
        return K_OK;
    if (!m_pEngine)
        return K_FAIL;
    *ppTexture = m_pEngine->GetTextureFromAddress(dwCreationFlags, dwTextureFlags, pData, dwSize, szName);
    return *ppTexture ? K_OK : K_FAIL;
}

KRESULT C3DObjectPrivate::TextureFromFile(uint32_t dwCreationFlags, uint32_t dwTextureFlags, const wchar_t *szPath,
                                          C3DTexture **ppTexture)
{
    *ppTexture = nullptr;
    // A null or empty path follows the same rule as empty data: success with a null texture.
    if (!szPath || !*szPath)
        return K_OK;
    if (!m_pEngine)
        return K_FAIL;
    *ppTexture = m_pEngine->GetTextureFromFile(dwCreationFlags, dwTextureFlags, szPath);
    return *ppTexture ? K_OK : K_FAIL;
}

KRESULT C3DObjectPrivate::MakeTextureFromAddress(uint32_t dwCreationFlags, uint32_t dwTextureFlags, const void *pData,
                                                 uint32_t dwSize, int32_t nCount, uint32_t dwStage,
                                                 const wchar_t *szName)
{
    C3DTexture *pTexture;
    // The stage is tested before the texture is made, so a refused call has no reference to give
    // back. A count that comes to 0 slots is not refused: PlaceTexture returns the texture and the
    // result is still K_OK.
    if (dwStage >= OBJECT_TEXTURE_STAGES ||
        KFailed(TextureFromAddress(dwCreationFlags, dwTextureFlags, pData, dwSize, szName, &pTexture)))
        return K_FAIL;
    PlaceTexture(pTexture, SlotsForCount(nCount, dwStage), dwStage);
    return K_OK;
}

KRESULT C3DObjectPrivate::MakeOneTextureFromAddress(uint32_t dwCreationFlags, uint32_t dwTextureFlags,
                                                    const void *pData, uint32_t dwSize, int32_t nSubObject,
                                                    uint32_t dwStage, const wchar_t *szName)
{
    C3DTexture *pTexture;
    // The order matters: the short circuit keeps a texture from being created for a sub-object
    // that does not exist.
    if (!CheckSubObject(nSubObject, dwStage) ||
        KFailed(TextureFromAddress(dwCreationFlags, dwTextureFlags, pData, dwSize, szName, &pTexture)))
        return K_FAIL;
    return PlaceOne(pTexture, nSubObject, dwStage);
}

KRESULT C3DObjectPrivate::LoadTextureFromPacker(uint32_t dwCreationFlags, uint32_t dwTextureFlags, SPackEntry *pEntry,
                                                int32_t nCount, uint32_t dwStage)
{
    if (dwStage >= OBJECT_TEXTURE_STAGES || !m_pEngine)
        return K_FAIL;
    C3DTexture *pTexture = m_pEngine->GetTextureFromPacker(dwCreationFlags, dwTextureFlags, pEntry);
    // Unlike the address and file variants, there is no empty-input case here: a null texture is a
    // failure and the slots keep their contents.
    if (!pTexture)
        return K_FAIL;
    PlaceTexture(pTexture, SlotsForCount(nCount, dwStage), dwStage);
    return K_OK;
}

KRESULT C3DObjectPrivate::LoadOneTextureFromPacker(uint32_t dwCreationFlags, uint32_t dwTextureFlags,
                                                   SPackEntry *pEntry, int32_t nSubObject, uint32_t dwStage)
{
    if (!CheckSubObject(nSubObject, dwStage) || !m_pEngine)
        return K_FAIL;
    C3DTexture *pTexture = m_pEngine->GetTextureFromPacker(dwCreationFlags, dwTextureFlags, pEntry);
    if (!pTexture)
        return K_FAIL;
    return PlaceOne(pTexture, nSubObject, dwStage);
}

KRESULT C3DObjectPrivate::LoadTextureFromFile(uint32_t dwCreationFlags, uint32_t dwTextureFlags, const wchar_t *szPath,
                                              int32_t nCount, uint32_t dwStage)
{
    C3DTexture *pTexture;
    if (dwStage >= OBJECT_TEXTURE_STAGES ||
        KFailed(TextureFromFile(dwCreationFlags, dwTextureFlags, szPath, &pTexture)))
        return K_FAIL;
    PlaceTexture(pTexture, SlotsForCount(nCount, dwStage), dwStage);
    return K_OK;
}

KRESULT C3DObjectPrivate::LoadOneTextureFromFile(uint32_t dwCreationFlags, uint32_t dwTextureFlags,
                                                 const wchar_t *szPath, int32_t nSubObject, uint32_t dwStage)
{
    C3DTexture *pTexture;
    if (!CheckSubObject(nSubObject, dwStage) ||
        KFailed(TextureFromFile(dwCreationFlags, dwTextureFlags, szPath, &pTexture)))
        return K_FAIL;
    return PlaceOne(pTexture, nSubObject, dwStage);
}

KRESULT C3DObjectPrivate::SaveTextureToFile(const wchar_t *, int32_t, uint32_t)
{
    LogMessage(m_pContext ? m_pContext->m_szLogFile : nullptr, 1,
               L"# C3DObjectPrivate::SaveTextureToFile not implemented !\n");
    return K_FAIL;
}

// Stores the same pointer in the first slots without adding references, and returns K_OK even when
// no slot qualifies.
KRESULT C3DObjectPrivate::SetTexture(C3DTexture *pTexture, int32_t nCount, uint32_t dwStage)
{
    const uint32_t n = SlotsForCount(nCount, dwStage);
    for (uint32_t i = 0; i < n; ++i)
        SetOneTexture(pTexture, (int32_t)i, dwStage);
    return K_OK;
}

KRESULT C3DObjectPrivate::SetOneTexture(C3DTexture *pTexture, int32_t nSubObject, uint32_t dwStage)
{
    // Handled before the check, which would let this value through to the index below. SetTexture
    // calls back with real indices, so the two do not recurse further.
    if (nSubObject == ALL_SUBOBJECTS)
        return SetTexture(pTexture, ALL_SUBOBJECTS, dwStage);
    if (!CheckSubObject(nSubObject, dwStage))
        return K_FAIL;
    // Stages of one sub-object lie side by side: sub-object 2, stage 1 is at 2 *
    // OBJECT_TEXTURE_STAGES + 1. The previous pointer is overwritten without its reference being
    // released.
    m_ppTextures[(uint32_t)nSubObject * OBJECT_TEXTURE_STAGES + dwStage] = pTexture;
    return K_OK;
}

C3DTexture *C3DObjectPrivate::GetOneTexture(int32_t nSubObject, uint32_t dwStage)
{
    // A single slot must be named here, so negative values are refused even though CheckSubObject
    // accepts ALL_SUBOBJECTS.
    if (nSubObject < 0 || !CheckSubObject(nSubObject, dwStage))
        return nullptr;
    return m_ppTextures[(uint32_t)nSubObject * OBJECT_TEXTURE_STAGES + dwStage];
}

KRESULT C3DObjectPrivate::ReleaseTextures(int32_t nCount, uint32_t dwStage)
{
    const uint32_t n = SlotsForCount(nCount, dwStage);
    for (uint32_t i = 0; i < n; ++i)
        ReleaseOneTexture((int32_t)i, dwStage);
    return K_OK;
}

KRESULT C3DObjectPrivate::ReleaseOneTexture(int32_t nSubObject, uint32_t dwStage)
{
    if (nSubObject == ALL_SUBOBJECTS)
        return ReleaseTextures(ALL_SUBOBJECTS, dwStage);
    if (!CheckSubObject(nSubObject, dwStage))
        return K_FAIL;
    // Bound by reference so that the table entry itself is cleared below, leaving no pointer to a
    // texture this slot no longer holds.
    C3DTexture *&pSlot = m_ppTextures[(uint32_t)nSubObject * OBJECT_TEXTURE_STAGES + dwStage];
    if (m_pEngine)
        m_pEngine->DeleteTexture(pSlot);
    pSlot = nullptr;
    return K_OK;
}
