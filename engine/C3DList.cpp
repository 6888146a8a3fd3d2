/*
 * Keeps values in a singly linked list with one shared cursor, and adds a flag and a reference
 * count per node in the derived list. Adding, searching and stepping all move the cursor, and the
 * "Current" operations act on wherever it stands, so nested walks over one list disturb each
 * other. m_pPrevious trails the cursor because a node has no back link and unlinking needs its
 * predecessor. The lists own their nodes but not the values.
 */
#include "engine/C3DList.h"

#include <cstdlib>
#include <cstring>

C3DList::C3DList() : m_pHead(nullptr), m_pTail(nullptr), m_pCurrent(nullptr), m_pPrevious(nullptr) {}

C3DList::~C3DList()
{
    // Owners empty their lists at Unload; whatever is still linked here would only leak.
    SNode *pNode = m_pHead;
    while (pNode)
    {
        // The link is read first, because the node's memory is gone after FreeNode.
        SNode *pNext = pNode->pNext;
        FreeNode(pNode);
        pNode = pNext;
    }
}

void *C3DList::AllocNode(size_t nBytes) { return calloc(1, nBytes); }

void C3DList::FreeNode(void *pNode) { free(pNode); }

uint32_t C3DList::GetNodeSize() { return (uint32_t)sizeof(SNode); }

C3DList::SNode *C3DList::NewNode(void *pValue)
{
    // GetNodeSize is virtual, so the same code allocates the larger counted nodes for C3DRefList;
    // a smaller answer is raised to hold at least the value and the link.
    size_t nBytes = GetNodeSize();
    if (nBytes < sizeof(SNode))
        nBytes = sizeof(SNode);
    SNode *pNode = static_cast<SNode *>(AllocNode(nBytes));
    if (!pNode)
        return nullptr;
    // An overriding AllocNode need not return zeroed memory, so the node is cleared here.
    memset(pNode, 0, nBytes);
    pNode->pValue = pValue;
    return pNode;
}

void C3DList::LinkHead(SNode *pNode)
{
    pNode->pNext = m_pHead;
    m_pHead = pNode;
    if (!m_pTail)
        m_pTail = pNode;
    // The new node becomes the cursor; AddHeadRef and AddTailRef rely on this to fill in its flag
    // and count.
    m_pCurrent = pNode;
    m_pPrevious = nullptr;
}

void C3DList::LinkTail(SNode *pNode)
{
    pNode->pNext = nullptr;
    // The old tail precedes the new node, so RemoveCurrent works straight after an append.
    m_pPrevious = m_pTail;
    if (m_pTail)
        m_pTail->pNext = pNode;
    else
        m_pHead = pNode;
    m_pTail = pNode;
    m_pCurrent = pNode;
}

int32_t C3DList::AddHead(void *pValue)
{
    SNode *pNode = NewNode(pValue);
    if (!pNode)
        return 0;
    LinkHead(pNode);
    return 1;
}

int32_t C3DList::AddTail(void *pValue)
{
    SNode *pNode = NewNode(pValue);
    if (!pNode)
        return 0;
    LinkTail(pNode);
    return 1;
}

void *C3DList::GetFirst()
{
    m_pCurrent = m_pHead;
    m_pPrevious = nullptr;
    return m_pCurrent ? m_pCurrent->pValue : nullptr;
}

void *C3DList::GetNext()
{
    if (!m_pCurrent)
        return nullptr;
    m_pPrevious = m_pCurrent;
    m_pCurrent = m_pCurrent->pNext;
    return m_pCurrent ? m_pCurrent->pValue : nullptr;
}

// pPrevious must be the node directly before pNode, or null for the head. The cursor is left for
// the caller to move, since it may still point at the freed node.
void C3DList::Unlink(SNode *pNode, SNode *pPrevious)
{
    if (pPrevious)
        pPrevious->pNext = pNode->pNext;
    else
        m_pHead = pNode->pNext;
    if (m_pTail == pNode)
        m_pTail = pPrevious;
    FreeNode(pNode);
}

void *C3DList::RemoveCurrent()
{
    SNode *pNode = m_pCurrent;
    if (!pNode)
        return nullptr;
    SNode *pNext = pNode->pNext;
    Unlink(pNode, m_pPrevious);
    // m_pPrevious stays as it was: removing B from A, B, C leaves the cursor on C and A still
    // before it.
    m_pCurrent = pNext;
    return pNext ? pNext->pValue : nullptr;
}

int32_t C3DList::Remove(void *pValue)
{
    // The loop tests the cursor and not the value, so a stored null pointer does not end the
    // search early.
    for (void *p = GetFirst(); m_pCurrent; p = GetNext())
    {
        if (p == pValue)
        {
            RemoveCurrent();
            return 1;
        }
    }
    return 0;
}

uint32_t C3DRefList::GetNodeSize() { return (uint32_t)sizeof(SRefNode); }

int32_t C3DRefList::AddHeadRef(void *pValue, uint32_t dwFlag)
{
    if (!AddHead(pValue))
        return 0;
    AsRef(m_pCurrent)->dwFlag = dwFlag;
    AsRef(m_pCurrent)->dwCount = 1;
    return 1;
}

int32_t C3DRefList::AddTailRef(void *pValue, uint32_t dwFlag)
{
    if (!AddTail(pValue))
        return 0;
    AsRef(m_pCurrent)->dwFlag = dwFlag;
    AsRef(m_pCurrent)->dwCount = 1;
    return 1;
}

// Returns the count before the increase: 1 for a node with a single holder, which then has 2. A 0
// means there was no cursor node.
uint32_t C3DRefList::AddRefCurrent()
{
    if (!m_pCurrent)
        return 0;
    return AsRef(m_pCurrent)->dwCount++;
}

uint32_t C3DRefList::GetRefCount() { return m_pCurrent ? AsRef(m_pCurrent)->dwCount : 0; }

uint32_t C3DRefList::GetFlag() { return m_pCurrent ? AsRef(m_pCurrent)->dwFlag : 0; }

void *C3DRefList::ReleaseCurrent(bool bForce)
{
    if (!m_pCurrent)
        return nullptr;
    // The old count decides: 1 means this was the last holder. Removed or kept, the cursor ends on
    // the following node, so a loop must not call GetNext as well.
    uint32_t dwOld = AsRef(m_pCurrent)->dwCount--;
    if (bForce || dwOld == 1)
        return RemoveCurrent();
    return GetNext();
}

// Only the first node holding the value loses a reference; going from 2 to 1 returns 0 because the
// node stays.
int32_t C3DRefList::Release(void *pValue, bool bForce)
{
    for (void *p = GetFirst(); m_pCurrent; p = GetNext())
    {
        if (p != pValue)
            continue;
        uint32_t dwOld = AsRef(m_pCurrent)->dwCount--;
        if (bForce || dwOld == 1)
        {
            RemoveCurrent();
            return 1;
        }
        return 0;
    }
    return 0;
}
