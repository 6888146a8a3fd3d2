/*
 * Keeps waiting message boxes in a ring of fixed slots: Push fills the slot behind the newest, Pop
 * moves the start on, and both wrap at CAPACITY.
 */
#include "game/KaltoDialogQueue.h"

namespace
{
void CopyText(wchar_t *szTo, size_t nRoom, const wchar_t *szFrom)
{
    // wcsncpy adds no terminator when the text fills the room, hence the next line.
    wcsncpy(szTo, szFrom ? szFrom : L"", nRoom - 1);
    szTo[nRoom - 1] = 0;
}
} // namespace

bool CKaltoDialogQueue::Push(int32_t nDialog, const wchar_t *szFirst, const wchar_t *szSecond)
{
    // Tested before the room, so a repeat succeeds even when full; the waiting request keeps its
    // texts.
    if (Contains(nDialog))
        return true;
    if (m_nCount == CAPACITY)
        return false;
    SKaltoDialogRequest &request = m_aRequests[(m_nFirst + m_nCount) % CAPACITY];
    request.nDialog = nDialog;
    CopyText(request.szFirst, sizeof(request.szFirst) / sizeof(request.szFirst[0]), szFirst);
    CopyText(request.szSecond, sizeof(request.szSecond) / sizeof(request.szSecond[0]), szSecond);
    ++m_nCount;
    return true;
}

bool CKaltoDialogQueue::Contains(int32_t nDialog) const
{
    for (int i = 0; i < m_nCount; ++i)
        if (m_aRequests[(m_nFirst + i) % CAPACITY].nDialog == nDialog)
            return true;
    return false;
}

void CKaltoDialogQueue::Pop()
{
    if (m_nCount == 0)
        return;
    m_nFirst = (m_nFirst + 1) % CAPACITY;
    --m_nCount;
}
