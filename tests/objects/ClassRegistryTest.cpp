/*
 * Exercises a registry that maps class ids to creation functions, from registering and finding
 * through creating and releasing to writing and reading ids on a memory stream. The fixture fills
 * one registry with three small classes before each test: one reference counted, one without a
 * count and one that lives in an object pool. The destructors of the first two raise a shared
 * counter, reset in SetUp, which tells a test when a release really destroyed its object.
 */
#include "core/CMemoryStream.h"
#include "core/CRefObject.h"
#include "objects/CClassRegistry.h"
#include "objects/CObjectPool.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{

int32_t g_destroyed = 0;

class Counted : public CRefObject
{
public:
    ~Counted() override { ++g_destroyed; }
    uint32_t GetClassId() const override { return 0x11; }
};

class Plain : public CSerializable
{
public:
    ~Plain() override { ++g_destroyed; }
    uint32_t GetClassId() const override { return 0x21; }
};

class PooledThing : public CRefObject
{
public:
    static constexpr uint32_t PoolOptions = CObjectPoolBase::ZeroFill;
    // A new expression for this class lands here and so gets a pool slot. As the function is
    // noexcept, a null result skips the constructor and the new expression yields null.
    static void* operator new(size_t size) noexcept { return CObjectPool<PooledThing>::Alloc(size); }
    static void operator delete(void* slot) { CObjectPool<PooledThing>::Free(slot); }
    uint32_t GetClassId() const override { return 0x10411; }
    int32_t payload[6];
};

class Unregistered : public CSerializable
{
public:
    uint32_t GetClassId() const override { return 0x411; }
};

class ClassRegistryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_destroyed = 0;
        const CClassInfo table[] = {CClassInfo::For<Counted>(0x11), CClassInfo::For<Plain>(0x21),
                                    CClassInfo::For<PooledThing>(0x10411)};
        ASSERT_TRUE(registry.RegisterTable(table, 3));
    }

    CClassRegistry registry;
};

TEST_F(ClassRegistryTest, RefusesIdZeroAndRepeatedIds)
{
    EXPECT_FALSE(registry.Register(CClassInfo::For<Plain>(0)));
    EXPECT_FALSE(registry.Register(CClassInfo::For<Plain>(0x11)));
    // An unused, nonzero id is not enough: with both pointers null the entry is refused too.
    EXPECT_FALSE(registry.Register(CClassInfo{0x99, nullptr, nullptr}));
    EXPECT_EQ(registry.GetCount(), 3);
    // 0x121 shares its low byte with 0x21 but is a new id, and the same class may stand under more
    // than one id.
    EXPECT_TRUE(registry.Register(CClassInfo::For<Plain>(0x121)));
}

// Registries with the same ids for other classes, in other orders, asked in turns and one after another at the same
// place on one thread: each answers the classes it registered, and ids it lacks find nothing.
TEST_F(ClassRegistryTest, EachRegistryFindsItsOwnClassesWhenAskedInTurns)
{
    CClassRegistry swapped;
    const CClassInfo table[] = {CClassInfo::For<Plain>(0x11), CClassInfo::For<Counted>(0x21)};
    ASSERT_TRUE(swapped.RegisterTable(table, 2));
    const uint32_t asked[] = {0x11, 0x11, 0x21, 0x10411, 0x21, 0x11, 0x10411, 0x10411, 0x11};
    for (uint32_t id : asked)
    {
        const CClassInfo* own = registry.Find(id);
        const CClassInfo* other = swapped.Find(id);
        ASSERT_NE(own, nullptr) << std::hex << id;
        EXPECT_EQ(own->classId, id);
        EXPECT_EQ(own->instanceSize, id == 0x11 ? sizeof(Counted) : id == 0x21 ? sizeof(Plain) : sizeof(PooledThing));
        if (id == 0x10411)
        {
            EXPECT_EQ(other, nullptr);
            continue;
        }
        ASSERT_NE(other, nullptr) << std::hex << id;
        EXPECT_EQ(other->classId, id);
        // The swapped registry pairs 0x11 with Plain and 0x21 with Counted, so equal ids must lead
        // to different creation functions.
        EXPECT_NE(other->create, own->create) << std::hex << id;
    }
    // An answer remembered from round 0 would show here: in round 1 the id 0x11 must be unknown
    // again and 0x31 found.
    for (int32_t round = 0; round < 2; ++round)
    {
        CClassRegistry fresh;
        const CClassInfo one[] = {round == 0 ? CClassInfo::For<Counted>(0x11) : CClassInfo::For<Plain>(0x31)};
        ASSERT_TRUE(fresh.RegisterTable(one, 1));
        EXPECT_EQ(fresh.Find(0x11) != nullptr, round == 0);
        EXPECT_EQ(fresh.Find(0x31) != nullptr, round == 1);
    }
}

TEST_F(ClassRegistryTest, CreatesRegisteredClassesOnly)
{
    // 0x411 ends in the same byte as the registered 0x11, so a lookup by part of the id would fail
    // here.
    for (uint32_t id : {0x0u, 0x2u, 0x1u, 0x411u})
        EXPECT_EQ(registry.CreateObjectById(id), nullptr) << std::hex << id;

    CSerializable* counted = registry.CreateObjectById(0x11);
    ASSERT_NE(dynamic_cast<Counted*>(counted), nullptr);
    registry.ReleaseObject(counted);
    EXPECT_EQ(g_destroyed, 1);

    CSerializable* plain = registry.CreateObjectById(0x21);
    ASSERT_NE(dynamic_cast<Plain*>(plain), nullptr);
    registry.ReleaseObject(plain);
    EXPECT_EQ(g_destroyed, 2);
}

TEST_F(ClassRegistryTest, ReleaseFollowsTheReferenceCount)
{
    // A created object starts with one reference. AddRef makes it two, so the first release leaves
    // it alive and the second destroys it.
    auto* counted = static_cast<Counted*>(registry.CreateObjectById(0x11));
    counted->AddRef();
    registry.ReleaseObject(counted);
    EXPECT_EQ(g_destroyed, 0);
    registry.ReleaseObject(counted);
    EXPECT_EQ(g_destroyed, 1);
}

TEST_F(ClassRegistryTest, PooledClassesAreCreatedFromTheirPool)
{
    CSerializable* first = registry.CreateObjectById(0x10411);
    CSerializable* second = registry.CreateObjectById(0x10411);
    int32_t block = -1;
    int32_t index = -1;
    ASSERT_TRUE(CObjectPool<PooledThing>::Pool().Locate(first, block, index));
    EXPECT_EQ(index, 0);
    ASSERT_TRUE(CObjectPool<PooledThing>::Pool().Locate(second, block, index));
    EXPECT_EQ(index, 1);
    // The slot freed last is handed out first: after releasing second and then first, the next
    // creation returns the address of first.
    registry.ReleaseObject(second);
    registry.ReleaseObject(first);
    EXPECT_EQ(registry.CreateObjectById(0x10411), first);
    registry.ReleaseObject(first);
}

TEST_F(ClassRegistryTest, WritesRegisteredClassIdsOnly)
{
    uint8_t* buffer = nullptr;
    int32_t size = 0;
    {
        CMemoryStream stream(&buffer, &size, CStream::ModeWrite);
        Unregistered unregistered;
        CSerializable notCreatable; // answers class id 0
        Plain plain;
        EXPECT_EQ(registry.WriteClassId(stream, unregistered), 0);
        EXPECT_EQ(registry.WriteClassId(stream, notCreatable), 0);
        EXPECT_EQ(registry.WriteClassId(stream, plain), 1);
        stream.Close();
    }
    // The two refused writes leave no bytes behind, so the stream holds just the id 0x21, low byte
    // first. The buffer outlives the stream and is freed by the test.
    EXPECT_EQ(std::vector<uint8_t>(buffer, buffer + size), (std::vector<uint8_t>{0x21, 0, 0, 0}));
    delete[] buffer;
}

TEST_F(ClassRegistryTest, ReadAndCreateNeedsAllFourIdBytes)
{
    const uint8_t bytes[] = {0x21, 0x00, 0x00, 0x00};
    for (int32_t length : {3, 4})
    {
        uint8_t* buffer = new uint8_t[4];
        std::memcpy(buffer, bytes, 4);
        // The buffer holds four bytes in both rounds. With length 3 the last id byte exists in
        // memory but lies past the end of the stream.
        int32_t size = length;
        CSerializable* made = nullptr;
        {
            CMemoryStream stream(&buffer, &size, CStream::ModeRead);
            made = registry.ReadAndCreateObject(stream);
        }
        delete[] buffer;
        EXPECT_EQ(made != nullptr, length == 4);
        // In the round with three bytes this passes null, which ReleaseObject has to accept.
        registry.ReleaseObject(made);
    }
}

} // namespace
