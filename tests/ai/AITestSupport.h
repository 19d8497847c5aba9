#pragma once

// Computer players on a small class set and database: a side, platoons, buildings and a plain unit that save their
// reference part only, written and read back through an object archive.
#include "ai/CAIPlatoon.h"
#include "ai/CAIPlayer.h"
#include "app/state/GameFlowValues.h"
#include "core/CMemoryStream.h"
#include "core/CObjectArchive.h"
#include "objects/CClassRegistry.h"
#include "objects/CGeneric.h"
#include "objects/CParamDatabase.h"
#include "objects/ClassIds.h"
#include "players/CPlayer.h"
#include "tools/partext/ParText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace aitest
{

constexpr uint32_t kUnitClass = 0x111;

// The types the records name: a building category (its first record is the category), a unit, a harvester, an
// equipment category.
inline constexpr const char* kTypes = R"(
category type 5
record "Keep" size 1 @0 0x10111
record "Tower" size 1 @0 0x10111
category type 6
record "Archer" size 1 @0 0x1300111
record "Harvester" size 1 @0 0x2300111
category type 7
record "Sword" size 1 @0 0x121
record "Axe" size 1 @0 0x121
)";

// A side whose record carries nothing of its own: the computer player's record only links to it.
class Side : public CPlayer
{
public:
    int Load(CStream& stream) override { return stream.IsGood() ? 1 : 0; }
    int Save(CStream& stream) override { return stream.IsGood() ? 1 : 0; }
};

// Game objects that save their reference part (flags, count) only.
template <uint32_t ClassId, class Base = CGeneric>
class Plain : public Base
{
public:
    uint32_t GetClassId() const override { return ClassId; }
    int Load(CStream& stream) override { return CRefObject::Load(stream); }
    int Save(CStream& stream) override { return CRefObject::Save(stream); }
};
using Building = Plain<ClassIds::Building>;
using Unit = Plain<kUnitClass>;

// A platoon that reports when it is given a side (null: detached).
class Platoon : public Plain<ClassIds::AIPlatoon, CAIPlatoon>
{
public:
    int32_t SetPlayer(CPlayer* player) override
    {
        if (onSetPlayer)
            onSetPlayer(player);
        return CAIPlatoon::SetPlayer(player);
    }
    std::function<void(CPlayer*)> onSetPlayer;
};

// The class set of a saved computer player.
inline void RegisterClasses(CClassRegistry& registry)
{
    registry.Register(CClassInfo::For<CAIPlayer>(ClassIds::AIPlayer));
    registry.Register(CClassInfo::For<Side>(ClassIds::Player));
    registry.Register(CClassInfo::For<Platoon>(ClassIds::AIPlatoon));
    registry.Register(CClassInfo::For<Building>(ClassIds::Building));
    registry.Register(CClassInfo::For<Unit>(kUnitClass));
}

inline std::vector<uint8_t> SaveThrough(const CClassFactory& factory, CSerializable* object)
{
    uint8_t* block = nullptr;
    int32_t size = 0;
    {
        CObjectArchive archive(new CMemoryStream(&block, &size, CStream::ModeWrite));
        archive.SetClassFactory(&factory);
        archive.WriteObjectRef(object);
        EXPECT_TRUE(archive.IsGood());
        archive.Close();
    }
    std::vector<uint8_t> bytes(block, block + size);
    delete[] block;
    return bytes;
}

// Reads an archive over the bytes with the factory; work runs while it is open.
template <class Work>
void ReadThrough(const CClassFactory& factory, const std::vector<uint8_t>& bytes, Work&& work)
{
    int32_t size = static_cast<int32_t>(bytes.size());
    auto* block = new uint8_t[bytes.size() + 1];
    std::copy(bytes.begin(), bytes.end(), block);
    {
        CObjectArchive archive(new CMemoryStream(&block, &size, CStream::ModeRead));
        archive.SetClassFactory(&factory);
        work(archive);
    }
    delete[] block;
}

// The object read back as a T (null when it is none) and the archive's state afterwards.
template <class T>
T* LoadThrough(const CClassFactory& factory, const std::vector<uint8_t>& bytes, int32_t& state)
{
    CSerializable* object = nullptr;
    ReadThrough(factory, bytes,
                [&](CObjectArchive& archive)
                {
                    archive.ReadObjectRef(object);
                    state = archive.GetState();
                });
    return dynamic_cast<T*>(object);
}

inline void PutInt(std::vector<uint8_t>& bytes, size_t at, int32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + static_cast<size_t>(i)] = static_cast<uint8_t>(static_cast<uint32_t>(value) >> (8 * i));
}

inline int32_t GetInt(const std::vector<uint8_t>& bytes, size_t at)
{
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i)
        value |= static_cast<uint32_t>(bytes[at + static_cast<size_t>(i)]) << (8 * i);
    return static_cast<int32_t>(value);
}

class AIFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetGameFlowValues();
        CParamDatabase::Instance().Empty();
        std::string error;
        ASSERT_TRUE(LoadParTextIntoDatabase(kTypes, &error)) << error;
        RegisterClasses(m_registry);
    }
    void TearDown() override
    {
        CParamDatabase::Instance().Empty();
        ResetGameFlowValues();
    }

    static int32_t Type(const char* name) { return FindRecordByName(name); }

    CClassRegistry m_registry;
};

} // namespace aitest
