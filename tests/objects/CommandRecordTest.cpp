// The command record: defaults, its stream form with object types as record names, the shared target.
#include "objects/CCommand.h"

#include "app/state/GameFlowValues.h"
#include "core/CMemoryStream.h"
#include "core/CObjectArchive.h"
#include "objects/CClassRegistry.h"
#include "objects/CGeneric.h"
#include "objects/ClassIds.h"
#include "objects/CParamDatabase.h"
#include "tests/support/TraceLogCapture.h"
#include "tools/partext/ParText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{

// Stored with the lowest byte first, this id becomes 11 00 00 7F, the pattern by which a test
// below finds the target in the saved bytes.
constexpr uint32_t kTargetClass = 0x7F000011;

// A target that saves only its reference part.
class Target : public CGeneric
{
public:
    uint32_t GetClassId() const override { return kTargetClass; }
    // Load and Save go straight to CRefObject and skip what CGeneric would store. The target's
    // record thus stays short, and its count sits at a known distance from its start.
    int Load(CStream& stream) override { return CRefObject::Load(stream); }
    int Save(CStream& stream) override { return CRefObject::Save(stream); }
};

// Commands go through a real archive to plain bytes and back, so a test can compare the bytes,
// alter them or load them again. Both directions share one registry, from which the archive
// creates objects by class id.
class CommandRecord : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_registry.Register(CClassInfo::For<CCommand>(ClassIds::Command));
        m_registry.Register(CClassInfo::For<Target>(kTargetClass));
    }
    void TearDown() override
    {
        // One test turns on snapshot reading and another fills the type database. Both are global
        // and would change how later tests load.
        g_bReadingSnapshot = 0;
        CParamDatabase::Instance().Empty();
    }

    // All commands go into one archive, since a target they share is written once only within the
    // same archive.
    std::vector<uint8_t> Save(std::initializer_list<CCommand*> commands)
    {
        uint8_t* block = nullptr;
        int32_t size = 0;
        {
            CObjectArchive archive(new CMemoryStream(&block, &size, CStream::ModeWrite));
            archive.SetClassFactory(&m_registry);
            for (CCommand* command : commands)
                archive.WriteObjectRef(command);
            EXPECT_TRUE(archive.IsGood());
            archive.Close();
        }
        // The bytes are copied after the archive has closed and left its scope, when block and
        // size are final.
        std::vector<uint8_t> bytes(block, block + size);
        delete[] block;
        return bytes;
    }
    // The count must match the number of commands saved. The caller owns one reference to each
    // command returned.
    std::vector<CCommand*> Load(const std::vector<uint8_t>& bytes, int32_t count)
    {
        int32_t size = static_cast<int32_t>(bytes.size());
        // The stream works on a block it is given by address, so it gets a private copy and the
        // caller's bytes can be loaded again.
        auto* block = new uint8_t[bytes.size()];
        std::copy(bytes.begin(), bytes.end(), block);
        std::vector<CCommand*> commands;
        {
            CObjectArchive archive(new CMemoryStream(&block, &size, CStream::ModeRead));
            archive.SetClassFactory(&m_registry);
            for (int32_t i = 0; i < count; ++i)
            {
                CCommand* command = nullptr;
                archive.ReadTypedObjectRef(command);
                commands.push_back(command);
            }
            EXPECT_TRUE(archive.IsGood());
        }
        delete[] block;
        return commands;
    }

    CClassRegistry m_registry;
};

TEST_F(CommandRecord, ADefaultRecordIsNoCommandAndSavesNoTypesAsEmptyNames)
{
    auto* command = new CCommand();
    EXPECT_EQ(command->m_nCom, 2);
    EXPECT_EQ(command->m_wSequence, 0);
    EXPECT_EQ(command->m_pos1, CByte3());
    EXPECT_EQ(command->m_pos2, CByte3());
    EXPECT_EQ(command->m_dwParam, 0u);
    EXPECT_EQ(command->m_dwObjID, -1);
    EXPECT_EQ(command->m_dwObjID2, -1);
    EXPECT_EQ(command->GetTarget(), nullptr);

    // The bytes of these values differ, so a swapped field or byte order would show: 0x1234 has to
    // come out as 34 12.
    command->m_nCom = 0x1234;
    command->m_wSequence = 7;
    command->m_pos1 = CByte3(1, 2, 3);
    command->m_pos2 = CByte3(4, 5, 6);
    command->m_dwParam = 0xA0B0C0D0;
    const std::vector<uint8_t> bytes = Save({command});
    // Identity 1, class id, flag word, count, number, sequence, positions, parameter, two empty names, no target.
    const std::vector<uint8_t> expected = {1,    0,    0,    0,    0x02, 0x80, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0,
                                           0x34, 0x12, 7,    0,    1,    2,    3, 4, 5, 6, 0xD0, 0xC0, 0xB0, 0xA0,
                                           0,    0,    0,    0,    0,    0,    0, 0, 0, 0, 0, 0};
    // 42 bytes: 16 for identity, class id, flag word and count, 14 for the command's plain fields,
    // and 12 zeros for the two empty names and the null target.
    EXPECT_EQ(bytes, expected);
    CCommand* loaded = Load(bytes, 1)[0];
    ASSERT_NE(loaded, nullptr);
    // An empty name reads back as -1, not as record 0, which would be a real type.
    EXPECT_EQ(loaded->m_dwObjID, -1);
    EXPECT_EQ(loaded->m_dwObjID2, -1);
    EXPECT_EQ(loaded->m_pos2, CByte3(4, 5, 6));
    EXPECT_EQ(Save({loaded}), bytes);
    loaded->Release();
    command->Release();
}

TEST_F(CommandRecord, TypesTravelByNameAndASharedTargetIsWrittenOnce)
{
    std::string error;
    ASSERT_TRUE(LoadParTextIntoDatabase("category type 5\nrecord \"Tower\" size 1 @0 0x10111\n", &error)) << error;
    auto* target = new Target();
    auto* first = new CCommand(12);
    auto* second = new CCommand(13);
    first->m_dwObjID2 = FindRecordByName("Tower");
    first->SetTarget(target);
    second->SetTarget(target);
    // The creator's reference goes, so the count of 2 stands for the two commands alone.
    target->Release();
    EXPECT_EQ(target->GetRefCount(), 2);

    const std::vector<CCommand*> loaded = Load(Save({first, second}), 2);
    ASSERT_NE(loaded[0], nullptr);
    ASSERT_NE(loaded[1], nullptr);
    // The file holds the name "Tower"; loading looks it up again in the database, which therefore
    // has to be filled before the load.
    EXPECT_EQ(loaded[0]->m_dwObjID2, FindRecordByName("Tower"));
    ASSERT_NE(loaded[0]->GetTarget(), nullptr);
    // Both commands must reach one object. Two equal copies would fail here.
    EXPECT_EQ(loaded[0]->GetTarget(), loaded[1]->GetTarget());
    EXPECT_EQ(loaded[0]->GetTarget()->GetRefCount(), 2);
    for (CCommand* command : loaded)
        command->Release();

    // A copy holds the target once more; destroying either releases one.
    auto* copy = new CCommand(*first);
    EXPECT_EQ(copy->m_nCom, 12);
    // The copy starts with a count of its own; only the target is shared, and its count rises from
    // 2 to 3.
    EXPECT_EQ(copy->GetRefCount(), 1);
    EXPECT_EQ(target->GetRefCount(), 3);
    copy->Release();
    EXPECT_EQ(target->GetRefCount(), 2);
    first->Release();
    EXPECT_EQ(target->GetRefCount(), 1);
    // This drops the last reference and frees the target, so it must not be touched afterwards.
    second->Release();
}

// A damaged save may store a count below the commands that hold the target: the count is raised to them, never
// lowered, so releasing every holder frees the target exactly when nothing holds it.
TEST_F(CommandRecord, AStoredCountBelowItsCountedHoldersIsRaised)
{
    auto* target = new Target();
    auto* first = new CCommand(12);
    auto* second = new CCommand(13);
    first->SetTarget(target);
    second->SetTarget(target);
    target->Release();
    const std::vector<uint8_t> saved = Save({first, second});
    first->Release();
    second->Release();
    // The target's definition: identity 2, its class id, the flag word, then the count.
    const std::vector<uint8_t> head = {2, 0, 0, 0, 0x11, 0, 0, 0x7F};
    // The first command has identity 1 and its target is met next, hence identity 2 in the
    // pattern.
    const auto at = std::search(saved.begin(), saved.end(), head.begin(), head.end());
    ASSERT_NE(at, saved.end());
    // Identity, class id and flag word take four bytes each, so the count starts 12 bytes in.
    const size_t countOffset = static_cast<size_t>(at - saved.begin()) + 12;

    struct Case
    {
        int32_t stored;
        int32_t loaded;
        bool traced;
    };
    // Two commands hold the target, so 0, 1 and -5 are raised to 2 and traced. A stored 2 already
    // fits, and a larger count is kept without a trace line.
    for (const Case& c : {Case{0, 2, true}, Case{1, 2, true}, Case{-5, 2, true}, Case{2, 2, false},
                          Case{0x7FFFFFFF, 0x7FFFFFFF, false}})
    {
        std::vector<uint8_t> bytes = saved;
        // Writes the count with its lowest byte first, as the archive stores it: -5 becomes FB FF
        // FF FF.
        for (int i = 0; i < 4; ++i)
            bytes[countOffset + i] = static_cast<uint8_t>(static_cast<uint32_t>(c.stored) >> (8 * i));
        // The capture has to exist before Load, which is what writes the trace line.
        testsupport::TraceLogCapture trace;
        const std::vector<CCommand*> loaded = Load(bytes, 2);
        ASSERT_NE(loaded[0], nullptr);
        ASSERT_NE(loaded[1], nullptr);
        CGeneric* read = loaded[0]->GetTarget();
        ASSERT_EQ(read, loaded[1]->GetTarget());
        EXPECT_EQ(read->GetRefCount(), c.loaded) << c.stored;
        const std::vector<std::string> lines = trace.Lines();
        const bool traced = std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
            return line.find("the count is raised") != std::string::npos;
        });
        EXPECT_EQ(traced, c.traced) << c.stored;
        // With the count at 2, the second release frees the target, so its count is checked only
        // between the two.
        if (c.loaded == 2)
        {
            loaded[0]->Release();
            EXPECT_EQ(read->GetRefCount(), 1);
            loaded[1]->Release();
        }
        else
        {
            // A count too high leaks rather than dangles; the test gives the target back itself.
            loaded[0]->Release();
            loaded[1]->Release();
            EXPECT_EQ(read->GetRefCount(), c.loaded - 2);
            // Both holders are gone, but the count is still far above zero and no further release
            // will come, so the object is deleted directly.
            delete read;
        }
    }
}

TEST_F(CommandRecord, ASnapshotReadsTheRecordWithOneReference)
{
    auto* command = new CCommand(7);
    // Two extra references bring the saved count to 3, so the 1 expected after loading can't
    // simply be the stored number.
    command->AddRef();
    command->AddRef();
    const std::vector<uint8_t> bytes = Save({command});
    // Set only after saving, so the bytes are those of an ordinary save and just the reading
    // differs.
    g_bReadingSnapshot = 1;
    CCommand* loaded = Load(bytes, 1)[0];
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetRefCount(), 1);
    loaded->Release();
    // One release for the creation and two for the AddRef calls.
    for (int i = 0; i < 3; ++i)
        command->Release();
}

} // namespace
