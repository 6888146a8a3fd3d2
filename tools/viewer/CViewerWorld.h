// The model viewer's world: one model (a mesh file or a procedural shape) on a ground plane, lit
// by the world's two lights, turning slowly, the mouse turning it further, and a stencil shadow
// of the model on the ground from the first light.
// Implements: its own renderer driver (the OpenGL ES engine asking EGL for stencil bits), the
// model, ground and shadow, the turn, mouse dragging. Does not: sound, the game's parameters,
// the resource pack, the handheld's portrait turn (the viewer's content is not laid out for the
// portrait screen, so the world always takes orientation 1, whatever the window's shape).
#pragma once
#include <string>

#include "tools/viewer/ViewerOptions.h"
#include "world/CWorld.h"

class C3DObject;
class C3DStencilShadow;

class CViewerWorld : public CWorld
{
public:
    explicit CViewerWorld(const SViewerOptions &options);
    ~CViewerWorld() override;
    // The orientation argument is ignored: the viewer never turns its projections.
    KRESULT Load(KWINDOW hWnd, uint32_t dwWidth, uint32_t dwHeight, uint8_t byColorDepth, uint8_t bFullscreen,
                 int32_t nOrientation, uint8_t bDesktop, uint32_t dwDriverFlags) override;
    KRESULT Unload() override;
    KRESULT OnMessage(const SMessage &msg) override;
    KRESULT Update() override;
    KRESULT Draw() override;

    // Installs the viewer's renderer driver; call before Load.
    void InstallDrivers();
    // Why Load failed, for the user; empty when it did not.
    const std::string &LoadError() const { return m_strLoadError; }
    C3DObject *Model() const { return m_pModel; }

private:
    KRESULT LoadModel();
    void PlaceModel();

    SViewerOptions m_options;
    std::string m_strLoadError;
    C3DObject *m_pModel;
    C3DObject *m_pGround;
    C3DStencilShadow *m_pShadow;
    float m_fAngle;
    float m_fLastStylusX;
    bool m_bDragging;
    float m_vCentre[3];
    float m_fScale;
    float m_fFloor;    // the model's lowest point after scaling, for the ground
    float m_fRadius;   // its bounding sphere after scaling
    float m_fDistance; // from the camera, so that it fits the window
};
