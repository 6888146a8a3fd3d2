// Base class of a running world: the shared context, the driver table, the engines made from the
// chosen drivers, the frame timer, the stylus state and the frame step.
#pragma once
#include <cstdint>

#include "platform/KTypes.h"
#include "core/CWorldContext.h"
#include "core/WorldTypes.h"

class C3DEngine;
class CAudioEngine;
class C3DMath;
class CFrameTimer;
class CParameterText;

// A window message as the world sees it.
struct SMessage
{
    KWINDOW hWnd;
    uint32_t message;
    uint32_t wParam;
    uint32_t lParam; // mouse: x in the low, y in the high 16 bits
    uint32_t adwReserved[3];
};

// Input and network engines have no driver on this system; only their slots exist.
class CInputEngine
{
public:
    virtual ~CInputEngine();
    virtual KRESULT Load(CWorldContext *pContext, KWINDOW hWnd);
    virtual KRESULT Unload();
};

class CNetworkEngine
{
public:
    virtual ~CNetworkEngine();
    virtual KRESULT Load(CWorldContext *pContext, KWINDOW hWnd);
    virtual KRESULT Unload();
};

// Device class bits and driver bits of the flag words.
constexpr uint32_t DEVICE_CLASS_RENDERER = 0x01000000;
constexpr uint32_t DEVICE_CLASS_AUDIO = 0x02000000;
constexpr uint32_t DEVICE_CLASS_INPUT = 0x04000000;
constexpr uint32_t DEVICE_CLASS_NETWORK = 0x08000000;
constexpr uint32_t DEVICE_CLASS_ALL = 0x0F000000;

constexpr uint32_t DRIVER_RENDERER_A = 0x00000008; // "DirectX Mobile"
constexpr uint32_t DRIVER_RENDERER_B = 0x00000020; // "OpenGLES 1.1"
constexpr uint32_t DRIVER_RENDERER_C = 0x00000040; // "Vantel3D vT3D"
constexpr uint32_t DRIVER_AUDIO_A = 0x00010000;    // "Default OS Audio"
constexpr uint32_t DRIVER_AUDIO_B = 0x00080000;    // "FMOD 3.75"
constexpr uint32_t DRIVER_INPUT = 0x00100000;      // "Default OS Input"
constexpr uint32_t DRIVER_NETWORK = 0x01000000;    // "Default OS Network"

constexpr int WORLD_DRIVER_COUNT = 15;
// Entry of m_aDrivers for a driver bit: renderer bits 0x1..0x80 give 0..7, audio 0x10000..0x80000
// give 8..11, input 0x100000 and 0x200000 give 12 and 13, network 0x1000000 gives 14; -1 otherwise.
int DriverEntry(uint32_t dwDriverBit);

// How long a world's picture stays as it was drawn last (TimeToNextChange), in milliseconds
// from that frame.
constexpr uint32_t WORLD_CHANGE_NOW = 0;
constexpr uint32_t WORLD_CHANGE_ON_INPUT = 0xFFFFFFFF;

enum
{
    SELECTED_RENDERER = 0,
    SELECTED_AUDIO = 1,
    SELECTED_INPUT = 2,
    SELECTED_NETWORK = 3
};

class CWorld
{
public:
    CWorld();
    virtual ~CWorld();
    virtual KRESULT Load(KWINDOW hWnd, uint32_t dwWidth, uint32_t dwHeight, uint8_t byColorDepth,
                         uint8_t bFullscreen, int32_t nOrientation, uint8_t bDesktop, uint32_t dwDriverFlags);
    virtual KRESULT Unload();
    virtual KRESULT OnMessage(const SMessage &msg);
    virtual KRESULT Update();
    virtual KRESULT Draw();

    KRESULT SetParameters(CParameterText *pWorldParams, CParameterText *pGameParams,
                          PFN_ADDRESS_LOOKUP pfnAddressLookup, const wchar_t *szPackFile,
                          PFN_PACK_LOOKUP pfnPackLookup, const wchar_t *szLogFile);
    // Puts a driver into its entry of the table; false for a bit that has no entry.
    bool InstallDriver(uint32_t dwDriverBit, const SDriver &driver);
    uint32_t vEnumDevices(SDeviceInfo *pDevices, uint32_t dwCapacity, uint32_t dwClassMask);
    KRESULT FrameStep();
    // When the picture drawn last next changes, in milliseconds from that frame, as the world's
    // state says after its last update: WORLD_CHANGE_NOW while something moves (or input waits
    // for the update), a deadline while a timer runs, WORLD_CHANGE_ON_INPUT when only input can
    // change it. A world that does not say changes all the time.
    virtual uint32_t TimeToNextChange();
    // When the next frame is due: now after a message (it may change the picture), otherwise the
    // world's TimeToNextChange.
    uint32_t NextFrameDue();
    // The frame loop of a program: one message per turn, and a frame only when the queue is
    // empty and the frame is due (the platform sleeps until then); returns when the quit
    // message comes or a frame step fails.
    void Run();
    // The frame FrameStep would draw next, drawn once and not presented: GL prepares the
    // pipelines the first frames need during load, before the window is shown.
    KRESULT PrepareFrames();

    void SeedRandom(uint32_t dwSeed);
    uint32_t Random();

    CWorldContext *GetContext() const { return m_pContext; }
    // The stylus and its buttons as this frame sees them.
    const SWorldInput &GetInput() const { return m_Input; }
    C3DEngine *Get3DEngine() const { return m_p3DEngine; }
    CAudioEngine *GetAudioEngine() const { return m_pAudioEngine; }
    // The installed drivers, for an interactive platform choice.
    SDriver *GetDrivers() { return m_aDrivers; }

    CWorld(const CWorld &) = delete;
    CWorld &operator=(const CWorld &) = delete;

protected:
    // Chooses the drivers named by the flags into m_aSelected; later tests override earlier ones.
    void ChooseDrivers(uint32_t dwDriverFlags);
    void ReadParameters();
    void TakeStylusPosition(uint32_t lParam);

    CWorldContext *m_pContext;
    // The input record: set from the platform's messages, its presses and releases cleared
    // after each frame step; a world may press and release the stylus itself.
    SWorldInput m_Input = {};
    C3DEngine *m_p3DEngine;
    CAudioEngine *m_pAudioEngine;
    CInputEngine *m_pInputEngine;
    CNetworkEngine *m_pNetworkEngine;
    SDriver m_aDrivers[WORLD_DRIVER_COUNT];
    SDriver m_aSelected[4];
    C3DMath *m_pMath;
    CFrameTimer *m_pTimer;
    wchar_t m_szPackFile[K_MAX_PATH]; // for the messages of a pack that fails
    // A message came since the last frame step.
    bool m_bMessageSinceFrame = false;
};
