// Vertex storage and access shared by the GLES object classes that have a vertex array: one
// layout of C3DVertexLayouts.h per class. Vertex numbers past the array are ignored by the
// setters and read as zero by the getters.
#pragma once
#include <cstdlib>
#include <type_traits>

#include <GLES/gl.h>

#include "engine/gles/C3DObjectGLES.h"
#include "engine/gles/C3DStateGLES.h"
#include "engine/gles/C3DVertexLayouts.h"

// Holds an object's vertex array and converts between the callers' conventions and the stored
// ones: colours pass through a red and blue swap and v is kept as 1 - v, and the matching getters
// undo both. The template argument picks the layout, and code for members that a layout lacks is
// compiled out. InitConstruct makes the array, the setters fill it, and the Bind methods then give
// its addresses to the state cache, so the array must stay in place until the draw is done.
template <class TVertex> class C3DObjectGLESVertexArray : public C3DObjectGLES
{
public:
    // Layouts other than the screen one carry a normal and a specular colour, so this one constant
    // guards both.
    static constexpr bool HAS_NORMAL = !std::is_same<TVertex, SVertexScreen>::value;
    static constexpr bool HAS_TEX2 = std::is_same<TVertex, SVertexMesh2>::value;

    C3DObjectGLESVertexArray() : m_pVertices(nullptr) {}
    ~C3DObjectGLESVertexArray() override { free(m_pVertices); }

    KRESULT Unload() override
    {
        FreeVertices();
        return C3DObjectGLES::Unload();
    }

    KRESULT InitConstruct(uint32_t dwNumSubObj, uint32_t dwNumVertices, uint32_t dwNumIndices) override
    {
        // The old array must go whatever happens: the vertex count already names the new size.
        FreeVertices();
        // On failure the array stays null, which the setters and getters treat as having no
        // vertices.
        if (KFailed(C3DObjectGLES::InitConstruct(dwNumSubObj, dwNumVertices, dwNumIndices)))
            return K_FAIL;
        if (dwNumVertices)
        {
            // The zero fill puts new vertices at the origin with alpha 0; their stored v of 0
            // reads back as 1.
            m_pVertices = static_cast<TVertex *>(calloc(dwNumVertices, sizeof(TVertex)));
            if (!m_pVertices)
                return K_FAIL;
        }
        m_dwNumVertices = dwNumVertices;
        return K_OK;
    }

    KRESULT Lock() override { return C3DObjectGLES::Lock(); }
    void *GetVertexData() override { return m_pVertices; }

    void SetVertex(uint32_t i, float x, float y, float z, uint32_t dwColor, float u, float v, float nx, float ny,
                   float nz, uint32_t dwSpecular) override
    {
        TVertex *p = At(i);
        if (!p)
            return;
        p->x = x;
        p->y = y;
        p->z = z;
        p->dwColor = SwapRedBlue(dwColor);
        p->u = u;
        // The v axis is turned over here: 0.25 is stored as 0.75, and GetVertexTexCoord returns
        // 0.25 again.
        p->v = 1.0f - v;
        if constexpr (HAS_NORMAL)
        {
            p->nx = nx;
            p->ny = ny;
            p->nz = nz;
            // The specular colour is kept as given, without the swap, and GetVertexColor2 returns
            // it unchanged.
            p->dwSpecular = dwSpecular;
        }
        if constexpr (HAS_TEX2)
        {
            // The second pair starts as a copy of the first, already flipped. A later SetVertex
            // overwrites what SetVertexTexCoord2 stored, so the latter has to come second.
            p->u2 = p->u;
            p->v2 = p->v;
        }
    }

    void SetVertexPosition(uint32_t i, const float *pPosition) override
    {
        if (TVertex *p = At(i))
        {
            p->x = pPosition[0];
            p->y = pPosition[1];
            p->z = pPosition[2];
        }
    }

    void SetVertexTexCoord(uint32_t i, const float *pUV) override
    {
        if (TVertex *p = At(i))
        {
            p->u = pUV[0];
            p->v = 1.0f - pUV[1];
        }
    }

    void SetVertexTexCoord2(uint32_t i, const float *pUV) override
    {
        // In layouts without a second pair the body vanishes and the call does nothing.
        if constexpr (HAS_TEX2)
            if (TVertex *p = At(i))
            {
                p->u2 = pUV[0];
                p->v2 = 1.0f - pUV[1];
            }
    }

    void SetVertexNormal(uint32_t i, const float *pNormal) override
    {
        if constexpr (HAS_NORMAL)
            if (TVertex *p = At(i))
            {
                p->nx = pNormal[0];
                p->ny = pNormal[1];
                p->nz = pNormal[2];
            }
    }

    void SetVertexColor(uint32_t i, uint32_t dwColor) override
    {
        if (TVertex *p = At(i))
            p->dwColor = SwapRedBlue(dwColor);
    }

    void SetVertexColor2(uint32_t i, uint32_t dwColor) override
    {
        if constexpr (HAS_NORMAL)
            if (TVertex *p = At(i))
                p->dwSpecular = dwColor;
    }

    void GetVertex(uint32_t i, float *pPosition, uint32_t *pColor, float *pUV, float *pNormal,
                   uint32_t *pSpecular) override
    {
        // Any output pointer may be null, and that value is then skipped.
        if (pPosition)
            GetVertexPosition(pPosition, i);
        if (pColor)
            *pColor = GetVertexColor(i);
        if (pUV)
            GetVertexTexCoord(pUV, i);
        if (pNormal)
            GetVertexNormal(pNormal, i);
        if (pSpecular)
            *pSpecular = GetVertexColor2(i);
    }

    float *GetVertexPosition(float *pOut, uint32_t i) override
    {
        const TVertex *p = At(i);
        pOut[0] = p ? p->x : 0.0f;
        pOut[1] = p ? p->y : 0.0f;
        pOut[2] = p ? p->z : 0.0f;
        return pOut;
    }

    float *GetVertexTexCoord(float *pOut, uint32_t i) override
    {
        const TVertex *p = At(i);
        pOut[0] = p ? p->u : 0.0f;
        // The test comes before the flip, so a vertex past the array reads as 0 and not as 1.
        pOut[1] = p ? 1.0f - p->v : 0.0f;
        return pOut;
    }

    float *GetVertexTexCoord2(float *pOut, uint32_t i) override
    {
        // Zeros are written first because they are the answer both for a layout without this pair
        // and for a vertex past the array.
        pOut[0] = pOut[1] = 0.0f;
        if constexpr (HAS_TEX2)
            if (const TVertex *p = At(i))
            {
                pOut[0] = p->u2;
                pOut[1] = 1.0f - p->v2;
            }
        return pOut;
    }

    float *GetVertexNormal(float *pOut, uint32_t i) override
    {
        pOut[0] = pOut[1] = pOut[2] = 0.0f;
        if constexpr (HAS_NORMAL)
            if (const TVertex *p = At(i))
            {
                pOut[0] = p->nx;
                pOut[1] = p->ny;
                pOut[2] = p->nz;
            }
        return pOut;
    }

    uint32_t GetVertexColor(uint32_t i) override
    {
        const TVertex *p = At(i);
        return p ? SwapRedBlue(p->dwColor) : 0;
    }

    uint32_t GetVertexColor2(uint32_t i) override
    {
        if constexpr (HAS_NORMAL)
            if (const TVertex *p = At(i))
                return p->dwSpecular;
        return 0;
    }

    void SetAlpha(uint32_t dwAlpha) override
    {
        C3DObjectGLES::SetAlpha(dwAlpha);
        // Without the vertex alpha flag the alpha stays with the object and the vertices keep
        // their own.
        if (!(m_dwRenderFlags & RENDER_VERTEX_ALPHA) || !m_pVertices)
            return;
        // Just the low byte counts: 0x12C becomes 0x2C. It replaces the alpha of each vertex, so
        // differing alphas set before are lost. Alpha is in the top byte of the stored colour, so
        // no swap is needed.
        const uint32_t dwByte = (dwAlpha & 0xFF) << 24;
        for (uint32_t i = 0; i < m_dwNumVertices; ++i)
            m_pVertices[i].dwColor = (m_pVertices[i].dwColor & 0x00FFFFFFu) | dwByte;
    }

    void BindPositions(uint32_t dwBaseVertex) override
    {
        GLStateClientState(GL_VERTEX_ARRAY, true);
        // Starting the array at the base vertex makes index 0 mean that vertex. The base is not
        // checked here, so the caller must have checked it against the vertex count.
        GLStateVertexPointer(3, GL_FLOAT, sizeof(TVertex), &m_pVertices[dwBaseVertex].x);
    }

    void BindTexCoords(uint32_t dwBaseVertex) override
    {
        // This acts on the client texture unit that is active at the time, so the unit must be
        // chosen first.
        GLStateClientState(GL_TEXTURE_COORD_ARRAY, true);
        GLStateTexCoordPointer(2, GL_FLOAT, sizeof(TVertex), &m_pVertices[dwBaseVertex].u);
    }

    void BindNormals(uint32_t dwBaseVertex) override
    {
        if constexpr (HAS_NORMAL)
        {
            GLStateClientState(GL_NORMAL_ARRAY, true);
            GLStateNormalPointer(GL_FLOAT, sizeof(TVertex), &m_pVertices[dwBaseVertex].nx);
        }
        else
        {
            // No normals here: a normal array left enabled by an earlier mesh would point into
            // that mesh's vertices, which may be gone by now.
            GLStateClientState(GL_NORMAL_ARRAY, false);
        }
    }

    void BindColors(uint32_t dwBaseVertex) override
    {
        GLStateClientState(GL_COLOR_ARRAY, true);
        GLStateColorPointer(4, GL_UNSIGNED_BYTE, sizeof(TVertex), &m_pVertices[dwBaseVertex].dwColor);
    }

    bool VerticesOpaque(uint32_t dwBaseVertex, uint32_t dwCount) override
    {
        // Comparing with what remains after the base avoids an overflow in base + count. With 100
        // vertices, base 90 and count 20, 20 exceeds 10 and the answer is false, which is also the
        // answer when there is no array.
        if (!m_pVertices || dwBaseVertex >= m_dwNumVertices || dwCount > m_dwNumVertices - dwBaseVertex)
            return false;
        for (uint32_t i = dwBaseVertex; i < dwBaseVertex + dwCount; ++i)
            if ((m_pVertices[i].dwColor >> 24) != 0xFF)
                return false;
        return true;
    }

    TVertex *m_pVertices;

protected:
    // The one bounds check behind the setters and getters; null means that there is no such
    // vertex.
    TVertex *At(uint32_t i) const { return (m_pVertices && i < m_dwNumVertices) ? &m_pVertices[i] : nullptr; }
    void FreeVertices()
    {
        free(m_pVertices);
        // Clearing the pointer keeps the destructor from freeing the same block again after
        // Unload.
        m_pVertices = nullptr;
    }
};
