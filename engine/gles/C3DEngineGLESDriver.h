// Driver functions of the "OpenGLES 1.1" 3D engine, installed into the world's driver table.
#pragma once
#include <cstdint>

#include "platform/KTypes.h"
#include "core/WorldTypes.h"

constexpr uint32_t ENGINE_GLES_DRIVER_FLAGS = 0x01000020;

// Build date and time, name, module and flags of the driver.
KRESULT EngineGLESDescribe(SDeviceInfo *pInfo);
// A new, unloaded C3DEngineGLES (as a C3DEngine), or null.
void *EngineGLESCreate();
// Runs the engine's destructor and frees it; null is ignored.
void EngineGLESDestroy(void *pEngine);
