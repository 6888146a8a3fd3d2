/*
 * Draws an object's sub-objects on fixed-function OpenGL ES and turns its render flags into GL
 * states. A full draw notes the states, sets the object matrix, locks the index buffer, and for
 * each draw position sets culling, arrays and textures before the index buffer issues the call. A
 * geometry draw skips states, culling and textures. Every matrix push must meet its pop, and a
 * gathered draw does without both. Vertex layout and gathering are neutral here: the bind steps
 * are empty, there is no vertex data, and no run is gathered.
 */
#include "engine/gles/C3DObjectGLES.h"

#include <new>


#include "engine/C3DEngine.h"
#include "engine/C3DView.h"
#include "engine/gles/C3DIndexBufferGLES.h"
#include "engine/gles/C3DStateGLES.h"
#include "engine/gles/C3DTexture.h"
#include "core/CWorldContext.h"
#include "engine/gles/C3DGL.h"

C3DObjectGLES::~C3DObjectGLES() = default;

KRESULT C3DObjectGLES::Load(CWorldContext *pContext) { return C3DObject::Load(pContext); }

KRESULT C3DObjectGLES::Unload() { return C3DObject::Unload(); }

// Pushes the modelview matrix and multiplies the object's matrix onto it, so a vertex goes through
// the object matrix first and the camera's second. Each call needs one EndDraw, or the matrix
// stack grows and later objects inherit this transform.
KRESULT C3DObjectGLES::BeginDraw()
{
    // Multiplies onto the camera's matrix, which a gathered draw may have set aside.
    GLStateRestoreModelview();
    if (m_pEngine && m_pEngine->m_pView)
        m_pEngine->m_pView->LoadPerspective();
    // Selected after the view's call, so that the push and the multiplication surely land on the
    // modelview stack.
    GLStateMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glMultMatrixf(m_pMatrix ? m_pMatrix : m_matWorld);
    return K_OK;
}

KRESULT C3DObjectGLES::EndDraw()
{
    GLStateMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    return K_OK;
}

// Returns depth to test on, GL_LESS and writing on, whatever the object's flags chose. A depth
// mask left off would also stop a later glClear from clearing the depth buffer.
KRESULT C3DObjectGLES::RestoreDepthState()
{
    GLStateEnable(GL_DEPTH_TEST, true);
    GLStateDepthFunc(GL_LESS);
    GLStateDepthMask(true);
    return K_OK;
}

// Tests only the first vertex of the run, and that vertex data exists at all. An object with 0
// vertices fails for every record. The cast is there because GetVertexData is not const.
bool C3DObjectGLES::BaseVertexValid(const SSubObjectRecord *r) const
{
    return r->dwBaseVertex < m_dwNumVertices && const_cast<C3DObjectGLES *>(this)->GetVertexData();
}

void C3DObjectGLES::AddStatistics(const SSubObjectRecord *r)
{
    if (!m_pContext)
        return;
    m_pContext->m_dwVerticesDrawn += r->dwNumVertices;
    m_pContext->m_dwIndicesDrawn += r->dwNumIndices;
    m_pContext->m_dwPrimitivesDrawn += r->dwNumPrimitives;
}

// Draws the record for one draw position: culling, then arrays, then textures, then the indices.
// It returns quietly when there is no record or the base vertex fails the test, so one bad
// sub-object does not stop the rest.
void C3DObjectGLES::DrawPosition(uint32_t dwPosition)
{
    const SSubObjectRecord *r = DrawRecord(dwPosition);
    if (!r || !BaseVertexValid(r))
        return;

    // Back faces are always the ones removed, so the mode picks which winding counts as front:
    // CULL_CW keeps clockwise triangles and drops the others. Any mode besides the two draws both
    // sides.
    switch (r->dwCullMode)
    {
    case CULL_CW:
        GLStateEnable(GL_CULL_FACE, true);
        GLStateFrontFace(GL_CW);
        break;
    case CULL_CCW:
        GLStateEnable(GL_CULL_FACE, true);
        GLStateFrontFace(GL_CCW);
        break;
    default:
        GLStateEnable(GL_CULL_FACE, false);
        GLStateFrontFace(GL_CW);
        break;
    }
    GLStateCullFace(GL_BACK);

    const uint32_t dwBase = r->dwBaseVertex;
    const bool bGather = m_bGathering && GatherFits(dwPosition, r);
    // While gathering, Draw has pushed no matrix. A run that does not fit therefore gets its own
    // BeginDraw here and its EndDraw after the indices are drawn.
    if (!bGather)
    {
        if (m_bGathering)
            BeginDraw();
        BindPositions(dwBase);
        BindColors(dwBase);
        BindNormals(dwBase);
    }

    // Every stage is switched off first, so a texture used by the previous sub-object cannot show
    // on one that has none in that stage.
    for (uint32_t s = 0; s < OBJECT_TEXTURE_STAGES; ++s)
        GLStateTexture2DOf(s, false);

    // The texture row is the one of the record drawn here: the row named by this position's id.
    const uint32_t dwRow = m_pIndexBuffer->GetSubObjectRecord(dwPosition)->dwId;
    // A row is four consecutive slots: id 2 starts at slot 8. An id outside the table leaves the
    // row null and the sub-object is drawn untextured.
    C3DTexture *const *ppRow = (m_ppTextures && dwRow < m_dwNumSubObj)
                                   ? &m_ppTextures[dwRow * OBJECT_TEXTURE_STAGES]
                                   : nullptr;
    if (ppRow && !(m_dwRenderFlags & RENDER_NO_TEXTURE))
    {
        // RENDER_TEXTURE_STAGES wins when both stage flags are set. The coordinate array belongs
        // to the active client unit, so it is bound again for each stage in use.
        if (m_dwRenderFlags & RENDER_TEXTURE_STAGES)
        {
            for (uint32_t s = 0; s < OBJECT_TEXTURE_STAGES; ++s)
                if (ppRow[s])
                {
                    GLStateClientActiveTexture(s);
                    BindTexCoords(dwBase);
                    ppRow[s]->SetStage(m_dwRenderFlags, s);
                }
        }
        else if ((m_dwRenderFlags & RENDER_TEXTURE_STAGE0) && ppRow[0])
        {
            if (!bGather)
            {
                GLStateClientActiveTexture(0);
                BindTexCoords(dwBase);
            }
            ppRow[0]->SetStage(m_dwRenderFlags, 0);
            // Blending an opaque picture with opaque vertices gives the picture itself: drawn
            // without blending (nor the alpha test, whose function always passes).
            if (!ppRow[0]->HasAlphaChannel() && !(ppRow[0]->m_dwTextureFlags & TEXTURE_ADDITIVE) &&
                VerticesOpaque(dwBase, r->dwNumVertices))
            {
                GLStateEnable(GL_BLEND, false);
                GLStateEnable(GL_ALPHA_TEST, false);
            }
        }
    }

    if (bGather)
    {
        // A refused run has had neither matrix nor arrays set yet, so all of that is made up here
        // before drawing directly.
        if (!Gather(r))
        {
            // Drawn on its own after all.
            BeginDraw();
            BindPositions(dwBase);
            BindColors(dwBase);
            BindNormals(dwBase);
            GLStateClientActiveTexture(0);
            BindTexCoords(dwBase);
            const KRESULT res = m_pIndexBuffer->Draw(r);
            // Popped before the result is looked at, so a failed draw still leaves the matrix
            // stack balanced.
            EndDraw();
            if (KFailed(res))
                return;
        }
    }
    else
    {
        const KRESULT res = m_pIndexBuffer->Draw(r);
        if (m_bGathering)
            EndDraw();
        if (KFailed(res))
            return;
    }
    // Reached by gathered and direct runs alike; a failed draw has returned earlier and is not
    // counted.
    AddStatistics(r);
}

bool C3DObjectGLES::BeginGather() { return false; }

// Stages 1 to 3 of the row must be empty when all stages are in use: row 2 checks slots 9, 10 and
// 11. Primitive types above 2 are refused and drawn directly.
bool C3DObjectGLES::GatherFits(uint32_t dwPosition, const SSubObjectRecord *r)
{
    // Only the first texture stage goes with a gathered run.
    const uint32_t dwRow = m_pIndexBuffer->GetSubObjectRecord(dwPosition)->dwId;
    if ((m_dwRenderFlags & RENDER_TEXTURE_STAGES) && m_ppTextures && dwRow < m_dwNumSubObj)
        for (uint32_t s = 1; s < OBJECT_TEXTURE_STAGES; ++s)
            if (m_ppTextures[dwRow * OBJECT_TEXTURE_STAGES + s])
                return false;
    return r->dwPrimitiveType <= 2;
}

bool C3DObjectGLES::Gather(const SSubObjectRecord *) { return false; }

// Uses whatever culling, textures and states GL already has, which lets the caller choose them for
// the whole pass.
void C3DObjectGLES::DrawPositionGeometry(uint32_t dwPosition)
{
    const SSubObjectRecord *r = DrawRecord(dwPosition);
    if (!r || !BaseVertexValid(r))
        return;
    BindPositions(r->dwBaseVertex);
    BindTexCoords(r->dwBaseVertex);
    BindColors(r->dwBaseVertex);
    BindNormals(r->dwBaseVertex);
    if (KFailed(m_pIndexBuffer->Draw(r)))
        return;
    AddStatistics(r);
}

KRESULT C3DObjectGLES::Draw(int32_t nCount)
{
    // -1 means all, and a count that is too large is cut: 5 asked of 3 draws 3. Other negative
    // counts turn into huge unsigned values and so also draw all.
    const uint32_t n = (nCount == -1 || (uint32_t)nCount > m_dwNumSubObj) ? m_dwNumSubObj : (uint32_t)nCount;
    if (m_dwRenderFlags & RENDER_APPLY_STATES)
        PrepareRenderStates();
    m_bGathering = BeginGather();
    if (!m_bGathering)
        BeginDraw();
    if (m_pIndexBuffer)
    {
        m_pIndexBuffer->Lock();
        for (uint32_t i = 0; i < n; ++i)
            DrawPosition(i);
        m_pIndexBuffer->Unlock();
    }
    if (m_dwRenderFlags & RENDER_APPLY_STATES)
        RestoreDepthState();
    // No matrix was pushed for a gathered draw, so EndDraw here would pop one belonging to
    // somebody else.
    if (m_bGathering)
    {
        m_bGathering = false;
        return K_OK;
    }
    return EndDraw();
}

KRESULT C3DObjectGLES::DrawOne(uint32_t dwIndex)
{
    if (m_dwRenderFlags & RENDER_APPLY_STATES)
        PrepareRenderStates();
    m_bGathering = BeginGather();
    if (!m_bGathering)
        BeginDraw();
    if (m_pIndexBuffer)
    {
        m_pIndexBuffer->Lock();
        // An index out of range draws nothing, yet the states and the matrix are still set and put
        // back around it.
        if (dwIndex < m_dwNumSubObj)
            DrawPosition(dwIndex);
        m_pIndexBuffer->Unlock();
    }
    if (m_dwRenderFlags & RENDER_APPLY_STATES)
        RestoreDepthState();
    if (m_bGathering)
    {
        m_bGathering = false;
        return K_OK;
    }
    return EndDraw();
}

KRESULT C3DObjectGLES::DrawGeometry(int32_t nCount)
{
    const uint32_t n = (nCount == -1 || (uint32_t)nCount > m_dwNumSubObj) ? m_dwNumSubObj : (uint32_t)nCount;
    BeginDraw();
    if (m_pIndexBuffer)
    {
        m_pIndexBuffer->Lock();
        for (uint32_t i = 0; i < n; ++i)
            DrawPositionGeometry(i);
        m_pIndexBuffer->Unlock();
    }
    return EndDraw();
}

KRESULT C3DObjectGLES::DrawOneGeometry(uint32_t dwIndex)
{
    BeginDraw();
    if (m_pIndexBuffer)
    {
        m_pIndexBuffer->Lock();
        if (dwIndex < m_dwNumSubObj)
            DrawPositionGeometry(dwIndex);
        m_pIndexBuffer->Unlock();
    }
    return EndDraw();
}

void *C3DObjectGLES::GetVertexData() { return nullptr; }

// Answering false keeps blending as the render flags set it; only a true answer lets DrawPosition
// turn it off.
bool C3DObjectGLES::VerticesOpaque(uint32_t, uint32_t) { return false; }

// Lets the base class set up first, then replaces the own index buffer. Existing indices and
// records of that buffer are lost, so the object has to be filled again.
KRESULT C3DObjectGLES::InitConstruct(uint32_t dwNumSubObj, uint32_t dwNumVertices, uint32_t dwNumIndices)
{
    if (KFailed(C3DObject::InitConstruct(dwNumSubObj, dwNumVertices, dwNumIndices)))
        return K_FAIL;

    if (m_pOwnIndexBuffer)
    {
        // The buffer in use may be a different one; it is cleared only when it is the one about to
        // be deleted, so no dangling pointer remains.
        if (m_pIndexBuffer == m_pOwnIndexBuffer)
            m_pIndexBuffer = nullptr;
        if (KFailed(m_pOwnIndexBuffer->Unload()))
            return K_FAIL;
        delete m_pOwnIndexBuffer;
        m_pOwnIndexBuffer = nullptr;
    }

    // The choice goes by the number of indices: 65535 gives 16 bits, 65536 gives 32.
    // OBJECT_INDEX_16 wins over both the count and OBJECT_INDEX_32.
    const bool b16 = (m_dwType & OBJECT_INDEX_16) || (!(m_dwType & OBJECT_INDEX_32) && dwNumIndices <= 0xFFFF);
    C3DIndexBuffer *pBuffer = b16 ? static_cast<C3DIndexBuffer *>(new (std::nothrow) C3DIndexBufferGLES16())
                                  : static_cast<C3DIndexBuffer *>(new (std::nothrow) C3DIndexBufferGLES32());
    if (!pBuffer)
        return K_FAIL;
    if (KFailed(pBuffer->Load(m_pContext)) || KFailed(pBuffer->InitConstruct(dwNumSubObj, dwNumIndices)))
    {
        delete pBuffer;
        return K_FAIL;
    }
    // Stored only after loading and sizing have both succeeded, so a failure never leaves a
    // half-made buffer in the object.
    m_pOwnIndexBuffer = pBuffer;
    m_pIndexBuffer = pBuffer;
    return K_OK;
}

KRESULT C3DObjectGLES::Lock() { return C3DObject::Lock(); }

void C3DObjectGLES::SetIndex(uint32_t dwIndex, uint32_t dwValue) { C3DObject::SetIndex(dwIndex, dwValue); }

uint32_t C3DObjectGLES::GetIndex(uint32_t dwIndex) { return C3DObject::GetIndex(dwIndex); }

// The base step may recompute normals, so the index buffer is unlocked only after it, and even
// when it fails. The result returned is that of the base step.
KRESULT C3DObjectGLES::Unlock(bool bApply)
{
    KRESULT r = C3DObjectPrivate::Unlock(bApply);
    if (m_pIndexBuffer)
        m_pIndexBuffer->Unlock();
    return r;
}

// Without an index buffer or a matching record the value is dropped silently, so InitConstruct
// must come first.
void C3DObjectGLES::SetOnePrimitiveType(uint32_t dwIndex, uint32_t dwValue)
{
    if (SSubObjectRecord *r = m_pIndexBuffer ? m_pIndexBuffer->GetSubObjectRecord(dwIndex) : nullptr)
        r->dwPrimitiveType = dwValue;
}

uint32_t C3DObjectGLES::GetOnePrimitiveType(uint32_t dwIndex)
{
    const SSubObjectRecord *r = m_pIndexBuffer ? m_pIndexBuffer->GetSubObjectRecord(dwIndex) : nullptr;
    return r ? r->dwPrimitiveType : (uint32_t)-1;
}

void C3DObjectGLES::GetOnePrimitiveType(uint32_t dwIndex, uint32_t *pValue)
{
    // An unknown record still writes to the pointer, giving 0xFFFFFFFF.
    if (pValue)
        *pValue = GetOnePrimitiveType(dwIndex);
}

void C3DObjectGLES::SetOneCullMode(uint32_t dwIndex, uint32_t dwValue)
{
    if (SSubObjectRecord *r = m_pIndexBuffer ? m_pIndexBuffer->GetSubObjectRecord(dwIndex) : nullptr)
        r->dwCullMode = dwValue;
}

uint32_t C3DObjectGLES::GetOneCullMode(uint32_t dwIndex)
{
    const SSubObjectRecord *r = m_pIndexBuffer ? m_pIndexBuffer->GetSubObjectRecord(dwIndex) : nullptr;
    return r ? r->dwCullMode : (uint32_t)-1;
}

void C3DObjectGLES::GetOneCullMode(uint32_t dwIndex, uint32_t *pValue)
{
    if (pValue)
        *pValue = GetOneCullMode(dwIndex);
}

void C3DObjectGLES::SetAlpha(uint32_t dwAlpha) { C3DObject::SetAlpha(dwAlpha); }

// Sends the noted states to GL at once, for callers that draw without this object's own Draw.
KRESULT C3DObjectGLES::ApplyRenderStates()
{
    NoteRenderStates();
    GLStateSend();
    return K_OK;
}

KRESULT C3DObjectGLES::NoteRenderStates()
{
    const uint32_t f = m_dwRenderFlags;
    const CWorldContext *c = m_pContext;

    // Fog needs both the object's flag and the world's setting; without a context it is off.
    if ((f & RENDER_FOG) && c && c->m_Fog.bFogEnable)
        GLStateEnable(GL_FOG, true);
    else
        GLStateEnable(GL_FOG, false);

    if (f & RENDER_ALPHA)
    {
        GLStateEnable(GL_ALPHA_TEST, true);
        GLStateEnable(GL_BLEND, true);
    }
    else
    {
        GLStateEnable(GL_ALPHA_TEST, false);
        GLStateEnable(GL_BLEND, false);
    }

    if (f & RENDER_COLOR_MATERIAL)
        GLStateEnable(GL_COLOR_MATERIAL, true);
    else
        GLStateEnable(GL_COLOR_MATERIAL, false);

    if (f & RENDER_LIGHTS)
        GLStateEnable(GL_LIGHT0, true);
    else
        GLStateEnable(GL_LIGHT0, false);
    // Light 0 follows the flag alone, while light 1 must also be enabled in the context.
    if ((f & RENDER_LIGHTS) && c && c->m_aLights[1].bEnabled)
        GLStateEnable(GL_LIGHT1, true);
    else
        GLStateEnable(GL_LIGHT1, false);

    if (f & RENDER_LIGHTING)
        GLStateEnable(GL_LIGHTING, true);
    else
        GLStateEnable(GL_LIGHTING, false);

    // Writing needs the flag and the context's consent. RENDER_DEPTH_TEST alone thus tests with
    // GL_LESS but leaves the depth buffer unchanged.
    const bool bDepthWrite = (f & RENDER_DEPTH_WRITE) && c && c->m_bDepthWrite;
    if (f & RENDER_DEPTH_TEST)
    {
        GLStateEnable(GL_DEPTH_TEST, true);
        GLStateDepthFunc(GL_LESS);
        GLStateDepthMask(bDepthWrite);
    }
    else if (bDepthWrite)
    {
        // GL writes no depth while the test is disabled, so writing without testing is done by
        // enabling the test with GL_ALWAYS.
        GLStateEnable(GL_DEPTH_TEST, true);
        GLStateDepthFunc(GL_ALWAYS);
        GLStateDepthMask(true);
    }
    else
    {
        // With the test disabled GL_NEVER rejects nothing: the object is drawn over everything and
        // leaves no depth, even with the mask on.
        GLStateEnable(GL_DEPTH_TEST, false);
        GLStateDepthFunc(GL_NEVER);
        GLStateDepthMask(true);
    }

    GLStateShadeModel(GL_SMOOTH);
    GLStateEnable(GL_DITHER, true);
    // The object matrix may scale, which would change the length of the normals and with it the
    // lighting.
    GLStateEnable(GL_NORMALIZE, true);
    return K_OK;
}

// Draws only note the states: they reach GL with the draw, and only where they differ.
KRESULT C3DObjectGLES::PrepareRenderStates() { return NoteRenderStates(); }

void C3DObjectGLES::BindPositions(uint32_t) {}
void C3DObjectGLES::BindTexCoords(uint32_t) {}
void C3DObjectGLES::ReservedBind1() {}
void C3DObjectGLES::BindNormals(uint32_t) {}
void C3DObjectGLES::BindColors(uint32_t) {}
void C3DObjectGLES::ReservedBind2() {}
