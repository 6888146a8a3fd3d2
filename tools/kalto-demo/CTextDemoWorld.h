// A world that shows the text and dialog sample scene: the OpenGL ES engine from the world's
// driver table, the font held in the program, the dialog pictures from the data pack.
#pragma once
#include "engine/text/CFontTTF.h"
#include "engine/ui/CMessageBox.h"
#include "world/CWorld.h"

class CTextDemoWorld : public CWorld
{
public:
    CTextDemoWorld();
    ~CTextDemoWorld() override;
    void InstallDrivers();
    // dwWidth, dwHeight: the device size in portrait terms; the world runs on the 320 x 480
    // logical screen scaled onto it, as the game does.
    KRESULT Load(KWINDOW hWnd, uint32_t dwWidth, uint32_t dwHeight, uint8_t byColorDepth, uint8_t bFullscreen,
                 int32_t nOrientation, uint8_t bDesktop, uint32_t dwDriverFlags) override;
    KRESULT Unload() override;
    KRESULT Update() override;
    KRESULT Draw() override;

private:
    CFontTTF *m_pFont;
    CMessageBox *m_pBox;
    SMessageBoxTextures m_Textures;
    uint32_t m_dwFrame;
    float m_fSpeedFactor;
};
