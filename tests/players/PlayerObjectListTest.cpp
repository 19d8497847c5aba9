// Object lists of a side: counted references, their archive form and the removal that deletes an empty list.
#include "players/PlayerObjectList.h"

#include "core/CClassFactory.h"
#include "core/CMemoryStream.h"
#include "core/CObjectArchive.h"
#include "core/CRefObject.h"

#include <gtest/gtest.h>

namespace playerstest
{
namespace
{

// Counts destroyed Things across the whole program run, so each test sets it to zero before
// relying on it.
int32_t g_destroyed = 0;

class Thing : public CRefObject
{
public:
    static constexpr uint32_t ClassId = 0x7011;
    ~Thing() override { ++g_destroyed; }
    uint32_t GetClassId() const override { return ClassId; }
};

class ThingFactory : public CClassFactory
{
public:
    // An unknown class id yields null, in agreement with IsRegistered.
    CSerializable* CreateObject(uint32_t classId) const override
    {
        return classId == Thing::ClassId ? new Thing : nullptr;
    }
    bool IsRegistered(uint32_t classId) const override { return classId == Thing::ClassId; }
    // Gives up one reference and does not delete, since lists may still hold the object. The cast
    // holds because this factory creates nothing but Things.
    void ReleaseObject(CSerializable* object) const override { static_cast<Thing*>(object)->Release(); }
};

using ThingList = TPlayerObjectList<Thing>;

// The list takes over the reference each new Thing starts with, so removing an entry destroys its
// object. Index 5 is out of range for two entries and changes nothing.
TEST(PlayerObjectList, RemovingTheLastElementDeletesTheList)
{
    g_destroyed = 0;
    auto* list = new ThingList;
    list->Add(new Thing);
    list->Add(new Thing);
    RemoveListElement(list, 5);
    RemoveListElement(list, 0);
    EXPECT_EQ(g_destroyed, 1);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->GetSize(), 1);
    RemoveListElement(list, 0);
    // The helper also sets the caller's pointer to null, so the deleted list cannot be reached
    // through it.
    EXPECT_EQ(list, nullptr);
    EXPECT_EQ(g_destroyed, 2);
    // A null list is accepted and left as it is.
    RemoveListElement(list, 0);
}

TEST(PlayerObjectList, EntriesAreArchiveReferencesSharedObjectsOnce)
{
    g_destroyed = 0;
    ThingFactory factory;
    auto* shared = new Thing;
    ThingList list;
    list.Add(shared);
    // Each entry owns a reference of its own, so the second Add needs another one; otherwise
    // destroying the list would release the object once too often.
    shared->AddRef();
    list.Add(shared);
    list.Add(new Thing);
    uint8_t* buffer = nullptr;
    int32_t size = 0;
    {
        CObjectArchive archive(new CMemoryStream(&buffer, &size, CStream::ModeWrite));
        archive.SetClassFactory(&factory);
        list.Save(archive);
        EXPECT_TRUE(archive.IsGood());
        archive.Close();
    }
    ThingList loaded;
    {
        CObjectArchive archive(new CMemoryStream(&buffer, &size, CStream::ModeRead));
        archive.SetClassFactory(&factory);
        loaded.Load(archive);
        EXPECT_TRUE(archive.IsGood());
    }
    // The test owns the buffer the writing stream allocated. It is freed only after the reading
    // archive is gone; the loaded objects do not depend on it.
    delete[] buffer;
    ASSERT_EQ(loaded.GetSize(), 3);
    // The same pointer twice: the shared object was restored once, not as two copies.
    EXPECT_EQ(loaded[0], loaded[1]);
    EXPECT_NE(loaded[0], loaded[2]);
    // An object comes back with the count it was saved with: the two list entries hold it.
    EXPECT_EQ(loaded[0]->GetRefCount(), 2);

    // A stream that is no archive writes null references.
    uint8_t* plain = nullptr;
    int32_t plainSize = 0;
    {
        CMemoryStream stream(&plain, &plainSize, CStream::ModeWrite);
        list.Save(stream);
        stream.Close();
    }
    EXPECT_EQ(std::vector<uint8_t>(plain, plain + plainSize),
              (std::vector<uint8_t>{3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    delete[] plain;
}

} // namespace
} // namespace playerstest
