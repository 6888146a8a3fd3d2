// The engine lists: cursor walks, removal at the ends, reference counts, failed allocation.
#include <gtest/gtest.h>

#include <vector>

#include "engine/C3DList.h"

namespace
{
void *V(intptr_t n) { return reinterpret_cast<void *>(n); }

std::vector<intptr_t> Walk(C3DList &list)
{
    std::vector<intptr_t> out;
    for (void *p = list.GetFirst(); p; p = list.GetNext())
        out.push_back(reinterpret_cast<intptr_t>(p));
    return out;
}

// A list whose nodes can be refused.
class CRefusingList : public C3DRefList
{
public:
    bool m_bRefuse = false;

protected:
    void *AllocNode(size_t nBytes) override { return m_bRefuse ? nullptr : C3DRefList::AllocNode(nBytes); }
};
} // namespace

TEST(List, AddWalkAndRemove)
{
    C3DList list;
    EXPECT_EQ(list.GetFirst(), nullptr);
    EXPECT_EQ(list.GetNext(), nullptr);
    EXPECT_EQ(list.AddTail(V(2)), 1);
    EXPECT_EQ(list.AddTail(V(3)), 1);
    EXPECT_EQ(list.AddHead(V(1)), 1);
    EXPECT_EQ(Walk(list), (std::vector<intptr_t>{1, 2, 3}));

    // Removing the last node: the tail moves back, so a new tail follows 2.
    list.GetFirst();
    list.GetNext();
    EXPECT_EQ(list.GetNext(), V(3));
    EXPECT_EQ(list.RemoveCurrent(), nullptr);
    EXPECT_EQ(list.AddTail(V(4)), 1);
    EXPECT_EQ(Walk(list), (std::vector<intptr_t>{1, 2, 4}));

    // Removing the head moves the cursor to the next value.
    list.GetFirst();
    EXPECT_EQ(list.RemoveCurrent(), V(2));
    EXPECT_EQ(list.Remove(V(4)), 1);
    EXPECT_EQ(list.Remove(V(9)), 0);
    EXPECT_EQ(Walk(list), (std::vector<intptr_t>{2}));
    EXPECT_EQ(list.Remove(V(2)), 1);
    EXPECT_EQ(list.GetFirst(), nullptr);
    // Emptied completely: head and tail both gone, adding starts afresh.
    EXPECT_EQ(list.AddTail(V(5)), 1);
    EXPECT_EQ(list.AddHead(V(6)), 1);
    EXPECT_EQ(Walk(list), (std::vector<intptr_t>{6, 5}));
}

TEST(List, NodeSizes)
{
    C3DList plain;
    C3DRefList ref;
    // Value and link; the counted node adds a flag and a count.
    EXPECT_EQ(plain.GetNodeSize(), 2 * sizeof(void *));
    EXPECT_EQ(ref.GetNodeSize(), 2 * sizeof(void *) + 8);
}

TEST(RefList, ReleaseCountsDown)
{
    C3DRefList list;
    ASSERT_EQ(list.AddTailRef(V(1), 1), 1);
    EXPECT_EQ(list.GetRefCount(), 1u);
    EXPECT_EQ(list.AddRefCurrent(), 1u);
    ASSERT_EQ(list.AddHeadRef(V(7), 0), 1);
    EXPECT_EQ(list.GetFlag(), 0u);

    EXPECT_EQ(list.Release(V(1), false), 0); // count 2 -> 1, kept
    list.GetFirst();
    EXPECT_EQ(list.GetNext(), V(1));
    EXPECT_EQ(list.GetRefCount(), 1u);
    EXPECT_EQ(list.GetFlag(), 1u);
    EXPECT_EQ(list.Release(V(1), false), 1); // last reference: removed
    EXPECT_EQ(list.Release(V(1), false), 0); // no longer listed
    EXPECT_EQ(list.Release(V(3), false), 0); // never listed

    // Forced release removes whatever the count.
    list.GetFirst();
    list.AddRefCurrent();
    list.AddRefCurrent();
    EXPECT_EQ(list.Release(V(7), true), 1);
    EXPECT_EQ(list.GetFirst(), nullptr);
}

TEST(RefList, ReleaseCurrentWalk)
{
    C3DRefList list;
    for (intptr_t i = 1; i <= 3; ++i)
        list.AddTailRef(V(i), 0);
    list.GetFirst();
    list.GetNext();
    list.AddRefCurrent(); // 2 is shared

    // Without force a shared node stays and the walk moves on; a single one is removed.
    list.GetFirst();
    EXPECT_EQ(list.ReleaseCurrent(false), V(2));
    EXPECT_EQ(list.ReleaseCurrent(false), V(3));
    EXPECT_EQ(Walk(list), (std::vector<intptr_t>{2, 3}));

    // Releasing everything, as an engine's Unload does.
    std::vector<intptr_t> seen;
    for (void *p = list.GetFirst(); p; p = list.ReleaseCurrent(true))
        seen.push_back(reinterpret_cast<intptr_t>(p));
    EXPECT_EQ(seen, (std::vector<intptr_t>{2, 3}));
    EXPECT_EQ(list.GetFirst(), nullptr);
}

TEST(RefList, FailedAllocationLeavesListUnchanged)
{
    CRefusingList list;
    list.AddTailRef(V(1), 1);
    list.m_bRefuse = true;
    EXPECT_EQ(list.AddTailRef(V(2), 0), 0);
    EXPECT_EQ(list.AddHeadRef(V(3), 0), 0);
    EXPECT_EQ(list.AddTail(V(4)), 0);
    EXPECT_EQ(list.AddHead(V(5)), 0);
    EXPECT_EQ(Walk(list), (std::vector<intptr_t>{1}));
    list.m_bRefuse = false;
    EXPECT_EQ(list.AddTailRef(V(2), 0), 1);
    EXPECT_EQ(Walk(list), (std::vector<intptr_t>{1, 2}));
}

TEST(RefList, DestructorFreesLeftNodesNotValues)
{
    // Left nodes would show as a leak under the sanitizers; the value must stay untouched.
    int value = 42;
    {
        C3DRefList list;
        list.AddTailRef(&value, 0);
        list.AddTailRef(&value, 0);
    }
    EXPECT_EQ(value, 42);
}
