#include "app/CTextDemoWorld.h"

#include "engine/ui/TextDemoScene.h"

CTextDemoWorld::CTextDemoWorld() : m_dwFrame(0) {}

KRESULT CTextDemoWorld::Update()
{
    KRESULT r = CWorld::Update();
    // The game's pacing: its speed factor scales the frame time of every animation.
    m_pContext->m_dFrameTime *= m_fSpeedFactor;
    return r;
}

KRESULT CTextDemoWorld::Draw()
{
    TextDemoFrame(m_pContext, GetFont(), GetMessageBox(), m_dwFrame++);
    return K_OK;
}
