// Basic result codes and handle types shared by every layer.
#pragma once
#include <cstdint>

typedef int32_t KRESULT;
constexpr KRESULT K_OK = 0;
constexpr KRESULT K_FAIL = (KRESULT)0x80000001u;

inline bool KFailed(KRESULT r) { return r < 0; }

// Stand-in for a native window handle; the platform layer owns what it points to.
typedef void *KWINDOW;

// Path buffers hold 260 characters including the terminating zero.
constexpr int K_MAX_PATH = 260;
