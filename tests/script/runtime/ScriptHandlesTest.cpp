/*
 * Tests the table that gives engine objects 32-bit handles for scripts and turns those handles
 * back into objects. A handle combines bit 31, a generation and a slot number; freeing a slot
 * advances its generation, which makes older handles to it stale. Beside the slots the table keeps
 * a ledger of the references scripts hold, and retaining or releasing through a handle changes
 * both the ledger and the object's own count. Most tests declare the table before the objects, so
 * that the objects are destroyed first.
 */
#include "script/runtime/CScriptHandles.h"

#include "GuestRig.h"
#include "script/runtime/ScriptReports.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace script_handles_test
{
// A reference-counted engine object with a chosen class id; the last release deletes it.
class Counted : public CScriptHandleTarget
{
public:
    // The count starts at 1 for the creator. Objects on the stack rely on that reference never
    // being released, because a count of 0 runs delete on them.
    explicit Counted(uint32_t classId, int* deaths = nullptr) : m_classId(classId), m_deaths(deaths) {}
    ~Counted() override
    {
        if (m_deaths != nullptr)
            ++*m_deaths;
    }
    uint32_t GetScriptClassId() const override { return m_classId; }
    void AddScriptReference() override { ++refs; }
    void ReleaseScriptReference() override
    {
        if (--refs == 0)
            delete this;
    }
    int refs = 1;

private:
    uint32_t m_classId;
    int* m_deaths;
};

std::vector<std::string> g_handleReports;
void CaptureHandleReport(const char* text)
{
    g_handleReports.emplace_back(text);
}

TEST(ScriptHandles, HandleIsStableHighAndNeverZero)
{
    CScriptHandles handles;
    Counted a(0x1);
    Counted b(0x1);
    EXPECT_EQ(handles.HandleOf(nullptr), 0u);
    const uint32_t ha = handles.HandleOf(&a);
    EXPECT_EQ(ha, CScriptHandles::HandleBit); // slot 0, generation 0: still not 0
    EXPECT_EQ(handles.HandleOf(&a), ha);
    EXPECT_EQ(a.GetScriptHandle(), ha);
    const uint32_t hb = handles.HandleOf(&b);
    EXPECT_NE(hb, ha);
    EXPECT_NE(hb & CScriptHandles::HandleBit, 0u);
    EXPECT_EQ(handles.LiveCount(), 2u);

    // An object known to one table is not given a second handle by another.
    CScriptHandles other;
    // The object already carries a handle from the first table, so the second refuses with 0 and
    // leaves that handle in place.
    EXPECT_EQ(other.HandleOf(&a), 0u);
}

TEST(ScriptHandles, ResolutionIsTyped)
{
    CScriptHandles handles;
    Counted unit(0x20111);
    const uint32_t h = handles.HandleOf(&unit);
    struct Case
    {
        const char* name;
        uint32_t handle;
        uint32_t mask;
        bool found;
    };
    // A mask matches when all its bits are set in the class id. For 0x20111, mask 0x111 matches,
    // 0x202 shares no bit, and 0x20113 asks for bit 0x2, which is absent. Mask 0 accepts any class
    // but still needs a live handle.
    const std::vector<Case> cases = {
        {"exact class", h, 0x20111, true},
        {"base class bits", h, 0x111, true},
        {"no mask", h, 0, true},
        {"another class", h, 0x202, false},
        {"one bit too many", h, 0x20113, false},
        {"null", 0, 0, false},
        {"a guest address", h & ~CScriptHandles::HandleBit, 0, false},
        {"slot never given", CScriptHandles::HandleBit | 7, 0, false},
        {"wrong generation", h + (1u << CScriptHandles::SlotBits), 0, false},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(handles.Resolve(c.handle, c.mask) != nullptr, c.found) << c.name;
    }
    EXPECT_EQ(handles.ResolveAs<Counted>(h, 0x111), &unit);
}

TEST(ScriptHandles, DestroyedObjectResolvesToNullAndItsSlotComesBackOldestFirst)
{
    CScriptHandles handles;
    auto first = std::make_unique<Counted>(0x1);
    auto second = std::make_unique<Counted>(0x1);
    const uint32_t h1 = handles.HandleOf(first.get());
    const uint32_t h2 = handles.HandleOf(second.get());
    // Destroying the object is enough to free its slot; no call to the table is needed. Slot 0 is
    // freed before slot 1, which decides what the next object receives.
    first.reset();
    second.reset();
    EXPECT_EQ(handles.Resolve(h1, 0), nullptr);
    EXPECT_EQ(handles.Resolve(h2, 0), nullptr);
    EXPECT_EQ(handles.LiveCount(), 0u);

    Counted third(0x1);
    const uint32_t h3 = handles.HandleOf(&third);
    EXPECT_EQ(h3 & CScriptHandles::SlotMask, h1 & CScriptHandles::SlotMask); // freed first, reused first
    EXPECT_EQ(h3, h1 + (1u << CScriptHandles::SlotBits));                   // next generation
    EXPECT_EQ(handles.Resolve(h1, 0), nullptr);
    EXPECT_EQ(handles.Resolve(h3, 0), &third);
}

TEST(ScriptHandles, GenerationWrapsWithinItsBits)
{
    // A single slot forces each object into slot 0. The object dies at the end of each pass,
    // because a second live one would find the table full and get 0.
    CScriptHandles handles(1);
    uint32_t last = 0;
    // The generation has 11 bits: pass 0 uses generation 0, pass 2047 uses 2047, and pass 2048
    // wraps to 0. A carry out of the field would instead disturb bit 31.
    for (uint32_t i = 0; i <= CScriptHandles::GenerationMask + 1; ++i)
    {
        Counted object(0x1);
        last = handles.HandleOf(&object);
        EXPECT_NE(last, 0u);
    }
    EXPECT_EQ(last, CScriptHandles::HandleBit); // 2049 uses of slot 0: generation back at 0, bit 31 intact
}

// Every word whose low bits name a slot, with bit 31 and the generation bits in every state, across live and freed
// slots and slots whose generation moved on: exactly the live objects' handles resolve, and the ledger agrees.
TEST(ScriptHandles, OnlyALiveObjectsOwnHandleResolves)
{
    CScriptHandles handles;
    auto a = std::make_unique<Counted>(0x1);
    auto b = std::make_unique<Counted>(0x1);
    auto c = std::make_unique<Counted>(0x1);
    handles.HandleOf(a.get());
    handles.HandleOf(b.get());
    handles.HandleOf(c.get());
    // Slot 1 is freed before slot 0, so the next two objects take them in that order.
    b.reset(); // slot 1 free at generation 1
    a.reset();
    auto d = std::make_unique<Counted>(0x1);
    handles.HandleOf(d.get()); // slot 1 again, generation 1
    auto e = std::make_unique<Counted>(0x1);
    handles.HandleOf(e.get()); // slot 0 again, generation 1
    e.reset();                 // slot 0 free at generation 2
    // c keeps slot 2 at generation 0, which is 0x80000002, and d holds slot 1 at generation 1,
    // which is 0x80100001.
    const std::vector<uint32_t> live = {c->GetScriptHandle(), d->GetScriptHandle()};
    ASSERT_EQ(live, (std::vector<uint32_t>{CScriptHandles::HandleBit | 2, CScriptHandles::HandleBit | (1u << 20) | 1}));
    int found = 0;
    // Indices 0 to 2 have been in use, while 3 and 4 were never given out. With 4096 values for
    // the upper 12 bits this tries 20480 words.
    for (uint32_t index = 0; index < 5; ++index)
    {
        for (uint32_t high = 0; high < (1u << 12); ++high)
        {
            const uint32_t handle = (high << CScriptHandles::SlotBits) | index;
            const bool isLive = handle == live[0] || handle == live[1];
            const bool resolves = handles.Resolve(handle, 0) != nullptr;
            // The order matters: retaining raises the ledger to 1, the count is read, and
            // releasing brings it back to 0. A live object goes from 1 reference to 2 and back, so
            // it survives and the next word starts from the same state.
            const bool retained = handles.Retain(handle);
            const int32_t counted = handles.LedgerCount(handle);
            const bool released = handles.Release(handle);
            // One combined check reports a bad word once, with its value, instead of running four
            // expectations per word.
            if (resolves != isLive || retained != isLive || counted != (isLive ? 1 : 0) || released != isLive)
                ADD_FAILURE() << "handle 0x" << std::hex << handle;
            found += resolves ? 1 : 0;
        }
    }
    EXPECT_EQ(found, 2);
    EXPECT_EQ(c->refs, 1);
    EXPECT_EQ(d->refs, 1);
}

TEST(ScriptHandles, FullTableAnswersNullAndReports)
{
    g_handleReports.clear();
    SetScriptReportSink(CaptureHandleReport);
    CScriptHandles handles(2);
    Counted a(0x1), b(0x1), c(0x1);
    EXPECT_NE(handles.HandleOf(&a), 0u);
    EXPECT_NE(handles.HandleOf(&b), 0u);
    EXPECT_EQ(handles.HandleOf(&c), 0u);
    // The refused object stays without a handle, so nothing in it points to a slot it does not
    // own.
    EXPECT_EQ(c.GetScriptHandle(), 0u);
    EXPECT_EQ(g_handleReports.size(), 1u);
    // The sink is global and has to be removed for later tests. The checks above are expectations,
    // which continue after a failure, so this line is still reached.
    SetScriptReportSink(nullptr);
}

TEST(ScriptHandles, ObjectsOutliveTheirTable)
{
    Counted object(0x1);
    {
        // The inner block ends the table before the object, the reverse of the other tests. The
        // table must clear the handles of objects still alive when it goes.
        CScriptHandles handles;
        handles.HandleOf(&object);
    }
    EXPECT_EQ(object.GetScriptHandle(), 0u); // its destructor must not reach the dead table
}

TEST(ScriptHandles, LedgerCountsScriptReferences)
{
    CScriptHandles handles;
    int deaths = 0;
    // On the heap, because the last release deletes it. Object count and ledger run 1/0 at first,
    // 2/1 after Retain, 2/2 after CountLoaded, 1/1 after the first release, and the second release
    // ends both. From then on the pointer is dangling, so the checks use just the handle and the
    // death counter.
    auto* object = new Counted(0x1, &deaths);
    const uint32_t h = handles.HandleOf(object);

    EXPECT_TRUE(handles.Retain(h));
    EXPECT_EQ(object->refs, 2);
    EXPECT_TRUE(handles.CountLoaded(h)); // a reference read back from a save: counted, not added
    EXPECT_EQ(object->refs, 2);
    EXPECT_EQ(handles.LedgerCount(h), 2);

    EXPECT_TRUE(handles.Release(h));
    EXPECT_EQ(object->refs, 1);
    EXPECT_EQ(handles.LedgerCount(h), 1);
    EXPECT_TRUE(handles.Release(h)); // the last reference: the object dies, its handle goes stale
    EXPECT_EQ(deaths, 1);
    EXPECT_EQ(handles.LedgerCount(h), 0);
    EXPECT_FALSE(handles.Release(h));
    EXPECT_FALSE(handles.Retain(h));
    EXPECT_FALSE(handles.CountLoaded(h));
    EXPECT_EQ(handles.LiveCount(), 0u);
}

TEST(ScriptHandles, ReleaseWithoutACountedReferenceDoesNothing)
{
    CScriptHandles handles;
    Counted object(0x1);
    const uint32_t h = handles.HandleOf(&object);
    // The ledger holds no reference for this handle, so the release is refused before it reaches
    // the object. Passing it on would drop the count from 1 to 0 and delete an object on the
    // stack.
    EXPECT_FALSE(handles.Release(h));
    EXPECT_EQ(object.refs, 1);
}

TEST(ScriptHandles, HandleUsedAsAPointerFaultsTheScript)
{
    CScriptHandles handles;
    Counted object(0x1);
    GuestRig rig;
    rig.SetRegs({{CX86Cpu::Register::Eax, handles.HandleOf(&object)}});
    const X86RunResult result = rig.Call({0x8B, 0x00, 0xC3}); // mov eax, [eax]; ret
    EXPECT_EQ(result.stop, X86Stop::Fault);
    // The faulting address is the handle itself, so a script that dereferences a handle stops at
    // the load instead of reading memory.
    EXPECT_EQ(result.address, object.GetScriptHandle());
}

} // namespace script_handles_test
