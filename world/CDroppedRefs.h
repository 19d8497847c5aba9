#pragma once

#include "core/ArrayTypes.h"
#include "core/CRefObject.h"

#include <cstdint>
#include <optional>

// References taken out of grid buckets, released together, in the order they were taken, when it goes. The first
// few live inside it, so taking one object out of a bucket allocates nothing.
class CDroppedRefs
{
public:
    CDroppedRefs() = default;
    CDroppedRefs(const CDroppedRefs&) = delete;
    CDroppedRefs& operator=(const CDroppedRefs&) = delete;
    ~CDroppedRefs()
    {
        for (int32_t i = 0; i < m_count; ++i)
            m_first[i]->Release();
    }

    // Takes over the caller's reference (null is ignored).
    void Add(CRefObject* object)
    {
        if (object == nullptr)
            return;
        if (m_count < Inline)
        {
            m_first[m_count++] = object;
            return;
        }
        if (!m_more)
            m_more.emplace();
        m_more->Add(object);
    }

private:
    static constexpr int32_t Inline = 8;
    CRefObject* m_first[Inline] = {};
    int32_t m_count = 0;
    // Released after the first ones: it is destroyed after the body of the destructor ran.
    std::optional<CRefArray> m_more;
};
