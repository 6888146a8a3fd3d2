// The text and dialog sample scene (kalto --demo text): the game's world with the font held in the
// program and the dialog pictures from the data pack, drawing one line for every text layout the
// game uses and the game's question box opening over them.
#pragma once
#include "engine/text/CFontTTF.h"
#include "engine/ui/CMessageBox.h"
#include "game/CKaltoWorld.h"

class CTextDemoWorld : public CKaltoWorld
{
public:
    CTextDemoWorld();
    ~CTextDemoWorld() override;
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
