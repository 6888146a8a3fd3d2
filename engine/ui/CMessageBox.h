// Modal dialog boxes drawn with screen-space objects and the font: two lines of text and one to
// four buttons in a nine-piece frame over a frozen copy of the screen. The box fades in while its
// frame pops up with an ease-out bounce, tracks the stylus over its buttons and reports which
// button is held. Cycle: Show, Open, then Update and Draw every frame, Close once a button is
// pressed, Update and Draw until IsFinished; read GetPressed. The update moves the box and
// follows the stylus over its buttons; drawing only draws. The screen behind is copied by the
// first frame drawn after Open (TakeBackdrop, once the screen is drawn there).
//
// Box coordinates are (across, down) from the screen centre, across along the text lines. With
// box flag 0x8 (landscape) the point (across, down) lies on the screen at (W/2 + down, H/2 - across),
// otherwise at (W/2 + across, H/2 + down).
#pragma once
#include <cstdint>

#include "platform/KTypes.h"

struct CWorldContext;
class C3DEngine;
class C3DObject;
class C3DTexture;
class CFontTTF;

// The fourteen pictures of a dialog, in this order.
enum
{
    DLG_TEX_UPPER_LEFT,
    DLG_TEX_UPPER,
    DLG_TEX_UPPER_RIGHT,
    DLG_TEX_LEFT,
    DLG_TEX_BODY,
    DLG_TEX_RIGHT,
    DLG_TEX_LOWER_LEFT,
    DLG_TEX_LOWER,
    DLG_TEX_LOWER_RIGHT,
    DLG_TEX_BUTTON_LEFT,
    DLG_TEX_BUTTON_BODY,
    DLG_TEX_BUTTON_RIGHT,
    DLG_TEX_BACKGROUND,
    DLG_TEX_BLANK, // receives the copy of the screen when the box cannot make its own
    DLG_TEX_COUNT
};

struct SMessageBoxTextures
{
    C3DTexture *apTextures[DLG_TEX_COUNT];
};

constexpr uint32_t MSGBOX_OBJECT_TYPE = 0x1010;
constexpr uint32_t MSGBOX_OBJECT_RENDER = 0x20C29;
constexpr uint32_t MSGBOX_LANDSCAPE = 0x8;
constexpr uint8_t MSGBOX_NONE_PRESSED = 255;
constexpr uint32_t MSGBOX_MAX_BUTTONS = 4;

class CMessageBox
{
public:
    CMessageBox(CWorldContext *pContext, C3DEngine *pEngine);
    virtual ~CMessageBox();

    // Builds the frame, button strip, background and backdrop objects with the pictures. K_FAIL
    // when an object cannot be made; what was made is released by Unload.
    virtual KRESULT Load(const SMessageBoxTextures *pTextures);
    virtual KRESULT Unload();
    virtual void Update();
    virtual void Draw();
    // Lays the box out for the texts. ppLabels points at the first label of this box (null: the
    // table "OK", "YES", "NO", "CANCEL"); byKind is the number of buttons less one (0 to 3).
    virtual void Show(const wchar_t *szFirst, const wchar_t *szSecond, uint8_t byKind, CFontTTF *pFont,
                      uint32_t dwFlags, uint32_t dwColor, float fSize, float fLineHeight,
                      const wchar_t *const *ppLabels);
    // Starts opening; the frame drawn next copies the screen behind (TakeBackdrop).
    virtual KRESULT Open();
    // Whether the box still waits for its copy of the screen behind it.
    bool NeedsBackdrop() const { return m_bBackdropPending != 0; }
    // Within a drawn frame, once the screen behind the box is drawn: copies it as the backdrop;
    // the result of the copy.
    KRESULT TakeBackdrop();
    virtual void Close();
    virtual int32_t IsFinished();
    virtual uint8_t GetKind();
    virtual uint8_t GetPressed();

    // The ease-out bounce of the frame's scale for progress p (0 to 1).
    static float Bounce(float p);
    // The backdrop's texture coordinates (u, v) of the corners (0, 0), (W, 0), (0, H), (W, H):
    // limited to the copied part of the power-of-two copy for the OpenGL ES renderer.
    static void BackdropTexCoords(const CWorldContext *pContext, float *pUV8);
    // The same for a copy of dwWidth x dwHeight pixels of the framebuffer (the picture as drawn).
    static void BackdropTexCoords(const CWorldContext *pContext, uint32_t dwWidth, uint32_t dwHeight, float *pUV8);
    // The stylus position in box coordinates.
    void StylusToBox(float *pAcross, float *pDown) const;
    // The screen point at the centre of a shown button (a tap there presses it); false when the
    // box has no such button.
    bool GetButtonPoint(uint8_t byIndex, float *pX, float *pY) const;

    float GetBoxWidth() const { return m_fBoxWidth; }
    float GetBoxHeight() const { return m_fBoxHeight; }
    float GetCorner() const { return m_fCorner; }
    float GetProgress() const { return m_fProgress; }
    // Whether the box fades or bounces (opening or closing); a box that does not stands still.
    bool IsAnimating() const { return m_bAnimating != 0; }
    C3DObject *GetFrame() const { return m_pFrame; }
    C3DObject *GetButtonStrip() const { return m_pButtons; }
    C3DObject *GetBackground() const { return m_pBackground; }
    C3DObject *GetBackdrop() const { return m_pBackdrop; }

    CMessageBox(const CMessageBox &) = delete;
    CMessageBox &operator=(const CMessageBox &) = delete;

protected:
    bool IsLandscape() const { return (m_dwFlags & MSGBOX_LANDSCAPE) != 0; }
    // Box point (across, down) on the screen without the centre, as (x, y).
    void BoxOffset(float fAcross, float fDown, float *pX, float *pY) const;
    KRESULT MakeQuads(C3DObject **ppObject, uint32_t dwQuads, const SMessageBoxTextures *pTextures,
                      uint32_t dwFirstTexture);
    KRESULT MakeScreenQuad(C3DObject **ppObject, const float *pUV8, C3DTexture *pTexture);
    // A texture with the storage of a screen copy already made; null when none can be made.
    C3DTexture *MakeCopyTexture();
    // Sets the quad's texture coordinates for the copy as large as it was taken.
    void FitToCopy(C3DObject *pQuad, const C3DTexture *pCopy);
    // A strip of three quads (left cap, body, right cap) of the given size around the screen centre.
    void LayoutStrip(C3DObject *pStrip, float fWidth, float fHeight, uint32_t dwColor);
    void LayoutBox(const wchar_t *szFirst, const wchar_t *szSecond, uint8_t byKind, CFontTTF *pFont,
                   uint32_t dwFlags, uint32_t dwColor, float fSize, float fLineHeight,
                   const wchar_t *const *ppLabels);
    virtual void SetAlphas(uint32_t dwFrameAlpha, uint32_t dwOtherAlpha);
    // Follows the stylus over the buttons (the update's first step).
    virtual void TrackStylus();
    // Backdrop, background and the bouncing frame (or, once still, the three baked into one);
    // fills the text colour and flags.
    void DrawBody(uint32_t *pTextColor, uint8_t *pTextFlags);
    // Whether the stylus lies on button byIndex (the strip at the box point (0, fDown)); holding
    // it there presses the button, leaving it lets the button go.
    bool TrackButton(uint8_t byIndex, float fDown, float fLabelHeight);
    // Moves the strip to the box point (0, fDown) and draws it, lit when byIndex is pressed.
    void DrawButton(uint8_t byIndex, float fDown);
    void DrawLabel(const wchar_t *szText, float fAcross, float fDown, uint32_t dwColor, uint8_t byFlags);
    void SetStripTranslation(C3DObject *pObject, float fAcross, float fDown);
    float TextAlpha() const;
    // Down coordinates of the two lines and of button byIndex.
    float FirstLineDown() const;
    float SecondLineDown() const;
    float ButtonDown(uint8_t byIndex) const;

    CWorldContext *m_pContext;
    C3DObject *m_pFrame;
    C3DObject *m_pButtons;
    C3DObject *m_pBackground;
    C3DObject *m_pBackdrop;
    C3DTexture *m_pCopyTexture;
    // The copy with the background and the frame already over it, taken once the box stands
    // still, and the quad that shows it in place of the three.
    C3DTexture *m_pBakedTexture = nullptr;
    C3DObject *m_pBaked = nullptr;
    uint8_t m_bBaked = 0;
    uint8_t m_byPressed;
    uint8_t m_byKind;
    float m_afLabelSize[MSGBOX_MAX_BUTTONS][3];
    float m_afFirstSize[3];
    float m_afSecondSize[3];
    CFontTTF *m_pFont;
    uint32_t m_dwFlags;
    uint32_t m_dwColor;
    float m_fSize;
    float m_fLineHeight;
    const wchar_t *m_szFirst;
    const wchar_t *m_szSecond;
    const wchar_t *const *m_ppLabels;
    float m_fBoxWidth;
    float m_fBoxHeight;
    float m_fCorner;
    float m_fProgress;
    uint8_t m_bClosing;
    uint8_t m_bAnimating;
    uint8_t m_bBackdropPending = 0;
    C3DEngine *m_pEngine;
};

// A box whose first button row is a track with a knob ("<->") that the stylus drags between a
// minimum and a maximum in steps, with a value line formatted from the value and one button.
class CMessageBoxSlider : public CMessageBox
{
public:
    CMessageBoxSlider(CWorldContext *pContext, C3DEngine *pEngine);
    ~CMessageBoxSlider() override;

    KRESULT Load(const SMessageBoxTextures *pTextures) override;
    KRESULT Unload() override;
    void Update() override;
    void Draw() override;
    // Lays out as a box of two buttons whatever byKind says. The second text is the format of the
    // value line (one floating-point conversion such as "%.0f", given the value as a double).
    void Show(const wchar_t *szFirst, const wchar_t *szSecond, uint8_t byKind, CFontTTF *pFont, uint32_t dwFlags,
              uint32_t dwColor, float fSize, float fLineHeight, const wchar_t *const *ppLabels) override;
    virtual void SetRange(float fMinimum, float fMaximum, float fStep);
    // Set before Show: Show places the knob from it.
    virtual void SetValue(float fValue);
    virtual float GetValue();

    float GetKnobPosition() const { return m_fKnobPosition; }
    float GetTravel() const;
    C3DObject *GetKnob() const { return m_pKnob; }
    // True when the text is a format with at most one floating-point conversion.
    static bool IsValueFormat(const wchar_t *szFormat);

protected:
    // The down coordinates of the track and of the button below it.
    float TrackDown() const;
    float SliderButtonDown() const;
    // The value of the knob position, at the maximum at the right end, else rounded to the step.
    void ValueFromPosition();
    void RoundToStep();
    void SetAlphas(uint32_t dwFrameAlpha, uint32_t dwOtherAlpha) override;
    // The track (the knob follows the stylus held on it) and the button below it.
    void TrackStylus() override;

    float m_fValue;
    float m_fMinimum;
    float m_fMaximum;
    float m_fStep;
    C3DObject *m_pKnob;
    float m_afKnobLabelSize[3];
    float m_fKnobPosition; // across coordinate of the knob's centre
};
