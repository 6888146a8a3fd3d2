#include "game/KaltoFocus.h"

namespace
{
float CentreX(const SFocusItem &a) { return 0.5f * (a.fLeft + a.fRight); }
float CentreY(const SFocusItem &a) { return 0.5f * (a.fTop + a.fBottom); }

bool SameButton(const SFocusItem &a, const SFocusItem &b)
{
    return a.byId == b.byId;
}

// A stable insertion sort of a few buttons, allocating nothing.
template <class F> void SortBy(SFocusItem *p, int n, F key)
{
    for (int i = 1; i < n; ++i)
    {
        const SFocusItem item = p[i];
        int j = i;
        for (; j > 0 && key(p[j - 1]) > key(item); --j)
            p[j] = p[j - 1];
        p[j] = item;
    }
}
} // namespace

CKaltoFocus::CKaltoFocus()
    : m_aItems{}, m_nItems(0), m_aNext{}, m_nNext(0), m_nScreen(-1), m_bReady(false), m_bHasFocus(false), m_focus{},
      m_nFocusOrder(0), m_nPendingSteps(0)
{
}

void CKaltoFocus::Reset()
{
    m_nItems = 0;
    m_bReady = false;
    m_bHasFocus = false;
    m_nFocusOrder = 0;
    m_nPendingSteps = 0;
}

void CKaltoFocus::BeginFrame(int32_t nScreen)
{
    // A screen left in the last frame was forgotten then, keeping the keys pressed since.
    if (nScreen != m_nScreen && m_nScreen != SCREEN_LEFT)
        Reset();
    m_nScreen = nScreen;
    m_nNext = 0;
}

bool CKaltoFocus::Add(const SFocusItem &item)
{
    if (m_nNext < MAX_ITEMS)
        m_aNext[m_nNext++] = item;
    return m_bHasFocus && SameButton(item, m_focus);
}

void CKaltoFocus::EndFrame(bool bScreenLeft)
{
    if (bScreenLeft)
    {
        Reset();
        m_nScreen = SCREEN_LEFT;
        return;
    }
    // Top to bottom by the middle; a button whose middle lies within the height of the first
    // button of a line is on that line; each line left to right.
    SortBy(m_aNext, m_nNext, CentreY);
    for (int nStart = 0; nStart < m_nNext;)
    {
        int nEnd = nStart + 1;
        while (nEnd < m_nNext && CentreY(m_aNext[nEnd]) <= m_aNext[nStart].fBottom)
            ++nEnd;
        SortBy(m_aNext + nStart, nEnd - nStart, CentreX);
        nStart = nEnd;
    }
    for (int i = 0; i < m_nNext; ++i)
        m_aItems[i] = m_aNext[i];
    m_nItems = m_nNext;
    m_bReady = true;
    if (m_nItems == 0)
    {
        m_bHasFocus = false;
        return;
    }
    // A button that went away hands the focus to the one now in its place.
    int nOrder = FocusedOrder();
    if (nOrder < 0)
        nOrder = !m_bHasFocus ? 0 : (m_nFocusOrder < m_nItems ? m_nFocusOrder : m_nItems - 1);
    Take(nOrder);
    if (m_nPendingSteps != 0)
    {
        const int nSteps = m_nPendingSteps;
        m_nPendingSteps = 0;
        Move(nSteps);
    }
}

int CKaltoFocus::FocusedOrder() const
{
    if (!m_bHasFocus)
        return -1;
    for (int i = 0; i < m_nItems; ++i)
        if (SameButton(m_aItems[i], m_focus))
            return i;
    return -1;
}

void CKaltoFocus::Take(int nOrder)
{
    m_focus = m_aItems[nOrder];
    m_nFocusOrder = nOrder;
    m_bHasFocus = true;
}

void CKaltoFocus::Move(int nSteps)
{
    if (!m_bReady)
    {
        m_nPendingSteps += nSteps;
        return;
    }
    if (m_nItems == 0)
        return;
    int nOrder = FocusedOrder();
    if (nOrder < 0)
        nOrder = 0;
    nOrder = ((nOrder + nSteps) % m_nItems + m_nItems) % m_nItems;
    Take(nOrder);
}

bool CKaltoFocus::Set(uint8_t byId)
{
    for (int i = 0; i < m_nItems; ++i)
        if (m_aItems[i].byId == byId)
        {
            Take(i);
            return true;
        }
    return false;
}

bool CKaltoFocus::IsFocused(uint8_t byId) const { return m_bHasFocus && m_focus.byId == byId; }

const SFocusItem *CKaltoFocus::Focused() const { return m_bHasFocus ? &m_focus : nullptr; }
