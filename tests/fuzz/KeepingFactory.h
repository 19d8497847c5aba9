// A class factory for harnesses that read objects from arbitrary bytes: the stored reference counts are whatever the
// bytes say, so everything made is kept until the factory dies and deleted there, holders first. An object that its
// own counting deletes while the archive reads (a refused script module, say) tells the factory, which forgets it.
#pragma once

#include "core/CClassFactory.h"
#include "core/CMemoryStream.h"
#include "core/CObjectArchive.h"
#include "core/CRefObject.h"
#include "core/CRefSerializable.h"
#include "core/CSerializable.h"
#include "script/runtime/CCompiledScript.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

namespace fuzzsupport
{

class KeepingFactory;

// The class a harness registers, made through the factory so that its deletion is seen.
template <class T>
class Kept final : public T
{
public:
    explicit Kept(const KeepingFactory* keeper) : m_keeper(keeper) {}
    ~Kept() override;
    // Kept objects are larger than the slots of a pooled class: they come from the general allocator.
    static void* operator new(size_t size) { return ::operator new(size); }
    static void operator delete(void* object) { ::operator delete(object); }

private:
    const KeepingFactory* m_keeper;
};

class KeepingFactory : public CClassFactory
{
public:
    ~KeepingFactory() override
    {
        // Holders let go of what they keep outside their counted references before anything is deleted.
        if (m_letGo)
        {
            for (const Made& made : m_made)
                m_letGo(made.object);
        }
        // Lower ranks go first; what a deletion frees by its count leaves the list on its own.
        while (!m_made.empty())
        {
            auto first = std::min_element(m_made.begin(), m_made.end(),
                                          [](const Made& a, const Made& b) { return a.rank < b.rank; });
            CSerializable* object = first->object;
            m_made.erase(first);
            delete object;
        }
    }

    // Registers class T under a class id; objects of lower rank are deleted first.
    template <class T>
    void Make(uint32_t classId, int rank)
    {
        m_makers.push_back({classId, rank,
                            [this]
                            {
                                return static_cast<CSerializable*>(new Kept<T>(this));
                            }});
    }
    // Runs on every object still kept before the deletions start.
    void SetLetGo(std::function<void(CSerializable*)> letGo) { m_letGo = std::move(letGo); }

    CSerializable* CreateObject(uint32_t classId) const override
    {
        for (const Maker& maker : m_makers)
        {
            if (maker.classId == classId)
            {
                CSerializable* object = maker.make();
                m_made.push_back({object, maker.rank});
                return object;
            }
        }
        return nullptr;
    }
    bool IsRegistered(uint32_t classId) const override
    {
        return std::any_of(m_makers.begin(), m_makers.end(),
                           [classId](const Maker& maker) { return maker.classId == classId; });
    }
    // Objects that failed to load stay until the end: they may hold references already.
    void ReleaseObject(CSerializable*) const override {}

    // Every counted object still kept gains this many references, more than the bytes can have named it.
    void HoldOn(int32_t references) const
    {
        for (const Made& made : m_made)
        {
            for (int32_t i = 0; i < references; ++i)
            {
                if (auto* counted = dynamic_cast<CRefObject*>(made.object))
                    counted->AddRef();
                else if (auto* serial = dynamic_cast<CRefSerializable*>(made.object))
                    serial->AddRef();
                else if (auto* module = dynamic_cast<CCompiledScript*>(made.object))
                    module->AddRef();
            }
        }
    }

    void Forget(const CSerializable* object) const
    {
        auto found =
            std::find_if(m_made.begin(), m_made.end(), [object](const Made& made) { return made.object == object; });
        if (found != m_made.end())
            m_made.erase(found);
    }

private:
    struct Maker
    {
        uint32_t classId;
        int rank;
        std::function<CSerializable*()> make;
    };
    struct Made
    {
        CSerializable* object;
        int rank;
    };
    std::vector<Maker> m_makers;
    mutable std::vector<Made> m_made;
    std::function<void(CSerializable*)> m_letGo;
};

template <class T>
Kept<T>::~Kept()
{
    m_keeper->Forget(this);
}

// Reads one object through an object archive over a copy of the bytes, with the factory making its classes; null when
// none was read. whileOpen runs after the read, while the archive is still open.
template <class WhileOpen>
CSerializable* ReadOneObject(const KeepingFactory& factory, const uint8_t* data, size_t size, WhileOpen&& whileOpen)
{
    int32_t length = static_cast<int32_t>(size);
    auto* buffer = new uint8_t[size + 1];
    if (size > 0)
        std::memcpy(buffer, data, size);
    CSerializable* object = nullptr;
    {
        CObjectArchive archive(new CMemoryStream(&buffer, &length, CStream::ModeRead));
        archive.SetClassFactory(&factory);
        archive.ReadObjectRef(object);
        whileOpen();
    }
    delete[] buffer;
    return object;
}

inline CSerializable* ReadOneObject(const KeepingFactory& factory, const uint8_t* data, size_t size)
{
    return ReadOneObject(factory, data, size, [] {});
}

} // namespace fuzzsupport
