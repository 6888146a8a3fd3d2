#include "tools/viewer/CViewerWorld.h"

#include <cfloat>
#include <cmath>
#include <cwchar>
#include <new>

#include "engine/C3DEngine.h"
#include "engine/C3DMath.h"
#include "engine/C3DView.h"
#include "engine/gles/C3DEngineGLES.h"
#include "engine/gles/C3DEngineGLESDriver.h"
#include "engine/gles/C3DObject.h"
#include "engine/mesh/MeshText.h"
#include "engine/shadow/C3DStencilShadow.h"
#include "engine/shapes/ShapeWords.h"
#include "platform/Platform.h"
#include "core/CWorldContext.h"
#include "core/Log.h"

namespace
{
constexpr uint32_t MODEL_RENDER = RENDER_LIGHTS | RENDER_LIGHTING | RENDER_COLOR_MATERIAL | RENDER_APPLY_STATES |
                                  RENDER_TEXTURE_STAGE0 | RENDER_DEPTH_TEST | RENDER_DEPTH_WRITE;
constexpr float MODEL_SIZE = 2.0f;     // the model's largest extent after fitting
constexpr float TURN_PER_TICK = 0.01f; // radians per thirtieth of a second
constexpr float DRAG_TURN = 0.01f;     // radians per window pixel
constexpr float CAMERA_HEIGHT = 1.5f;
constexpr float CAMERA_PITCH = 0.3f;   // looking down, radians
constexpr uint32_t SHADOW_WORD = 0x60000000; // top byte: the ground keeps about 40 % of its light

// The OpenGL ES engine with stencil bits, for the shadow.
void *CreateStencilEngine()
{
    C3DEngineGLES *pEngine = new (std::nothrow) C3DEngineGLES();
    if (pEngine)
        pEngine->m_byStencilSize = 8;
    return static_cast<C3DEngine *>(pEngine);
}

} // namespace

CViewerWorld::CViewerWorld(const SViewerOptions &options)
    : m_options(options), m_pModel(nullptr), m_pGround(nullptr), m_pShadow(nullptr), m_fAngle(0.6f),
      m_fLastStylusX(0), m_bDragging(false), m_vCentre{0, 0, 0}, m_fScale(1), m_fFloor(-1), m_fRadius(1), m_fDistance(4)
{
}

CViewerWorld::~CViewerWorld() = default;

void CViewerWorld::InstallDrivers()
{
    InstallDriver(DRIVER_RENDERER_B, SDriver{EngineGLESDescribe, CreateStencilEngine, EngineGLESDestroy});
}

KRESULT CViewerWorld::Load(KWINDOW hWnd, uint32_t dwWidth, uint32_t dwHeight, uint8_t byColorDepth,
                           uint8_t bFullscreen, int32_t, uint8_t bDesktop, uint32_t dwDriverFlags)
{
    KRESULT r = CWorld::Load(hWnd, dwWidth, dwHeight, byColorDepth, bFullscreen, 1, bDesktop, dwDriverFlags);
    if (KFailed(r))
    {
        m_strLoadError = "the OpenGL ES engine could not start (no EGL configuration with a stencil buffer?)";
        return r;
    }
    CWorldContext *c = m_pContext;
    c->m_dwClearColor = 0xFF283040;
    // The first light casts the shadow: from above, to the left and behind the viewer. Its length
    // sets how far the volume reaches (ten times it), well past the ground.
    SLight &key = c->m_aLights[0];
    key.bEnable = key.bEnabled = 1;
    key.nType = 1;
    key.fPosX = -1.5f, key.fPosY = 4.0f, key.fPosZ = -2.0f;
    key.fDiffuse = 0.7f, key.fAmbient = 0.2f, key.fSpecular = 0.3f;
    SLight &fill = c->m_aLights[1];
    fill.bEnable = fill.bEnabled = 1;
    fill.nType = 1;
    fill.fPosX = 3.0f, fill.fPosY = 1.0f, fill.fPosZ = -1.0f;
    fill.fDiffuse = 0.25f, fill.fAmbient = 0.05f, fill.fSpecular = 0.0f;
    fill.fMaterialDiffuse = fill.fMaterialAmbient = 1.0f, fill.fMaterialSpecular = 0.2f;
    c->m_Fog.bFogEnable = 0;
    m_p3DEngine->SetLights(-1);

    if (KFailed(r = LoadModel()))
        return r;
    // Far enough that the model's bounding sphere fits the narrower field of view (the vertical
    // one is 45 degrees; a portrait window's horizontal one is narrower).
    const float fAspect = (float)c->m_wWidth / (float)(c->m_wHeight ? c->m_wHeight : 1);
    m_fDistance = 1.25f * m_fRadius / (0.41421356f * std::fmin(1.0f, fAspect));

    // The ground: a grid facing up just below the model.
    m_pGround = m_p3DEngine->CreateObject(OBJECT_MESH, MODEL_RENDER | RENDER_CULL_NONE);
    const float fSide = MODEL_SIZE * 4.0f, fOne = 1.0f;
    SConstructParams ground{};
    memcpy(&ground.adwWord[0], &fSide, 4);
    memcpy(&ground.adwWord[1], &fSide, 4);
    ground.adwWord[2] = ground.adwWord[3] = 16;
    ground.adwWord[4] = 2;
    ground.adwWord[5] = 0xFF9AA890;
    memcpy(&ground.adwWord[7], &fOne, 4);
    memcpy(&ground.adwWord[8], &fOne, 4);
    if (!m_pGround || KFailed(m_pGround->Construct(SHAPE_GRID, &ground)))
    {
        m_strLoadError = "the ground could not be built";
        return K_FAIL;
    }
    m_pContext->m_pMath->MatrixTranslate(m_pGround->m_matWorld, 0, m_fFloor - 0.02f, m_fDistance);

    if (m_options.bShadow)
    {
        m_pShadow = m_p3DEngine->CreateStencilShadow(1, SHADOW_WORD);
        if (!m_pShadow || KFailed(m_pShadow->SetObject(0, m_pModel, m_pModel->m_matWorld, nullptr, nullptr)))
        {
            m_strLoadError = "the shadow could not be made";
            return K_FAIL;
        }
        // The volume's construction lines only on request.
        m_pShadow->m_dwShowConstruct = m_options.bShowVolume ? 0 : 1;
    }

    // The camera stands a little above the model and looks down at it.
    C3DMath *pMath = m_pContext->m_pMath;
    pMath->MatrixIdentity(c->m_matCamera);
    pMath->MatrixTranslate(c->m_matCamera, 0, CAMERA_HEIGHT, 0);
    pMath->MatrixRotateX(c->m_matCamera, CAMERA_PITCH);
    m_p3DEngine->m_pView->UpdateView();
    PlaceModel();
    return K_OK;
}

KRESULT CViewerWorld::LoadModel()
{
    m_pModel = m_p3DEngine->CreateObject(OBJECT_MESH, MODEL_RENDER);
    if (!m_pModel)
        return m_strLoadError = "out of memory", K_FAIL;
    if (m_options.dwShapeType)
    {
        // The terrain is the one shape whose normals come from its triangles.
        if (m_options.dwShapeType == SHAPE_TERRAIN)
            m_pModel->m_dwType |= OBJECT_NORMALS;
        SConstructParams params = m_options.params;
        if (KFailed(m_pModel->Construct(m_options.dwShapeType, &params)))
            return m_strLoadError = "the shape cannot be built from these parameters", K_FAIL;
    }
    else
    {
        // Files rarely carry normals the engine can use: they are computed, welded at seams.
        m_pModel->m_dwType |= OBJECT_NORMALS_AVERAGED;
        std::wstring strPath = Utf8ToWide(m_options.strMesh.c_str());
        const size_t nSlash = strPath.rfind(L'/');
        const std::wstring strFolder = nSlash == std::wstring::npos ? L"" : strPath.substr(0, nSlash + 1);
        const KRESULT r = m_pModel->LoadFromFile(strPath.c_str(), strFolder.c_str());
        if (KFailed(r) && !m_pModel->m_dwNumVertices)
            return m_strLoadError = m_options.strMesh + ": not a mesh file the engine can read", K_FAIL;
        // A missing texture is logged; the model is shown without it.
    }
    float vMin[3], vMax[3];
    m_pModel->GetBoundingBox(vMin, vMax, false);
    float fExtent = 0.0f;
    for (int k = 0; k < 3; ++k)
    {
        m_vCentre[k] = (vMin[k] + vMax[k]) * 0.5f;
        fExtent = std::fmax(fExtent, vMax[k] - vMin[k]);
    }
    if (!(fExtent > 0.0f) || !std::isfinite(fExtent))
        fExtent = 1.0f;
    m_fScale = MODEL_SIZE / fExtent;
    const float d[3] = {vMax[0] - vMin[0], vMax[1] - vMin[1], vMax[2] - vMin[2]};
    m_fRadius = 0.5f * m_fScale * std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    if (!std::isfinite(m_fRadius) || m_fRadius <= 0.0f)
        m_fRadius = 1.0f;
    m_fFloor = (vMin[1] - m_vCentre[1]) * m_fScale;
    if (!std::isfinite(m_fFloor))
        m_fFloor = -1.0f;
    return K_OK;
}

void CViewerWorld::PlaceModel()
{
    // World = (minus the centre) x scale x turn about y x out in front of the camera.
    C3DMath *pMath = m_pContext->m_pMath;
    float *m = m_pModel->m_matWorld;
    pMath->MatrixIdentity(m);
    pMath->MatrixTranslate(m, 0, 0, m_fDistance);
    pMath->MatrixRotateY(m, m_fAngle);
    pMath->MatrixScale(m, m_fScale, m_fScale, m_fScale);
    pMath->MatrixTranslate(m, -m_vCentre[0], -m_vCentre[1], -m_vCentre[2]);
}

KRESULT CViewerWorld::Unload()
{
    if (m_p3DEngine)
    {
        if (m_pShadow)
            m_p3DEngine->DeleteStencilShadow(m_pShadow);
        if (m_pGround)
            m_p3DEngine->DeleteObject(m_pGround);
        if (m_pModel)
            m_p3DEngine->DeleteObject(m_pModel);
    }
    m_pShadow = nullptr;
    m_pGround = m_pModel = nullptr;
    return CWorld::Unload();
}

KRESULT CViewerWorld::OnMessage(const SMessage &msg)
{
    CWorld::OnMessage(msg);
    return K_OK;
}

KRESULT CViewerWorld::Update()
{
    CWorld::Update();
    CWorldContext *c = m_pContext;
    if (!m_pModel)
        return K_OK;
    if (m_Input.abButtonDown[0])
    {
        if (m_bDragging)
            m_fAngle += (m_Input.fStylusX - m_fLastStylusX) * DRAG_TURN;
        m_bDragging = true;
        m_fLastStylusX = m_Input.fStylusX;
    }
    else
    {
        m_bDragging = false;
        m_fAngle += (float)c->m_dFrameTime * TURN_PER_TICK;
    }
    m_fAngle = std::fmod(m_fAngle, 6.2831853f);
    PlaceModel();
    return K_OK;
}

KRESULT CViewerWorld::Draw()
{
    if (!m_pModel)
        return K_OK;
    m_pGround->Draw(-1);
    m_pModel->Draw(-1);
    if (m_pShadow)
    {
        m_pShadow->Build(0);
        m_pShadow->Render(0);
    }
    return K_OK;
}
