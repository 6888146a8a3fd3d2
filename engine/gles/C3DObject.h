// A 3D object: vertices, an index buffer with sub-object records, four texture stages per
// sub-object, a material per sub-object, its own transform and two flag words (class and
// rendering). Objects are made and deleted only by the engine (CreateObject / DeleteObject).
// Filling: InitConstruct, Lock, indices, vertices and SetSubObject, Unlock. Drawing: Draw inside
// BeginScene / EndScene.
//
// C3DObject is the interface with do-nothing defaults; C3DObjectPrivate adds the texture stages,
// normals and procedural shapes (engine/shapes); C3DObjectGLES (C3DObjectGLES.h) draws on OpenGL ES.
#pragma once
#include <cstdint>

#include "platform/KTypes.h"
#include "core/WorldTypes.h"

struct CWorldContext;
class C3DEngine;
class C3DIndexBuffer;
class C3DTexture;
class C3DObjectRaw;
struct SSubObjectRecord;

// Type flags (first word of CreateObject).
constexpr uint32_t OBJECT_LIST_FLAG = 0x1;
constexpr uint32_t OBJECT_MESH = 0x2;
constexpr uint32_t OBJECT_MESH2 = 0x4;
constexpr uint32_t OBJECT_POINT_SPRITE = 0x8;
constexpr uint32_t OBJECT_SCREEN = 0x10;
constexpr uint32_t OBJECT_CLASS_MASK = 0x1E;
constexpr uint32_t OBJECT_NORMALS = 0x400;          // recompute normals at the next Unlock
constexpr uint32_t OBJECT_NORMALS_AVERAGED = 0x800; // the second method; wins over 0x400
constexpr uint32_t OBJECT_INDEX_16 = 0x1000;        // always 16-bit indices
constexpr uint32_t OBJECT_INDEX_32 = 0x2000;        // 32-bit indices (forced past 65535 vertices)

// Render flags (second word of CreateObject).
constexpr uint32_t RENDER_LIGHTS = 0x1;
constexpr uint32_t RENDER_LIGHTING = 0x2;
constexpr uint32_t RENDER_FOG = 0x4;
constexpr uint32_t RENDER_ALPHA = 0x8; // alpha test and blending
constexpr uint32_t RENDER_COLOR_MATERIAL = 0x20;
constexpr uint32_t RENDER_CULL_NONE = 0x40; // mesh loading forces the cull mode of every sub-object
constexpr uint32_t RENDER_CULL_CW = 0x80;
constexpr uint32_t RENDER_CULL_CCW = 0x100;
constexpr uint32_t RENDER_APPLY_STATES = 0x400; // Draw applies the states and restores depth after
constexpr uint32_t RENDER_TEXTURE_STAGE0 = 0x800;
constexpr uint32_t RENDER_TEXTURE_STAGES = 0x1000;
constexpr uint32_t RENDER_NO_TEXTURE = 0x4000;
constexpr uint32_t RENDER_DEPTH_TEST = 0x8000;
constexpr uint32_t RENDER_DEPTH_WRITE = 0x10000;
constexpr uint32_t RENDER_VERTEX_ALPHA = 0x20000; // SetAlpha also writes every vertex colour's alpha

constexpr uint32_t OBJECT_TEXTURE_STAGES = 4;
constexpr int32_t ALL_SUBOBJECTS = -1;

// 17 floats per sub-object, in the layout the mesh files carry.
struct SMaterial
{
    float afValue[17];
};
extern const SMaterial g_DefaultMaterial;

// Parameters of a procedural shape: ten words whose meaning depends on the shape.
struct SConstructParams
{
    uint32_t adwWord[10];
};

class C3DObject
{
public:
    C3DObject();
    // Deletes the own index buffer and the tables; textures are not released here.
    virtual ~C3DObject();

    virtual KRESULT Load(CWorldContext *pContext);
    virtual KRESULT Unload();
    virtual void Reserved0();
    virtual KRESULT BeginDraw();
    virtual KRESULT Draw(int32_t nCount);
    virtual KRESULT DrawOne(uint32_t dwIndex);
    virtual KRESULT DrawGeometry(int32_t nCount);
    virtual KRESULT DrawOneGeometry(uint32_t dwIndex);
    virtual void Reserved1();
    virtual void Reserved2();
    virtual void Reserved3();
    virtual void Reserved4();
    virtual void Reserved5();
    virtual void Reserved6();
    virtual void Reserved7();
    virtual void Reserved8();
    virtual void *GetIndexData();
    virtual void *GetVertexData();
    virtual float *UseOwnMatrix();
    virtual KRESULT InitConstruct(uint32_t dwNumSubObj, uint32_t dwNumVertices, uint32_t dwNumIndices);
    virtual KRESULT Lock();
    virtual void SetIndex(uint32_t dwIndex, uint32_t dwValue);
    virtual uint32_t GetIndex(uint32_t dwIndex);

    // Vertex access (indices past the vertex count are ignored). Colours are 0xAARRGGBB.
    virtual void SetVertex(uint32_t i, float x, float y, float z, uint32_t dwColor, float u, float v, float nx,
                           float ny, float nz, uint32_t dwSpecular);
    virtual void SetVertexPosition(uint32_t i, const float *pPosition);
    virtual void SetVertexTexCoord(uint32_t i, const float *pUV);
    virtual void SetVertexTexCoord2(uint32_t i, const float *pUV);
    virtual void SetVertexNormal(uint32_t i, const float *pNormal);
    virtual void SetVertexColor(uint32_t i, uint32_t dwColor);
    virtual void SetVertexColor2(uint32_t i, uint32_t dwColor);
    // Every out pointer may be null.
    virtual void GetVertex(uint32_t i, float *pPosition, uint32_t *pColor, float *pUV, float *pNormal = nullptr,
                           uint32_t *pSpecular = nullptr);
    virtual float *GetVertexPosition(float *pOut, uint32_t i);
    virtual float *GetVertexTexCoord(float *pOut, uint32_t i);
    virtual float *GetVertexTexCoord2(float *pOut, uint32_t i);
    virtual float *GetVertexNormal(float *pOut, uint32_t i);
    virtual uint32_t GetVertexColor(uint32_t i);
    virtual uint32_t GetVertexColor2(uint32_t i);

    virtual KRESULT GetSubObjectRecord(uint32_t dwIndex, SSubObjectRecord *pRecord);
    virtual KRESULT GetSubObject(uint32_t dwIndex, uint32_t *pBaseVertex, uint32_t *pNumVertices, uint32_t *pStartIndex,
                                 uint32_t *pNumIndices, uint32_t *pNumPrimitives, uint32_t *pPrimitiveType,
                                 uint32_t *pCullMode, uint32_t *pId);
    virtual KRESULT Unlock(bool bApply);
    virtual void SetPrimitiveType(uint32_t dwValue, int32_t nCount);
    virtual void SetOnePrimitiveType(uint32_t dwIndex, uint32_t dwValue);
    virtual uint32_t GetOnePrimitiveType(uint32_t dwIndex); // (uint32_t)-1 when unknown
    virtual void GetOnePrimitiveType(uint32_t dwIndex, uint32_t *pValue);
    virtual void SetCullMode(uint32_t dwValue, int32_t nCount);
    virtual void SetOneCullMode(uint32_t dwIndex, uint32_t dwValue);
    virtual uint32_t GetOneCullMode(uint32_t dwIndex); // (uint32_t)-1 when unknown
    virtual void GetOneCullMode(uint32_t dwIndex, uint32_t *pValue);
    virtual KRESULT ComputeNormals();
    virtual void SetAlpha(uint32_t dwAlpha);
    virtual void SetUserData(uint32_t dwValue);

    // Texture stages: stage is 0..3; a count or sub-object of -1 means every sub-object.
    // Obtaining goes through the engine's shared look-ups; each stage slot holds one reference.
    virtual KRESULT MakeTextureFromAddress(uint32_t dwCreationFlags, uint32_t dwTextureFlags, const void *pData,
                                           uint32_t dwSize, int32_t nCount, uint32_t dwStage, const wchar_t *szName);
    virtual KRESULT MakeOneTextureFromAddress(uint32_t dwCreationFlags, uint32_t dwTextureFlags, const void *pData,
                                              uint32_t dwSize, int32_t nSubObject, uint32_t dwStage,
                                              const wchar_t *szName);
    virtual KRESULT LoadTextureFromPacker(uint32_t dwCreationFlags, uint32_t dwTextureFlags, SPackEntry *pEntry,
                                          int32_t nCount, uint32_t dwStage);
    virtual KRESULT LoadOneTextureFromPacker(uint32_t dwCreationFlags, uint32_t dwTextureFlags, SPackEntry *pEntry,
                                             int32_t nSubObject, uint32_t dwStage);
    virtual KRESULT LoadTextureFromFile(uint32_t dwCreationFlags, uint32_t dwTextureFlags, const wchar_t *szPath,
                                        int32_t nCount, uint32_t dwStage);
    virtual KRESULT LoadOneTextureFromFile(uint32_t dwCreationFlags, uint32_t dwTextureFlags, const wchar_t *szPath,
                                           int32_t nSubObject, uint32_t dwStage);
    virtual KRESULT SaveTextureToFile(const wchar_t *szPath, int32_t nSubObject, uint32_t dwStage);
    // Stores the handle as it is: the one that was there is overwritten, not released.
    virtual KRESULT SetTexture(C3DTexture *pTexture, int32_t nCount, uint32_t dwStage);
    virtual KRESULT SetOneTexture(C3DTexture *pTexture, int32_t nSubObject, uint32_t dwStage);
    virtual C3DTexture *GetOneTexture(int32_t nSubObject, uint32_t dwStage);
    // Hands the stored handles to the engine's DeleteTexture and clears them.
    virtual KRESULT ReleaseTextures(int32_t nCount, uint32_t dwStage);
    virtual KRESULT ReleaseOneTexture(int32_t nSubObject, uint32_t dwStage);

    // Meshes through the raw mesh (engine/mesh): 3DX from memory or the pack; 3DX, OBJ, 3DS from files.
    virtual KRESULT LoadFromAddress(const void *pData, uint32_t dwSize, const wchar_t *szName);
    virtual KRESULT LoadFromPacker(SPackEntry *pEntry);
    virtual KRESULT LoadFromFile(const wchar_t *szPath, const wchar_t *szTexturePath);
    virtual KRESULT LoadFromFile(const wchar_t *szPath, const wchar_t *szTexturePath,
                                 PFN_ADDRESS_LOOKUP pfnAddressLookup, PFN_PACK_LOOKUP pfnPackLookup);
    virtual KRESULT SaveToFile(const wchar_t *szPath);
    virtual KRESULT LoadFromRaw(C3DObjectRaw *pRaw, PFN_ADDRESS_LOOKUP pfnAddressLookup, PFN_PACK_LOOKUP pfnPackLookup,
                                const wchar_t *szTexturePath);
    virtual KRESULT SaveToRaw(C3DObjectRaw *pRaw);

    // Procedural shapes.
    virtual KRESULT Construct(uint32_t dwType, SConstructParams *pParams);
    virtual KRESULT ConstructFromObjects(C3DObject **ppObjects, uint32_t dwCount);
    virtual KRESULT ConstructNormalLines(C3DObject **ppObjects, uint32_t dwCount, float fLength, uint32_t dwColor);

    virtual KRESULT ApplyRenderStates();
    virtual KRESULT PrepareRenderStates();
    // Box of the vertex positions; with bTransformed the two corners go through m_pMatrix.
    virtual KRESULT GetBoundingBox(float *pMin, float *pMax, bool bTransformed);
    // Distance along the line from pFrom through pTo, counted from pTo, to a crossed triangle of
    // the triangle-list runs: negative when it lies on the pFrom side. pHit (three vertex
    // numbers, first -1 when empty) caches the last triangle found.
    virtual float Intersect(const float *pFrom, const float *pTo, int32_t *pHit);

    // Writes sub-object record i (id -1 stores i), then its primitive type and cull mode.
    KRESULT SetSubObject(uint32_t dwIndex, uint32_t dwBaseVertex, uint32_t dwNumVertices, uint32_t dwStartIndex,
                         uint32_t dwNumIndices, uint32_t dwNumPrimitives, uint32_t dwPrimitiveType, uint32_t dwCullMode,
                         uint32_t dwId);
    // Index i = i for every index of the buffer.
    void SetDefaultIndices();

    // The engine that made the object; its texture look-ups and view serve the object.
    void SetEngine(C3DEngine *pEngine) { m_pEngine = pEngine; }
    C3DEngine *GetEngine() const { return m_pEngine; }

    CWorldContext *m_pContext;
    uint32_t m_dwNumVertices;
    uint32_t m_dwNumSubObj;
    wchar_t m_szName[K_MAX_PATH];
    uint32_t m_dwType;
    uint32_t m_dwRenderFlags;
    float m_matWorld[16];
    float *m_pMatrix; // the matrix drawn with: m_matWorld
    C3DIndexBuffer *m_pOwnIndexBuffer;
    C3DIndexBuffer *m_pIndexBuffer; // the buffer in use
    C3DTexture **m_ppTextures;      // stage s of sub-object i at 4 i + s
    SMaterial *m_pMaterials;
    uint32_t m_dwAlpha; // the object alpha in all four bytes
    uint32_t m_dwUserData;

    C3DObject(const C3DObject &) = delete;
    C3DObject &operator=(const C3DObject &) = delete;

protected:
    // The class bit that CreateObject chose from the type flags (the first present wins).
    uint32_t ClassBit() const;
    void FreeTables();
    // The index of the record drawn at draw position i, or -1 when there is none.
    const SSubObjectRecord *DrawRecord(uint32_t dwPosition);

    C3DEngine *m_pEngine;
};

// Texture stages (through the engine's texture list) and the hooks for normals and shapes.
class C3DObjectPrivate : public C3DObject
{
public:
    ~C3DObjectPrivate() override;
    // Recomputes normals when the type flags ask for it (mesh classes only), then applies the
    // render states when bApply is set.
    KRESULT Unlock(bool bApply) override;
    KRESULT ComputeNormals() override;

    KRESULT MakeTextureFromAddress(uint32_t dwCreationFlags, uint32_t dwTextureFlags, const void *pData,
                                   uint32_t dwSize, int32_t nCount, uint32_t dwStage, const wchar_t *szName) override;
    KRESULT MakeOneTextureFromAddress(uint32_t dwCreationFlags, uint32_t dwTextureFlags, const void *pData,
                                      uint32_t dwSize, int32_t nSubObject, uint32_t dwStage,
                                      const wchar_t *szName) override;
    KRESULT LoadTextureFromPacker(uint32_t dwCreationFlags, uint32_t dwTextureFlags, SPackEntry *pEntry, int32_t nCount,
                                  uint32_t dwStage) override;
    KRESULT LoadOneTextureFromPacker(uint32_t dwCreationFlags, uint32_t dwTextureFlags, SPackEntry *pEntry,
                                     int32_t nSubObject, uint32_t dwStage) override;
    KRESULT LoadTextureFromFile(uint32_t dwCreationFlags, uint32_t dwTextureFlags, const wchar_t *szPath,
                                int32_t nCount, uint32_t dwStage) override;
    KRESULT LoadOneTextureFromFile(uint32_t dwCreationFlags, uint32_t dwTextureFlags, const wchar_t *szPath,
                                   int32_t nSubObject, uint32_t dwStage) override;
    KRESULT SaveTextureToFile(const wchar_t *szPath, int32_t nSubObject, uint32_t dwStage) override;
    KRESULT SetTexture(C3DTexture *pTexture, int32_t nCount, uint32_t dwStage) override;
    KRESULT SetOneTexture(C3DTexture *pTexture, int32_t nSubObject, uint32_t dwStage) override;
    C3DTexture *GetOneTexture(int32_t nSubObject, uint32_t dwStage) override;
    KRESULT ReleaseTextures(int32_t nCount, uint32_t dwStage) override;
    KRESULT ReleaseOneTexture(int32_t nSubObject, uint32_t dwStage) override;

    KRESULT Construct(uint32_t dwType, SConstructParams *pParams) override;
    KRESULT ConstructFromObjects(C3DObject **ppObjects, uint32_t dwCount) override;
    KRESULT ConstructNormalLines(C3DObject **ppObjects, uint32_t dwCount, float fLength, uint32_t dwColor) override;

protected:
    // The second normal method (type flag 0x800).
    virtual KRESULT ComputeNormalsAveraged();
    // One more reference on a texture of the engine's list (a copied stage slot releases it).
    void TakeTextureReference(C3DTexture *pTexture);

    // Procedural shapes (engine/shapes): the cull mode the render flags choose (0x40, else 0x100,
    // else 0x80), and the common start of a construction (old textures released, sizes checked,
    // InitConstruct, Lock).
    uint32_t ShapeCullMode() const;
    KRESULT BeginShape(uint32_t dwNumSubObj, uint64_t nVertices, uint64_t nIndices);
    KRESULT ConstructSphere(struct SShapeWords &w, bool bHalf);
    KRESULT ConstructCone(struct SShapeWords &w);
    KRESULT ConstructGrid(struct SShapeWords &w);
    KRESULT ConstructBox(struct SShapeWords &w);
    KRESULT ConstructAxes(struct SShapeWords &w);
    KRESULT ConstructFan(struct SShapeWords &w);
    KRESULT ConstructTerrain(struct SShapeWords &w);
    KRESULT ConstructBand(struct SShapeWords &w);

private:
    // Puts an obtained texture (one reference) into the first nSlots sub-objects' stage, taking
    // one more reference for every further slot, so that each slot's release is balanced.
    void PlaceTexture(C3DTexture *pTexture, uint32_t dwSlots, uint32_t dwStage);
    // Slots named by a count (or -1); 0 when the stage is out of range.
    uint32_t SlotsForCount(int32_t nCount, uint32_t dwStage) const;
    // Slots for a sub-object argument: all for -1, else 1; 0 when out of range.
    bool CheckSubObject(int32_t nSubObject, uint32_t dwStage) const;
    KRESULT PlaceOne(C3DTexture *pTexture, int32_t nSubObject, uint32_t dwStage);
    // The shared texture a load names, in *ppTexture: none when no data or path is given (the
    // slots are then emptied); K_FAIL when the engine cannot make it.
    KRESULT TextureFromAddress(uint32_t dwCreationFlags, uint32_t dwTextureFlags, const void *pData, uint32_t dwSize,
                               const wchar_t *szName, C3DTexture **ppTexture);
    KRESULT TextureFromFile(uint32_t dwCreationFlags, uint32_t dwTextureFlags, const wchar_t *szPath,
                            C3DTexture **ppTexture);
};
