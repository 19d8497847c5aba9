// The frame renderer's record of a saved game: written with the objects it names, read back letting go of every one
// (objects the archive defines inside it are released at once), an older save's single empty count, and counts
// beyond the bytes left.
#include "core/CClassFactory.h"
#include "core/CMemoryStream.h"
#include "core/CObjectArchive.h"
#include "core/CRefObject.h"
#include "graphics/services/RendererEffectsRecord.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <vector>

namespace rendererstatetest
{

std::set<CRefObject*> g_live;

class Named : public CRefObject
{
public:
    static constexpr uint32_t ClassId = 0x7A03;
    Named() { g_live.insert(this); }
    ~Named() override { g_live.erase(this); }
    uint32_t GetClassId() const override { return ClassId; }
};

class Factory : public CClassFactory
{
public:
    CSerializable* CreateObject(uint32_t classId) const override
    {
        return classId == Named::ClassId ? new Named : nullptr;
    }
    bool IsRegistered(uint32_t classId) const override { return classId == Named::ClassId; }
    void ReleaseObject(CSerializable* object) const override { static_cast<CRefObject*>(object)->Release(); }
};

// The bytes of an archive written by a function.
template <class F>
std::vector<uint8_t> Write(F write)
{
    uint8_t* data = nullptr;
    int32_t size = 0;
    {
        Factory factory;
        CObjectArchive archive(new CMemoryStream(&data, &size, CStream::ModeWrite));
        archive.SetClassFactory(&factory);
        write(archive);
        EXPECT_TRUE(archive.IsGood());
    }
    std::vector<uint8_t> bytes(data, data + size);
    delete[] data;
    return bytes;
}

} // namespace rendererstatetest

using namespace rendererstatetest;

// Two objects of the game are written before the record (as a save writes them); the record names them and one more
// that only it holds. Read back, the game's objects keep their counts, the record's own object is gone, and the
// archive stands where the next data begin.
TEST(RendererState, ALoadKeepsNoReferenceAndEndsWhereTheRecordEnds)
{
    auto* first = new Named;
    auto* second = new Named;
    auto* onlyHere = new Named;
    CRendererEffectsRecord record;
    record.selection = {first, second};
    record.followed = {second, nullptr};
    record.picked = onlyHere;
    const std::vector<uint8_t> bytes = Write(
        [&](CObjectArchive& archive)
        {
            archive.WriteObjectRef(first);
            archive.WriteObjectRef(second);
            WriteRendererEffects(archive, record);
            archive.WriteInt(0x5EED);
        });
    // The record written again from the same objects gives the same bytes.
    EXPECT_EQ(bytes, Write(
                         [&](CObjectArchive& archive)
                         {
                             archive.WriteObjectRef(first);
                             archive.WriteObjectRef(second);
                             WriteRendererEffects(archive, record);
                             archive.WriteInt(0x5EED);
                         }));
    first->Release();
    second->Release();
    onlyHere->Release();
    ASSERT_TRUE(g_live.empty());

    Factory factory;
    std::vector<uint8_t> copy = bytes;
    uint8_t* data = copy.data();
    int32_t size = static_cast<int32_t>(copy.size());
    {
        CObjectArchive archive(new CMemoryStream(&data, &size, CStream::ModeRead));
        archive.SetClassFactory(&factory);
        CRefObject* a = nullptr;
        CRefObject* b = nullptr;
        archive.ReadTypedObjectRef(a);
        archive.ReadTypedObjectRef(b);
        ASSERT_NE(a, nullptr);
        ASSERT_NE(b, nullptr);
        const int32_t countA = a->GetRefCount();
        const int32_t countB = b->GetRefCount();
        EXPECT_EQ(ReadRendererEffects(archive), 1);
        EXPECT_EQ(g_live.size(), 2u) << "the record's own object is released";
        EXPECT_EQ(a->GetRefCount(), countA);
        EXPECT_EQ(b->GetRefCount(), countB);
        int32_t next = 0;
        archive.ReadInt(next);
        EXPECT_EQ(next, 0x5EED);
        a->Release();
        b->Release();
    }
    for (CRefObject* left : std::set<CRefObject*>(g_live))
        delete left;
    g_live.clear();
}

// Hand-made records: an older save's single 0 at the end of the data, the empty record, and counts the bytes left
// cannot hold (refused, the archive failed).
TEST(RendererState, OlderSavesAndDamagedCountsAsTheBytesSay)
{
    struct Case
    {
        const char* what;
        std::vector<int32_t> words;
        int32_t loads;
    };
    const Case cases[] = {
        {"an older save", {0}, 1},
        {"the empty record", {0, -1, 0, 0, 0}, 1},
        {"an empty list, then the data end", {0, -1}, 0},
        {"a selection beyond the data", {1000, -1, 0}, 0},
        {"a negative count", {-1, -1}, 0},
        {"previews beyond the data", {0, -1, 0x10000000}, 0},
        {"a damaged growth step", {0, -7, 0, 0, 0}, 0},
    };
    Factory factory;
    for (const Case& c : cases)
    {
        std::vector<uint8_t> bytes;
        for (const int32_t w : c.words)
        {
            for (int32_t i = 0; i < 4; ++i)
                bytes.push_back(static_cast<uint8_t>(static_cast<uint32_t>(w) >> (8 * i)));
        }
        uint8_t* data = bytes.data();
        int32_t size = static_cast<int32_t>(bytes.size());
        CObjectArchive archive(new CMemoryStream(&data, &size, CStream::ModeRead));
        archive.SetClassFactory(&factory);
        EXPECT_EQ(ReadRendererEffects(archive), c.loads) << c.what;
        EXPECT_EQ(archive.IsGood(), c.loads == 1) << c.what;
        archive.Close();
    }
    EXPECT_TRUE(g_live.empty());
}
