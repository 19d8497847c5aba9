/*
 * Gives script instance tests the means to send an instance through bytes and back: an object that
 * carries its own instance, a factory that rebuilds objects from their class ids, a module built
 * from text and an archive over a memory block. A test saves into an archive made without bytes,
 * takes the output from its Close, and passes those bytes to a second archive to read them. The
 * archive is given the factory before its stream is attached, so that ids met in a record can be
 * turned into objects.
 */
#pragma once

#include "core/CClassFactory.h"
#include "core/CMemoryStream.h"
#include "core/CObjectArchive.h"
#include "core/CRefObject.h"
#include "players/CPlayer.h"
#include "script/natives/ScriptNatives.h"
#include "script/runtime/CCompiledScript.h"
#include "script/runtime/CScriptHandleTarget.h"
#include "script/runtime/CScriptInstance.h"
#include "script/runtime/ScriptClasses.h"
#include "tests/support/ModuleFromText.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace scripttest
{

// A saved object scripts can hold that carries a script instance of its own, saved and loaded inside its record
// (as scripted units are): its Load runs a nested instance load.
class CHolder : public CRefObject, public CScriptHandleTarget
{
public:
    static constexpr uint32_t ClassId = 0x7F0001;

    ~CHolder() override { CScriptInstance::Destroy(m_instance); }
    uint32_t GetClassId() const override { return ClassId; }
    uint32_t GetScriptClassId() const override { return ClassId; }
    void AddScriptReference() override { AddRef(); }
    void ReleaseScriptReference() override { Release(); }
    int Save(CStream& stream) override
    {
        CRefObject::Save(stream);
        stream.WriteInt(m_value);
        return CScriptInstance::SaveInstance(static_cast<CObjectArchive&>(stream), m_instance);
    }
    int Load(CStream& stream) override
    {
        CRefObject::Load(stream);
        stream.ReadInt(m_value);
        // Passing itself as the object ties the loaded instance to this holder, not to the one
        // that was saved.
        return CScriptInstance::LoadInstance(static_cast<CObjectArchive&>(stream), m_instance, this);
    }

    int32_t m_value = 0;
    CScriptInstance* m_instance = nullptr;
};

// Creates modules, holders and players for the object archive.
class TestFactory : public CClassFactory
{
public:
    CSerializable* CreateObject(uint32_t classId) const override
    {
        switch (classId)
        {
            case CCompiledScript::ClassId:
                return new CCompiledScript();
            case CHolder::ClassId:
                return new CHolder();
            default:
                // The player's id comes from a temporary player at run time, so it can't be a case
                // label; an id that matches nothing gives null.
                return classId == CPlayer().GetClassId() ? new CPlayer() : nullptr;
        }
    }
    bool IsRegistered(uint32_t classId) const override { return CreateAndDelete(classId); }
    void ReleaseObject(CSerializable* object) const override
    {
        // The static_cast below checks nothing, so modules have to be picked out first by the
        // dynamic_cast.
        if (auto* module = dynamic_cast<CCompiledScript*>(object))
            module->Release();
        else
            static_cast<CRefObject*>(object)->Release();
    }

private:
    bool CreateAndDelete(uint32_t classId) const
    {
        CSerializable* object = CreateObject(classId);
        delete object;
        return object != nullptr;
    }
};

// A module assembled from its text, entered in no table; null (and a failed expectation) when it does not build.
inline CCompiledScript* BuildModule(const std::string& text)
{
    RegisterScriptClasses();
    BindScriptNatives();
    CStr problem;
    CCompiledScript* module = testsupport::ModuleFromText(text, &problem);
    if (module == nullptr)
        ADD_FAILURE() << problem.c_str();
    return module;
}

// An archive over bytes in memory; the bytes it wrote once closed.
class MemoryArchive
{
public:
    explicit MemoryArchive(const std::vector<uint8_t>* bytes = nullptr)
    {
        if (bytes != nullptr)
        {
            m_size = static_cast<int32_t>(bytes->size());
            // One spare byte keeps the block from having zero length when the vector is empty;
            // m_size still counts the real bytes.
            m_block = new uint8_t[bytes->size() + 1];
            std::memcpy(m_block, bytes->data(), bytes->size());
        }
        m_archive.SetClassFactory(&m_factory);
        m_archive.Attach(new CMemoryStream(&m_block, &m_size, bytes != nullptr ? CStream::ModeRead : CStream::ModeWrite));
    }
    ~MemoryArchive()
    {
        // The stream was given the addresses of m_block and m_size, so the archive closes before
        // the block is freed. After an explicit Close this is a second one.
        m_archive.Close();
        delete[] m_block;
    }
    MemoryArchive(const MemoryArchive&) = delete;
    MemoryArchive& operator=(const MemoryArchive&) = delete;

    CObjectArchive& operator*() { return m_archive; }
    std::vector<uint8_t> Close()
    {
        m_archive.Close();
        return std::vector<uint8_t>(m_block, m_block + m_size);
    }

private:
    TestFactory m_factory;
    uint8_t* m_block = nullptr;
    int32_t m_size = 0;
    CObjectArchive m_archive;
};

} // namespace scripttest
