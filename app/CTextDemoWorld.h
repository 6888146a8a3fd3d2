// The text and dialog sample scene (kalto --demo text): the game's world with its font and its
// question box, drawing one line for every text layout the game uses and the box opening over
// them.
#pragma once
#include "game/CKaltoWorld.h"

class CTextDemoWorld : public CKaltoWorld
{
public:
    CTextDemoWorld();
    KRESULT Update() override;
    KRESULT Draw() override;

private:
    uint32_t m_dwFrame;
};
