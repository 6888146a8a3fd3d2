// Frame timer: time between two frames in thirtieths of a second, from the high-resolution counter.
#pragma once
#include <cstdint>

#include "platform/KTypes.h"

struct CWorldContext;

class CFrameTimer
{
public:
    CFrameTimer();
    virtual ~CFrameTimer();

    // Reads the counter and its frequency; fails when either cannot be read.
    KRESULT Start(CWorldContext *pContext);
    // Measures the time since the previous tick (or Start) into the context.
    void Tick();
    // Tick with a given counter reading (Tick reads the counter and calls this).
    void TickAt(int64_t qwReading);

    CWorldContext *m_pContext;
    int64_t m_qwFrequency;
    int64_t m_qwPrevious;
    double m_dRateReference;
};
