#include "tests/text/GLScene.h"

bool SGLScene::Load()
{
    if (!Prepare(SCENE_WIDTH, SCENE_HEIGHT, "kalto_text_test"))
        return false;
    CWorldContext *c = ctx.get();
    c->m_bAlphaEnable = c->m_bAlphaEnableCfg = 1;
    c->m_bLightingEnable = c->m_bLightingEnableCfg = 1;
    c->m_aDevices[0].dwFlags = 0x01000020; // the OpenGL ES renderer
    SLight &l = c->m_aLights[0];
    l.bEnabled = l.bEnable = 1;
    l.nType = 1;
    l.fPosZ = -5000.0f;
    l.fDiffuse = 2.0f;
    l.fSpecular = 0.7f;
    l.fAmbient = 0.03f;
    l.fMaterialDiffuse = l.fMaterialSpecular = l.fMaterialAmbient = 1.0f;
    // As the world does after loading the engine: projections for the orientation, lights.
    if (!LoadEngine())
        return false;
    engine.SetLights(-1);
    return true;
}
