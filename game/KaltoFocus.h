// The keyboard focus over the buttons a menu screen draws: each frame the screen hands its
// buttons over as it draws them, and the focus moves over them in the reading order of the
// landscape screen (top to bottom, each line left to right). A button is known from frame to
// frame by its id in the screen's table, so texts that change (the name spinners), buttons
// that come and go (the rules arrows) and buttons moved in a table keep or pass on the focus
// sensibly.
#pragma once
#include <cstdint>

enum
{
    KALTO_FOCUS_TEXT = 0,
    KALTO_FOCUS_SPRITE = 1
};

struct SFocusItem
{
    float fLeft, fTop, fRight, fBottom; // the box on the landscape screen
    float fAnchorX, fAnchorY;           // the point the screen draws it at
    uint8_t byKind;
    uint8_t byId;                       // the button's id in its screen's table
};

class CKaltoFocus
{
public:
    static constexpr int MAX_ITEMS = 24;

    CKaltoFocus();
    // Starts a frame of screen nScreen; a screen other than the last one starts anew on its
    // first button.
    void BeginFrame(int32_t nScreen);
    // The frame's next button; true when it holds the focus.
    bool Add(const SFocusItem &item);
    // Ends the frame. When the screen was left during it, the buttons drawn count for nothing.
    void EndFrame(bool bScreenLeft);
    // By nSteps buttons in reading order, round the end; before a screen's first frame has
    // ended, at the end of that frame.
    void Move(int nSteps);
    // Onto the button of that id drawn in the last frame; false when there was none.
    bool Set(uint8_t byId);
    void Reset();

    bool IsFocused(uint8_t byId) const;
    // The focused button of the last frame; null before a frame or on a screen without buttons.
    const SFocusItem *Focused() const;
    // Whether a frame of this screen has ended, so that the focus is on a button.
    bool IsReady() const { return m_bReady; }
    int Count() const { return m_nItems; }
    // The last frame's buttons in reading order.
    const SFocusItem &Item(int nOrder) const { return m_aItems[nOrder]; }

private:
    static constexpr int32_t SCREEN_LEFT = -2;
    int FocusedOrder() const;
    void Take(int nOrder);

    SFocusItem m_aItems[MAX_ITEMS]; // the last frame, in reading order
    int m_nItems;
    SFocusItem m_aNext[MAX_ITEMS]; // this frame, in drawing order
    int m_nNext;
    int32_t m_nScreen;
    bool m_bReady;
    bool m_bHasFocus;
    SFocusItem m_focus;
    int m_nFocusOrder; // where it was in reading order, for when its button goes away
    int m_nPendingSteps;
};
