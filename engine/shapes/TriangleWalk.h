// The triangles of one sub-object run, as the normal methods take them: lists three indices at a
// time, strips by their primitive count (the first two swapped on odd primitives), fans around the
// run's first index. Lines and points have none. Vertex numbers include the base vertex.
#pragma once
#include <cstdint>

#include "engine/gles/C3DIndexBuffer.h"
#include "engine/gles/C3DObject.h"

template <class F> void ForEachTriangle(C3DObject *pObject, const SSubObjectRecord &r, F f)
{
    const uint64_t qwEnd = (uint64_t)r.dwStartIndex + r.dwNumIndices;
    const uint32_t b = r.dwBaseVertex;
    switch (r.dwPrimitiveType)
    {
    case PRIMITIVE_TRIANGLE_LIST:
        for (uint64_t i = r.dwStartIndex; i + 2 < qwEnd; i += 3)
            f(pObject->GetIndex((uint32_t)i) + b, pObject->GetIndex((uint32_t)i + 1) + b,
              pObject->GetIndex((uint32_t)i + 2) + b);
        break;
    case PRIMITIVE_TRIANGLE_STRIP:
        for (uint32_t p = 0; p < r.dwNumPrimitives; ++p)
        {
            const uint64_t i = (uint64_t)r.dwStartIndex + p;
            const uint32_t a = pObject->GetIndex((uint32_t)i) + b, c = pObject->GetIndex((uint32_t)i + 1) + b;
            const uint32_t d = pObject->GetIndex((uint32_t)i + 2) + b;
            if (p & 1)
                f(c, a, d);
            else
                f(a, c, d);
        }
        break;
    case PRIMITIVE_TRIANGLE_FAN:
    {
        const uint32_t c = pObject->GetIndex(r.dwStartIndex) + b;
        for (uint64_t j = 1; j + 1 < r.dwNumIndices; ++j)
            f(c, pObject->GetIndex((uint32_t)(r.dwStartIndex + j)) + b,
              pObject->GetIndex((uint32_t)(r.dwStartIndex + j + 1)) + b);
        break;
    }
    default:
        break;
    }
}
