/*
 * Turns high-resolution counter readings into a frame time and a frame rate, both stored in the
 * world context. Start comes first, as it supplies the context, the frequency and the first
 * reading; each tick then measures from the reading before it.
 */
#include "core/FrameTimer.h"

#include "platform/Platform.h"
#include "core/CWorldContext.h"

CFrameTimer::CFrameTimer() : m_pContext(nullptr), m_qwFrequency(0), m_qwPrevious(0), m_dRateReference(30.0) {}

CFrameTimer::~CFrameTimer() {}

KRESULT CFrameTimer::Start(CWorldContext *pContext)
{
    m_pContext = pContext;
    if (!PlatformQueryPerformanceCounter(&m_qwPrevious))
        return K_FAIL;
    if (!PlatformQueryPerformanceFrequency(&m_qwFrequency) || m_qwFrequency <= 0)
        return K_FAIL;
    return K_OK;
}

void CFrameTimer::Tick()
{
    int64_t qwReading = 0;
    // A failed read repeats the previous reading, so this tick measures zero time.
    if (!PlatformQueryPerformanceCounter(&qwReading))
        qwReading = m_qwPrevious;
    TickAt(qwReading);
}

void CFrameTimer::TickAt(int64_t qwReading)
{
    if (!m_pContext)
        return;
    // A counter that went backwards (wrapped or reset) counts as no time at all, so animations
    // never jump by a huge step.
    int64_t qwElapsed = qwReading >= m_qwPrevious ? qwReading - m_qwPrevious : 0;
    // At 3,000,000 counts per second one unit is 100,000 counts, so 50,000 elapsed counts give 0.5
    // and a rate of 60.
    double dFrameTime = m_qwFrequency > 0 ? (double)qwElapsed / ((double)m_qwFrequency / m_dRateReference) : 0.0;
    m_pContext->m_dFrameTime = dFrameTime;
    // Zero is skipped to avoid the division; the last rate stays.
    if (dFrameTime != 0.0)
        m_pContext->m_dFrameRate = m_dRateReference / dFrameTime;
    m_qwPrevious = qwReading;
}
