// 3D objects on OpenGL ES 1.1: fixed-function render states, client-side vertex arrays bound
// from each sub-object's base vertex, indexed draws through the object's own index buffer
// (16-bit unless the vertex count, the index count or the type flags ask for 32-bit).
// Drawing needs the engine's context current (between BeginScene and EndScene).
#pragma once
#include "engine/gles/C3DObject.h"

class C3DObjectGLES : public C3DObjectPrivate
{
public:
    ~C3DObjectGLES() override;

    KRESULT Load(CWorldContext *pContext) override;
    KRESULT Unload() override;
    KRESULT BeginDraw() override;
    // nCount -1 draws every sub-object, in the order of the records' ids.
    KRESULT Draw(int32_t nCount) override;
    KRESULT DrawOne(uint32_t dwIndex) override;
    // Geometry only: no render state, cull mode or texture stage is touched.
    KRESULT DrawGeometry(int32_t nCount) override;
    KRESULT DrawOneGeometry(uint32_t dwIndex) override;
    void *GetVertexData() override;
    // Sizes the tables and makes the object's own index buffer; the final classes then replace
    // their vertex array.
    KRESULT InitConstruct(uint32_t dwNumSubObj, uint32_t dwNumVertices, uint32_t dwNumIndices) override;
    KRESULT Lock() override;
    void SetIndex(uint32_t dwIndex, uint32_t dwValue) override;
    uint32_t GetIndex(uint32_t dwIndex) override;
    KRESULT Unlock(bool bApply) override;
    void SetOnePrimitiveType(uint32_t dwIndex, uint32_t dwValue) override;
    uint32_t GetOnePrimitiveType(uint32_t dwIndex) override;
    void GetOnePrimitiveType(uint32_t dwIndex, uint32_t *pValue) override;
    void SetOneCullMode(uint32_t dwIndex, uint32_t dwValue) override;
    uint32_t GetOneCullMode(uint32_t dwIndex) override;
    void GetOneCullMode(uint32_t dwIndex, uint32_t *pValue) override;
    void SetAlpha(uint32_t dwAlpha) override;
    KRESULT ApplyRenderStates() override;
    KRESULT PrepareRenderStates() override;

    // The render states of the flags, noted for the next draw (ApplyRenderStates sends them).
    KRESULT NoteRenderStates();
    virtual KRESULT EndDraw();
    virtual KRESULT RestoreDepthState();
    virtual void BindPositions(uint32_t dwBaseVertex);
    virtual void BindTexCoords(uint32_t dwBaseVertex);
    virtual void ReservedBind1();
    virtual void BindNormals(uint32_t dwBaseVertex);
    virtual void BindColors(uint32_t dwBaseVertex);
    virtual void ReservedBind2();
    // True when every vertex of the run is fully opaque (alpha 255).
    virtual bool VerticesOpaque(uint32_t dwBaseVertex, uint32_t dwCount);

protected:
    // Screen-space objects gather their runs with the runs before them that share their state
    // (C3DStateGLES.h) instead of drawing each: BeginGather, in place of BeginDraw, says whether
    // this draw gathers; a run that cannot be gathered is drawn on its own within it.
    virtual bool BeginGather();
    bool GatherFits(uint32_t dwPosition, const SSubObjectRecord *r);
    virtual bool Gather(const SSubObjectRecord *r);
    bool m_bGathering = false;

    // One draw position: cull mode, arrays, texture stages, the indexed draw, statistics.
    void DrawPosition(uint32_t dwPosition);
    void DrawPositionGeometry(uint32_t dwPosition);
    void AddStatistics(const SSubObjectRecord *r);
    // Records whose base vertex lies past the vertex array would bind memory beyond it.
    bool BaseVertexValid(const SSubObjectRecord *r) const;
};
