// A sample scene of the text renderer and the message box, for looking at them in a picture:
// one line for every layout flag value the game uses, a touched text in its highlight colour, a
// rotated line, and from frame TEXT_DEMO_OPEN_FRAME on the game's question box opening over it.
// The caller owns the font and the box (loaded) and calls this between BeginScene and EndScene.
#pragma once
#include <cstdint>

struct CWorldContext;
class CFontTTF;
class CMessageBox;

constexpr uint32_t TEXT_DEMO_OPEN_FRAME = 10;

// Draws frame dwFrame (0, 1, 2, ...) of the scene; the box may be null (texts only).
void TextDemoFrame(CWorldContext *pContext, CFontTTF *pFont, CMessageBox *pBox, uint32_t dwFrame);
// The same with its own frame count (0 at the first call): a world's Draw can show the scene
// with this one call.
void TextDemoNextFrame(CWorldContext *pContext, CFontTTF *pFont, CMessageBox *pBox);
