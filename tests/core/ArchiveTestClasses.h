#pragma once

// A small registered class set for the object archive's tests, fuzz target and benchmark.

#include "core/CClassFactory.h"
#include "core/CObjectArchive.h"
#include "core/CSerializable.h"

#include <cstdint>
#include <unordered_set>

namespace archivetest
{

inline constexpr uint32_t NodeClass = 0x100;
inline constexpr uint32_t LeafClass = 0x200;
inline constexpr uint32_t PickyClass = 0x500; // a Node whose load fails for a negative value
inline constexpr uint32_t StrayClass = 0x800; // never registered

// A value and two references.
class Node : public CSerializable
{
public:
    uint32_t GetClassId() const override { return NodeClass; }

    int Load(CStream& stream) override
    {
        auto* archive = dynamic_cast<CObjectArchive*>(&stream);
        if (!archive)
            return 0;
        archive->ReadInt(value);
        archive->ReadObjectRef(first);
        archive->ReadObjectRef(second);
        return 1;
    }

    int Save(CStream& stream) override
    {
        auto* archive = dynamic_cast<CObjectArchive*>(&stream);
        if (!archive)
            return 0;
        archive->WriteInt(value);
        archive->WriteObjectRef(first);
        archive->WriteObjectRef(second);
        return 1;
    }

    int32_t value = 0;
    CSerializable* first = nullptr;
    CSerializable* second = nullptr;
};

class Leaf : public CSerializable
{
public:
    uint32_t GetClassId() const override { return LeafClass; }
    int Load(CStream& stream) override { return stream.ReadInt(value).IsGood() ? 1 : 0; }
    int Save(CStream& stream) override { return stream.WriteInt(value).IsGood() ? 1 : 0; }

    int32_t value = 0;
};

class Picky : public Node
{
public:
    uint32_t GetClassId() const override { return PickyClass; }
    int Load(CStream& stream) override { return Node::Load(stream) && value >= 0 ? 1 : 0; }
};

class Stray : public Leaf
{
public:
    uint32_t GetClassId() const override { return StrayClass; }
};

// Creates the test classes and keeps every object it made until the object is released or the factory dies,
// so graphs read with cycles or left behind by failed loads are freed without walking them.
class TestFactory : public CClassFactory
{
public:
    TestFactory() = default;
    TestFactory(const TestFactory&) = delete;
    TestFactory& operator=(const TestFactory&) = delete;
    ~TestFactory() override
    {
        for (CSerializable* object : m_live)
            delete object;
    }

    CSerializable* CreateObject(uint32_t classId) const override
    {
        CSerializable* object = nullptr;
        if (classId == NodeClass)
            object = new Node;
        else if (classId == LeafClass)
            object = new Leaf;
        else if (classId == PickyClass)
            object = new Picky;
        if (object)
        {
            m_live.insert(object);
            ++m_created;
        }
        return object;
    }

    bool IsRegistered(uint32_t classId) const override
    {
        return classId == NodeClass || classId == LeafClass || classId == PickyClass;
    }

    void ReleaseObject(CSerializable* object) const override
    {
        if (m_live.erase(object))
        {
            ++m_released;
            delete object;
        }
    }

    int32_t Created() const { return m_created; }
    int32_t Released() const { return m_released; }
    bool IsLive(const CSerializable* object) const { return m_live.count(const_cast<CSerializable*>(object)) != 0; }

private:
    mutable std::unordered_set<CSerializable*> m_live;
    mutable int32_t m_created = 0;
    mutable int32_t m_released = 0;
};

} // namespace archivetest
