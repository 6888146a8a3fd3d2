// The stylus and its buttons as a frame sees them. CWorld keeps this record from the
// platform's messages and points the context at it, so the engine's dialogs read the same
// state as the game; nothing below the world writes it.
#pragma once
#include <cstdint>

struct SWorldInput
{
    uint8_t abButtonDown[3];      // held now
    uint8_t abButtonReleased[3];  // let go during this frame's messages
    uint8_t abButtonPressed[3];   // pressed during this frame's messages
    float fStylusX, fStylusY;     // where the stylus is, in logical points
};
