/*
 * Follows reference-counted objects through their life: counting, unlinking, destruction, saving
 * and loading. Probe writes its unlinking and destruction to a journal string, so a test can
 * compare the exact order of events, while Counted and Shared only keep a tally of living
 * instances. A new object starts with one reference, which belongs to its creator until it is
 * released or adopted by a holder. The later tests check that the smart pointers keep to this
 * count.
 */
#include "core/COwnedPtr.h"
#include "core/CRefCountedPtr.h"
#include "core/CRefPtr.h"
#include "core/CRefSerializable.h"
#include "core/CWavePtr.h"
#include "core/SaveObjectRef.h"
#include "tests/core/MemoryStreamFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

// Records what happens to it in a shared journal.
class Probe : public CRefObject
{
public:
    // The journal is held by reference and written by the destructor, so it must outlive the
    // probe.
    explicit Probe(std::string& journal, uint32_t flags = 0) : m_journal(journal) { m_flags = flags; }
    // The flags appear in decimal as they stand at destruction, so 0x80 reads as 128, and a
    // cleared linked bit shows up here.
    ~Probe() override { m_journal += "dtor(" + std::to_string(m_flags) + ")"; }

    uint32_t GetClassId() const override { return 0x77; }
    uint32_t Unlink() override
    {
        m_journal += "unlink;";
        return CRefObject::Unlink();
    }
    void SetFlags(uint32_t flags) { m_flags = flags; }
    void SetCount(int32_t count) { m_refCount = count; }

private:
    std::string& m_journal;
};

class Counted : public CRefCounted
{
public:
    explicit Counted(int& alive) : m_alive(alive) { ++m_alive; }
    ~Counted() override { --m_alive; }

private:
    int& m_alive;
};

class Shared : public CRefSerializable
{
public:
    explicit Shared(int& alive) : m_alive(alive) { ++m_alive; }
    ~Shared() override { --m_alive; }

private:
    int& m_alive;
};

} // namespace

TEST(RefObject, LastReleaseUnlinksOnceThenDestroysKeepingOtherBits)
{
    std::string journal;
    auto* linked = new Probe(journal, 0x4);
    linked->SetLinked();
    // Being linked is bit 0, so 0x4 becomes 0x5. The journal later shows 4 because unlinking
    // clears that bit alone.
    EXPECT_EQ(linked->GetFlags(), 0x5u);
    linked->AddRef();
    EXPECT_EQ(linked->Release(), 1);
    EXPECT_EQ(journal, "");
    EXPECT_EQ(linked->Release(), 0);
    EXPECT_EQ(journal, "unlink;dtor(4)");

    journal.clear();
    auto* plain = new Probe(journal, 0x6);
    EXPECT_EQ(plain->Release(), 0);
    EXPECT_EQ(journal, "dtor(6)");

    // Unlinked before the last release: not unlinked again.
    journal.clear();
    auto* early = new Probe(journal, 0x81);
    // Unlink returns the flags that remain: 0x81 without bit 0 is 0x80.
    EXPECT_EQ(early->Unlink(), 0x80u);
    early->Release();
    EXPECT_EQ(journal, "unlink;dtor(128)");
}

TEST(RefObject, ReferenceTakenWhileUnlinkingDoesNotDeleteTwice)
{
    std::string journal;
    struct SelfHolding : Probe
    {
        using Probe::Probe;
        uint32_t Unlink() override
        {
            // This holder adds a reference and drops it on return, while the outer Release is
            // still running. The count falls back a second time, and that must not start another
            // destruction.
            CRefPtr<SelfHolding> again(this); // a link being dropped holds the object for a moment
            return Probe::Unlink();
        }
    };
    auto* object = new SelfHolding(journal);
    object->SetLinked();
    EXPECT_EQ(object->Release(), 0);
    EXPECT_EQ(journal, "unlink;dtor(0)");
}

TEST(RefObject, SavesFlagsThenCountAndLoadsThemBack)
{
    std::string journal;
    Probe object(journal);
    object.SetFlags(5);
    // The count is set by hand only to give the record a distinct value; this probe lives on the
    // stack and must not be released.
    object.SetCount(3);
    std::vector<uint8_t> bytes = WrittenBytes([&](CStream& stream) { EXPECT_EQ(object.Save(stream), 1); });
    // Two 32-bit values, low byte first: flags 5, then count 3.
    EXPECT_EQ(bytes, (std::vector<uint8_t>{0x05, 0, 0, 0, 0x03, 0, 0, 0}));

    Probe loaded(journal);
    ReadBytes(bytes, [&](CStream& stream) { EXPECT_EQ(loaded.Load(stream), 1); });
    EXPECT_EQ(loaded.GetFlags(), 5u);
    EXPECT_EQ(loaded.GetRefCount(), 3);

    // A short record leaves the stream in error, and Load says so.
    Probe truncated(journal);
    ReadBytes({0x05, 0, 0, 0, 0x03}, [&](CStream& stream) { EXPECT_EQ(truncated.Load(stream), 0); });

    CLinkObject link;
    link.SetLinked();
    // A link object has no count, so its record is the four flag bytes alone.
    EXPECT_EQ(WrittenBytes([&](CStream& stream) { EXPECT_EQ(link.Save(stream), 1); }),
              (std::vector<uint8_t>{1, 0, 0, 0}));
    CSerializable empty;
    EXPECT_EQ(empty.GetClassId(), 0u);
    // The base class writes nothing and still reports success.
    EXPECT_TRUE(WrittenBytes([&](CStream& stream) { EXPECT_EQ(empty.Save(stream), 1); }).empty());
}

TEST(RefObject, SaveObjectRefWritesPresenceThenTheObject)
{
    std::string journal;
    CRefPtr<Probe> none;
    EXPECT_EQ(WrittenBytes([&](CStream& stream) { EXPECT_EQ(SaveObjectRef(none, stream), 1); }),
              (std::vector<uint8_t>{0x00}));

    // Adopted takes over the creator's reference without adding one, so the saved count below is
    // 1.
    CRefPtr<Probe> held = CRefPtr<Probe>::Adopted(new Probe(journal, 2));
    // Presence byte 1, then flags 2 and count 1 as the object saves them.
    EXPECT_EQ(WrittenBytes([&](CStream& stream) { EXPECT_EQ(SaveObjectRef(held, stream), 1); }),
              (std::vector<uint8_t>{0x01, 0x02, 0, 0, 0, 0x01, 0, 0, 0}));
}

TEST(RefObject, HoldersKeepOneReferenceEach)
{
    std::string journal;
    auto* object = new Probe(journal);
    {
        CRefPtr<Probe> first(object); // adds a reference
        EXPECT_EQ(object->GetRefCount(), 2);
        CRefPtr<Probe> second = first;
        EXPECT_EQ(object->GetRefCount(), 3);
        // A move hands the reference over, so the count stays at 3.
        CRefPtr<Probe> moved = std::move(second);
        EXPECT_EQ(object->GetRefCount(), 3);
        moved.Clear();
        EXPECT_FALSE(moved);
        EXPECT_EQ(object->GetRefCount(), 2);
        CRefPtr<Probe>& alias = first;
        first = alias; // assigning a holder to itself keeps the object alive
        EXPECT_EQ(object->GetRefCount(), 2);
    }
    // Both holders are gone; what remains is the creator's reference, which the adopting holder
    // below takes over and releases.
    EXPECT_EQ(object->GetRefCount(), 1);
    CRefPtr<> adopted = CRefPtr<>::Adopted(object);
    adopted.Release();
    EXPECT_EQ(journal, "dtor(0)");

    int alive = 0;
    {
        CRefCountedPtr<Counted> holder = CRefCountedPtr<Counted>::Adopted(new Counted(alive));
        CRefCountedPtr<Counted> other;
        other.Set(holder.Get());
        EXPECT_EQ(holder->GetRefCount(), 2);
        CRefCountedPtr<Shared> shared = CRefCountedPtr<Shared>::Adopted(new Shared(alive));
        // The tally counts objects, not references: one Counted with two holders and one Shared.
        EXPECT_EQ(alive, 2);
    }
    EXPECT_EQ(alive, 0);

    {
        COwnedPtr<> owned(new Shared(alive));
        EXPECT_EQ(alive, 1);
        owned.Reset();
        EXPECT_FALSE(owned);
        EXPECT_EQ(alive, 0);
        // Left in place so that the holder's destructor has to delete it at the end of the scope.
        owned.Reset(new Shared(alive));
    }
    EXPECT_EQ(alive, 0);

    CWavePtr wave;
    EXPECT_FALSE(wave);
}
