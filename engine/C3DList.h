// Singly linked lists of the engine's resources. Every operation that returns a value leaves the
// cursor on the node it returned; a returned null means there is no node.
// C3DRefList nodes also carry a flag word and a reference count, so that a shared resource is
// only destroyed by its last release.
#pragma once
#include <cstddef>
#include <cstdint>

class C3DList
{
public:
    C3DList();
    // Frees the nodes that are left (never the values they point to).
    virtual ~C3DList();

    // 1 when linked, 0 when the node could not be allocated (the list is then unchanged).
    virtual int32_t AddHead(void *pValue);
    virtual int32_t AddTail(void *pValue);
    virtual void *GetFirst();
    virtual void *GetNext();
    // Unlinks and frees the cursor node; the cursor moves to the following node, whose value is
    // returned.
    virtual void *RemoveCurrent();
    // Removes the first node holding the value: 1, or 0 when no node holds it.
    virtual int32_t Remove(void *pValue);
    virtual uint32_t GetNodeSize();

    C3DList(const C3DList &) = delete;
    C3DList &operator=(const C3DList &) = delete;

protected:
    struct SNode
    {
        void *pValue;
        SNode *pNext;
    };

    // Node memory, null on failure. Nodes are released with free(), also by the destructor, so
    // an override must hand out memory that free() accepts.
    virtual void *AllocNode(size_t nBytes);
    static void FreeNode(void *pNode);

    SNode *NewNode(void *pValue);
    void LinkHead(SNode *pNode);
    void LinkTail(SNode *pNode);
    void Unlink(SNode *pNode, SNode *pPrevious);

    SNode *m_pHead;
    SNode *m_pTail;
    SNode *m_pCurrent;
    SNode *m_pPrevious;
};

class C3DRefList : public C3DList
{
public:
    uint32_t GetNodeSize() override;

    // As AddHead / AddTail, with the node's flag and a count of 1.
    virtual int32_t AddHeadRef(void *pValue, uint32_t dwFlag);
    virtual int32_t AddTailRef(void *pValue, uint32_t dwFlag);
    // Cursor node operations: valid right after an operation that returned a node.
    virtual uint32_t AddRefCurrent(); // returns the old count
    virtual uint32_t GetRefCount();
    // Drops one reference; removes the node when forced or when it was the last one. Returns the
    // value of the node the cursor moved to.
    virtual void *ReleaseCurrent(bool bForce);
    virtual uint32_t GetFlag();
    // 1 when the node was removed (forced, or its last reference), else 0 (also when not listed).
    virtual int32_t Release(void *pValue, bool bForce);

protected:
    struct SRefNode
    {
        SNode node;
        uint32_t dwFlag;
        uint32_t dwCount;
    };
    static SRefNode *AsRef(SNode *pNode) { return reinterpret_cast<SRefNode *>(pNode); }
};
