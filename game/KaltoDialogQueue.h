// Message-box requests waiting to be shown, in the order they were made: a request never
// replaces one that has not been shown yet. Fixed room, so asking allocates nothing.
#pragma once

#include <cstdint>
#include <cwchar>

struct SKaltoDialogRequest
{
    int32_t nDialog;
    wchar_t szFirst[256];
    wchar_t szSecond[256];
};

class CKaltoDialogQueue
{
public:
    enum
    {
        CAPACITY = 8
    };

    // Texts longer than the room are cut. A request of a dialog already waiting is not added
    // twice; false when the queue is full.
    bool Push(int32_t nDialog, const wchar_t *szFirst, const wchar_t *szSecond);
    bool IsEmpty() const { return m_nCount == 0; }
    bool Contains(int32_t nDialog) const;
    // The oldest request; only while not empty.
    const SKaltoDialogRequest &Front() const { return m_aRequests[m_nFirst]; }
    void Pop();
    void Clear() { m_nFirst = m_nCount = 0; }

private:
    SKaltoDialogRequest m_aRequests[CAPACITY];
    int m_nFirst = 0;
    int m_nCount = 0;
};
