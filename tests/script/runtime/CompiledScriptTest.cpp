/*
 * Checks how compiled script modules are loaded, shared, saved, hashed and reloaded, and how their
 * entries and command options are read. Module text is assembled into a body, wrapped in an entry
 * header and written to a temporary folder; the module class then finds it through the file system
 * instance that the fixture installs, and its entries run in the program's shared script sandbox.
 * The sandbox and the table of loaded modules outlive a single test, so each test must give back
 * the references it takes. Guest region addresses are compared before and after refused loads to
 * show that nothing stayed mapped.
 */
#include "core/CClassFactory.h"
#include "core/CEntryHeader.h"
#include "core/CHashStream.h"
#include "core/CMemoryStream.h"
#include "core/CObjectArchive.h"
#include "core/CSWDFile.h"
#include "core/CSWDFileSystem.h"
#include "core/GuidText.h"
#include "core/ReferenceResetFlag.h"
#include "script/runtime/CCompiledScript.h"
#include "script/runtime/CKasAssembler.h"
#include "script/runtime/CScriptSandbox.h"
#include "script/runtime/ScriptClasses.h"
#include "tests/script/runtime/BodyStreams.h"
#include "tests/support/TempDir.h"
#include "tests/support/TraceLogCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace
{

using ModuleBytes = std::vector<uint8_t>;

// Creates modules for the object archive, as the program's class registry does.
class ModuleFactory : public CClassFactory
{
public:
    CSerializable* CreateObject(uint32_t classId) const override
    {
        // An unknown class id gives null, so the archive can create no other type through this
        // factory. That is also what makes the downcasts in ReleaseObject and Unarchive valid.
        return classId == CCompiledScript::ClassId ? new CCompiledScript() : nullptr;
    }
    bool IsRegistered(uint32_t classId) const override { return classId == CCompiledScript::ClassId; }
    void ReleaseObject(CSerializable* object) const override { static_cast<CCompiledScript*>(object)->Release(); }
};

// A state that returns `ticks`, command 2 with an option list and a command 3 without, and event 1; state 0 is
// the first code byte. Command 4 calls NoOp (native 12), which leaves EAX as it is: 9 comes back only when the
// call was bound to the right native.
std::string ModuleSource(int32_t ticks, int32_t states = 1)
{
    // Commands 2 to 4 have code, so the table has five rows, 0 to 4, with 0 and 1 empty. The last
    // record of an option list belongs to the command itself: o2 has three records, giving two
    // selectable options (10 and 20) and the command's own "Move" with value 30. In o3 the single
    // record is the command's own, which leaves nothing to select.
    std::string text = "datasize 16\ndata\n"
                       "o2: options var=8 param=5 flags=3\n"
                       "    option 10, \"first\", \"hint1\"\n"
                       "    option 20, \"second\", \"hint2\"\n"
                       "    option 30, \"Move\", \"MoveHint\"\n"
                       "o3: options var=0\n"
                       "    option 40, \"Stop\", \"StopHint\"\n"
                       "code\n"
                       "s0: mov eax, " +
                       std::to_string(ticks) +
                       "\n    ret 4\n"
                       "c2: ret 4\n"
                       "c4: mov eax, 9\n    call native 12\n    ret 4\n"
                       "e1: ret 4\n"
                       "command 2 c2 options=o2\ncommand 3 c2 options=o3\ncommand 4 c4\nevent 1 e1\n";
    // Each state points at the same code, so a different `states` changes the size of the state
    // table and leaves the code alone. The reload test uses this to make an incompatible file.
    for (int32_t state = 0; state < states; ++state)
        text += "state " + std::to_string(state) + " s0\n";
    return text;
}

CCompiledScriptBody AssembleModule(const std::string& text)
{
    CCompiledScriptBody body;
    CStr problem;
    // A failed assembly is reported with the assembler's message but does not stop the test,
    // because the function must still return a body.
    EXPECT_TRUE(CKasAssembler().Assemble(text, "test", body, &problem)) << problem.c_str();
    return body;
}

// The file form: an entry header with the identity, then the body.
ModuleBytes FileBytes(const ModuleBytes& body, const CGuid& id)
{
    // The memory stream allocates the block and sets the size through these pointers. The bytes
    // are copied once the stream is closed and gone, and the block is then freed here with
    // delete[].
    uint8_t* block = nullptr;
    int32_t size = 0;
    {
        CMemoryStream stream(&block, &size, CStream::ModeWrite);
        WriteEntryHeader(stream, id.ToBytes().data(), nullptr, 0, 0);
        stream.write(body.data(), static_cast<int32_t>(body.size()));
        stream.Close();
    }
    ModuleBytes bytes(block, block + size);
    delete[] block;
    return bytes;
}

// Identifiers differ in their first field alone: ModuleId(1) has data1 0x5C000001, ModuleId(40)
// has 0x5C000028.
CGuid ModuleId(uint8_t n)
{
    CGuid id;
    id.data1 = 0x5C000000u + n;
    return id;
}

class CompiledScriptTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Loading depends on both the script classes and the file system instance, so they are in
        // place before a test body runs. A load without the classes is refused, as
        // RefusedFilesLoadNothing shows.
        RegisterScriptClasses();
        m_files.SetOutputFolder(m_dir.Path().string().c_str());
        CSWDFileSystem::SetInstance(&m_files);
        // Sixteen bytes match the `datasize 16` of ModuleSource, so the option word at offset 8
        // lies inside the area.
        m_data = Memory().Allocate(16);
    }
    void TearDown() override
    {
        Memory().Free(m_data);
        // Catches a test that kept a reference: the table of loaded modules is shared by the whole
        // process, and a leftover module would be found by the next test, which reuses names and
        // identifiers.
        EXPECT_EQ(CCompiledScript::GetLoadedCount(), 0);
        CSWDFileSystem::SetInstance(nullptr);
    }

    static CGuestMemory& Memory() { return CScriptSandbox::Program().Memory(); }

    // Places a module file in the output folder as a compiler outside the game does, and registers it.
    void Place(const char* name, const ModuleBytes& body, const CGuid& id)
    {
        // The file must be complete on disk before it is registered. PlaceOnly closes its stream
        // on return, so AddFile finds the whole file.
        PlaceOnly(name, body, id);
        m_files.AddFile(m_files.GetOutputFolder().c_str(), name);
    }
    // The same without telling the file system.
    void PlaceOnly(const char* name, const ModuleBytes& body, const CGuid& id)
    {
        // Truncating lets a test replace a module under the same name, even with a shorter file,
        // without old bytes remaining at the end.
        std::ofstream out(m_dir / name, std::ios::binary | std::ios::trunc);
        const ModuleBytes bytes = FileBytes(body, id);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

    // Runs an entry of a module through the program's bridge with the test's data area.
    uint32_t Run(uint32_t entry) { return CScriptSandbox::Program().Bridge().Call(entry, m_data); }
    // Offset 8 is the `var=8` of option list o2, the word in which command 2 keeps its selected
    // option.
    void Select(uint32_t option) { Memory().Store32(m_data + 8, option); }
    // The address the next region would get: unchanged when nothing was mapped or left mapped.
    static uint32_t NextRegion()
    {
        // Works because a freed region's address is handed out again. If a refused load left a
        // region mapped, the probe would land elsewhere and the comparison with an earlier probe
        // would fail.
        const uint32_t address = Memory().AllocateRegion(1, CGuestMemory::ReadWrite);
        Memory().FreeRegion(address);
        return address;
    }

    // Writes the module as an object reference, the form a save uses, and returns the raw bytes so
    // that tests can compare or alter them.
    ModuleBytes Archive(CCompiledScript* module)
    {
        uint8_t* block = nullptr;
        int32_t size = 0;
        {
            CObjectArchive archive(new CMemoryStream(&block, &size, CStream::ModeWrite));
            archive.SetClassFactory(&m_factory);
            archive.WriteObjectRef(module);
            // The archive is closed inside the scope, so the block and size are final before they
            // are copied below.
            EXPECT_EQ(archive.Close(), 1);
        }
        ModuleBytes bytes(block, block + size);
        delete[] block;
        return bytes;
    }
    // Reads a module back from archive bytes. The caller owns the references the module comes
    // with, which is the saved count and not necessarily one. The result is null when reading
    // fails, and `state` then tells that the archive failed.
    CCompiledScript* Unarchive(const ModuleBytes& bytes, int32_t* state = nullptr)
    {
        int32_t size = static_cast<int32_t>(bytes.size());
        // The stream reads from a private copy, so the caller's bytes can be read again. The extra
        // byte keeps the allocation non-empty for empty input, while `size` still gives the real
        // length.
        uint8_t* block = new uint8_t[bytes.size() + 1];
        std::memcpy(block, bytes.data(), bytes.size());
        CSerializable* object = nullptr;
        {
            CObjectArchive archive(new CMemoryStream(&block, &size, CStream::ModeRead));
            archive.SetClassFactory(&m_factory);
            archive.ReadObjectRef(object);
            // The state has to be fetched while the archive exists; the block is freed only after
            // the archive and its stream are gone.
            if (state != nullptr)
                *state = archive.GetState();
        }
        delete[] block;
        return static_cast<CCompiledScript*>(object);
    }

    // Members are destroyed in reverse order, so the folder outlives the file system object that
    // points into it.
    testsupport::TempDir m_dir;
    CSWDFileSystem m_files;
    ModuleFactory m_factory;
    uint32_t m_data = 0;
};

} // namespace

TEST_F(CompiledScriptTest, OnePathGivesOneSharedModuleUntilItsLastRelease)
{
    Place("m.kco", WriteBodyBytes(AssembleModule(ModuleSource(3))), ModuleId(1));
    // The name differs in case from the file placed above, and the lookups below must still reach
    // the same module.
    CCompiledScript* first = CCompiledScript::GetByFileName("M.KCO");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(CCompiledScript::GetByFileName("m.kco"), first);
    EXPECT_EQ(CCompiledScript::GetByFileId(ModuleId(1)), first);
    // Three Get calls, by name twice and by identifier once, each added a reference. FindLoaded
    // adds none: the first Release after it returns 2.
    EXPECT_EQ(first->GetRefCount(), 3);
    EXPECT_EQ(CCompiledScript::FindLoaded(ModuleId(1)), first);
    EXPECT_EQ(Run(first->GetStateEntry(0)), 3u);
    EXPECT_EQ(first->Release(), 2);
    EXPECT_EQ(first->Release(), 1);
    EXPECT_EQ(first->Release(), 0);
    EXPECT_EQ(CCompiledScript::GetLoadedCount(), 0);

    // The next load reads the file again.
    Place("m.kco", WriteBodyBytes(AssembleModule(ModuleSource(4))), ModuleId(1));
    // The identifier is the same as before but the code now returns 4, so a result of 3 would mean
    // that the released module had been kept.
    CCompiledScript* second = CCompiledScript::GetByFileName("m.kco");
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->GetRefCount(), 1);
    EXPECT_EQ(Run(second->GetStateEntry(0)), 4u);
    second->Release();
}

TEST_F(CompiledScriptTest, EntriesAreGuestAddressesAndMissingOnesStayNull)
{
    Place("m.kco", WriteBodyBytes(AssembleModule(ModuleSource(3))), ModuleId(1));
    CCompiledScript* module = CCompiledScript::GetByFileName("m.kco");
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(module->GetStateEntry(0), module->GetCodeBase()); // offset 0: the first code byte
    // One state is declared, so index 0 is the sole valid one; -1 and 1 test both sides of the
    // table.
    for (int32_t missing : {-1, 1})
        EXPECT_EQ(module->GetStateEntry(missing), 0u);
    EXPECT_EQ(module->GetCommandEntry(0), 0u); // not implemented
    EXPECT_EQ(module->GetCommandEntry(5), 0u); // past the table
    EXPECT_EQ(module->GetEventEntry(0), 0u);
    EXPECT_NE(module->GetEventEntry(1), 0u);
    EXPECT_EQ(Run(module->GetCommandEntry(4)), 9u); // bound to NoOp
    EXPECT_EQ(module->GetDataSize(), 16);
    // The body stores offsets and the module answers addresses. Offset 0 is a real entry here,
    // whereas an address of 0 means that there is none, so the two must not be tested alike.
    EXPECT_EQ(module->GetPristineBody().GetStates()[0], 0u);
    module->Release();

    // Without states: state 0 has no entry.
    Place("none.kco", WriteBodyBytes(AssembleModule("code\nnop\nc: ret 4\ncommand 2 c\n")), ModuleId(2));
    CCompiledScript* stateless = CCompiledScript::GetByFileName("none.kco");
    ASSERT_NE(stateless, nullptr);
    EXPECT_EQ(stateless->GetStateEntry(0), 0u);
    stateless->Release();
}

TEST_F(CompiledScriptTest, RefusedFilesLoadNothing)
{
    const ModuleBytes good = WriteBodyBytes(AssembleModule(ModuleSource(3)));
    const uint32_t next = NextRegion();
    // Takes the bytes by value, so each call damages a fresh copy and `good` stays loadable for
    // the end of the test.
    auto word = [](ModuleBytes bytes, size_t at, uint32_t value)
    {
        std::memcpy(&bytes[at], &value, 4);
        return bytes;
    };
    CCompiledScriptBody relocated = AssembleModule(ModuleSource(3));
    relocated.GetDataRelocations().SetSize(1);
    // A relocation patches four bytes, so one that starts three bytes before the end reaches one
    // byte too far. With 100 bytes of code it would start at 97 and cover 97 to 100, while the
    // last byte is 99.
    relocated.GetDataRelocations()[0] = static_cast<uint32_t>(relocated.GetCode().GetSize() - 3);
    CCompiledScriptBody native = AssembleModule(ModuleSource(3));
    native.GetNativeCalls()[0].native = 2484;
    struct Case
    {
        const char* name;
        ModuleBytes body;
        int32_t isScriptFile;
    };
    // The last column shows how little IsScriptFile looks at: a changed word at body offset 0 or 4
    // gives 0, while bad relocations, bad native indexes and a missing tail still give 1. A
    // positive answer therefore does not promise that the file loads.
    const Case cases[] = {
        {"magic.kco", word(good, 0, 0x004F434C), 0},
        {"version.kco", word(good, 4, 0x00030000), 0},
        {"relocation.kco", WriteBodyBytes(relocated), 1},
        {"native.kco", WriteBodyBytes(native), 1},
        {"short.kco", ModuleBytes(good.begin(), good.end() - 2), 1},
    };
    // Each case gets its own identifier, so the lookup by identifier cannot reach the file of
    // another case.
    uint8_t n = 10;
    for (const Case& c : cases)
    {
        Place(c.name, c.body, ModuleId(n));
        EXPECT_EQ(CCompiledScript::GetByFileName(c.name), nullptr) << c.name;
        EXPECT_EQ(CCompiledScript::GetByFileId(ModuleId(n)), nullptr) << c.name;
        EXPECT_EQ(CCompiledScript::IsScriptFile(c.name), c.isScriptFile) << c.name;
        ++n;
    }
    EXPECT_EQ(CCompiledScript::IsScriptFile("absent.kco"), 0);
    EXPECT_EQ(CCompiledScript::GetByFileName("absent.kco"), nullptr);
    EXPECT_EQ(CCompiledScript::GetByFileId(CGuid()), nullptr);
    EXPECT_EQ(CCompiledScript::GetLoadedCount(), 0);
    // Some cases fail late, after the leading words were accepted. Whatever was mapped by then
    // must have been freed again.
    EXPECT_EQ(NextRegion(), next);

    // A load before the script classes exist is refused.
    ReleaseScriptClasses();
    Place("good.kco", good, ModuleId(30));
    EXPECT_EQ(CCompiledScript::GetByFileName("good.kco"), nullptr);
    RegisterScriptClasses();
    // The same file now loads, so the earlier refusal came from the missing classes and was not
    // remembered against the file.
    CCompiledScript* module = CCompiledScript::GetByFileName("good.kco");
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(CCompiledScript::IsScriptFile("good.kco"), 1);
    module->Release();
}

TEST_F(CompiledScriptTest, SavedModulesCarryTheirBodyAndTakeTheirEntryOver)
{
    const ModuleBytes body = WriteBodyBytes(AssembleModule(ModuleSource(3)));
    Place("m.kco", body, ModuleId(1));
    CCompiledScript* older = CCompiledScript::GetByFileName("m.kco");
    ASSERT_NE(older, nullptr);
    older->AddRef();
    // The count is 2 at this point, one from the load and one from AddRef, and it is saved along
    // with the body.
    const ModuleBytes saved = Archive(older);

    CCompiledScript* newer = Unarchive(saved);
    ASSERT_NE(newer, nullptr);
    EXPECT_NE(newer, older);
    // The count comes from the archive, so the restored module needs two releases although it was
    // read through one call.
    EXPECT_EQ(newer->GetRefCount(), 2);
    EXPECT_EQ(newer->GetFileId(), ModuleId(1));
    // The saved body equals the one in the file byte for byte, so loading and binding the module
    // must not write into the pristine copy.
    EXPECT_EQ(WriteBodyBytes(newer->GetPristineBody()), body);
    EXPECT_NE(newer->GetCodeBase(), older->GetCodeBase());
    EXPECT_EQ(Run(newer->GetCommandEntry(4)), 9u); // bound again
    // The newer module is found under the identifier; the older lives on for its holders.
    EXPECT_EQ(CCompiledScript::FindLoaded(ModuleId(1)), newer);
    EXPECT_EQ(Run(older->GetStateEntry(0)), 3u);
    older->Release();
    older->Release();
    // The older module is destroyed by now. Its destruction must not remove the table entry, which
    // belongs to the newer module with the same identifier.
    EXPECT_EQ(CCompiledScript::FindLoaded(ModuleId(1)), newer);
    newer->Release();
    EXPECT_EQ(newer->Release(), 0);

    // While the reference-reset flag is set the count read is 1.
    SetReferenceResetFlag(true);
    CCompiledScript* reset = Unarchive(saved);
    // The flag is global, so it is cleared right after the read and before any assertion can leave
    // the test.
    SetReferenceResetFlag(false);
    ASSERT_NE(reset, nullptr);
    EXPECT_EQ(reset->GetRefCount(), 1);
    reset->Release();
}

TEST_F(CompiledScriptTest, TheStateHashLeavesTheModulesCountOut)
{
    Place("m.kco", WriteBodyBytes(AssembleModule(ModuleSource(3))), ModuleId(1));
    CCompiledScript* module = CCompiledScript::GetByFileName("m.kco");
    ASSERT_NE(module, nullptr);
    const auto hashed = [&]
    {
        // The scope lasts for the whole archive call, since the returned bytes are built before it
        // ends.
        const CStateHashScope scope;
        return Archive(module);
    };
    const ModuleBytes saved = Archive(module);
    const ModuleBytes hashedOnce = hashed();
    // A holder outside the game's state, such as a unit the drawing keeps a while after it left the map.
    module->AddRef();
    // The added reference must change a plain save, which proves that the equality on the next
    // line comes from the hash scope and not from a count that is never written.
    EXPECT_NE(Archive(module), saved) << "a save keeps the count";
    EXPECT_EQ(hashed(), hashedOnce);
    module->Release();
    module->Release();
}

TEST_F(CompiledScriptTest, HostileSavedModulesFailTheArchive)
{
    CCompiledScript* module = nullptr;
    {
        Place("m.kco", WriteBodyBytes(AssembleModule(ModuleSource(3))), ModuleId(1));
        module = CCompiledScript::GetByFileName("m.kco");
        ASSERT_NE(module, nullptr);
    }
    const ModuleBytes saved = Archive(module);
    // The original is released before the damaged copies are read, so the final loaded count of 0
    // speaks for those copies alone.
    module->Release();
    const uint32_t next = NextRegion();
    // The body starts after identity, class id, flag word, count and identifier.
    const size_t bodyAt = 4 + 4 + 4 + 4 + 16;
    const CCompiledScriptBody assembled = AssembleModule(ModuleSource(3));
    // Steps over 16 bytes at the head of the body, the data block, the relocation count and its
    // entries, then two more words to the native index of the first call. With no relocations and
    // a data block of D bytes that is 32 + 16 + D + 4 + 4 + 4 = 60 + D.
    const size_t nativeIndexAt = bodyAt + 16 + static_cast<size_t>(assembled.GetDataBlock().GetSize()) + 4 +
                                 4 * static_cast<size_t>(assembled.GetDataRelocations().GetSize()) + 4 + 4;
    ModuleBytes badNative = saved;
    const uint32_t index = 2484;
    std::memcpy(&badNative[nativeIndexAt], &index, 4);
    ModuleBytes badRelocation = saved;
    const uint32_t count = 1;
    // An offset equal to the code size points just past the last code byte, so a four-byte patch
    // there lies wholly outside.
    const uint32_t offset = static_cast<uint32_t>(assembled.GetCode().GetSize());
    const size_t relocationsAt = bodyAt + 16 + static_cast<size_t>(assembled.GetDataBlock().GetSize());
    // The edit below sets the count to 1 and inserts one word after it. That gives a well-formed
    // list only if the list was empty; otherwise the archive could fail for the wrong reason.
    ASSERT_EQ(assembled.GetDataRelocations().GetSize(), 0);
    std::memcpy(&badRelocation[relocationsAt], &count, 4);
    badRelocation.insert(badRelocation.begin() + static_cast<std::ptrdiff_t>(relocationsAt) + 4,
                         reinterpret_cast<const uint8_t*>(&offset), reinterpret_cast<const uint8_t*>(&offset) + 4);
    // The third case loses its last five bytes, so the read runs out of data instead of meeting a
    // bad value.
    for (const ModuleBytes& bytes : {badNative, badRelocation, ModuleBytes(saved.begin(), saved.end() - 5)})
    {
        int32_t state = CStream::StateOk;
        EXPECT_EQ(Unarchive(bytes, &state), nullptr);
        EXPECT_NE(state, CStream::StateOk);
    }
    EXPECT_EQ(CCompiledScript::GetLoadedCount(), 0);
    EXPECT_EQ(NextRegion(), next);
}

TEST_F(CompiledScriptTest, ReloadSwapsANewerFileIntoTheSameModule)
{
    Place("m.kco", WriteBodyBytes(AssembleModule(ModuleSource(3))), ModuleId(1));
    CCompiledScript* module = CCompiledScript::GetByFileName("m.kco");
    ASSERT_NE(module, nullptr);
    module->AddRef();
    EXPECT_EQ(module->Reload(), CCompiledScript::Unchanged);
    EXPECT_EQ(CCompiledScript::ReloadAll(), 0);

    // Another state count: incompatible; an unreadable file: unreadable. The module stays as it was.
    PlaceOnly("m.kco", WriteBodyBytes(AssembleModule(ModuleSource(5, 2))), ModuleId(2));
    // The file has two states against the module's one. PlaceOnly leaves the file system untold,
    // so Reload itself has to notice the changed file.
    EXPECT_EQ(module->Reload(), CCompiledScript::Incompatible);
    ModuleBytes broken = WriteBodyBytes(AssembleModule(ModuleSource(5)));
    broken[0] = 'X';
    PlaceOnly("m.kco", broken, ModuleId(3));
    EXPECT_EQ(module->Reload(), CCompiledScript::Unreadable);
    EXPECT_EQ(module->GetFileId(), ModuleId(1));
    // The result is still 3, so neither refused reload touched the running code.
    EXPECT_EQ(Run(module->GetStateEntry(0)), 3u);

    // The same sizes: reloaded in place, under the new identifier, with the same count.
    const uint32_t oldState = module->GetStateEntry(0);
    PlaceOnly("m.kco", WriteBodyBytes(AssembleModule(ModuleSource(5))), ModuleId(4));
    // ReloadAll answers the number of modules it swapped: 0 earlier with the file unchanged, 1
    // now.
    EXPECT_EQ(CCompiledScript::ReloadAll(), 1);
    EXPECT_EQ(module->GetFileId(), ModuleId(4));
    EXPECT_EQ(module->GetRefCount(), 2);
    EXPECT_EQ(CCompiledScript::FindLoaded(ModuleId(4)), module);
    // The table entry moves with the identifier. An entry left under the old one would still lead
    // to this module.
    EXPECT_EQ(CCompiledScript::FindLoaded(ModuleId(1)), nullptr);
    EXPECT_EQ(Run(module->GetStateEntry(0)), 5u);
    // No call ran in the old code: its regions are gone.
    EXPECT_EQ(module->GetRetiredImageCount(), 0);
    // Entry addresses do not survive a reload and must be fetched again. A failed call returns 0,
    // which a script could also return, so LastCallFailed is checked as well.
    EXPECT_EQ(Run(oldState), 0u);
    EXPECT_TRUE(CScriptSandbox::Program().Bridge().LastCallFailed());
    EXPECT_EQ(module->Reload(), CCompiledScript::Unchanged);
    module->Release();
    module->Release();
}

TEST_F(CompiledScriptTest, ReloadingKeepsTheReplacedCodeOnlyWhileACallRunsInIt)
{
    Place("m.kco", WriteBodyBytes(AssembleModule(ModuleSource(1))), ModuleId(1));
    CCompiledScript* module = CCompiledScript::GetByFileName("m.kco");
    ASSERT_NE(module, nullptr);

    // A reload asked for while the module's code runs (script code calling the console, say): the code it returns
    // into stays until the outermost call has returned.
    const uint32_t oldState = module->GetStateEntry(0);
    // Two nested calls are simulated. The replaced image is kept after the first LeaveCode, with
    // one call still inside, and is freed by the second.
    module->EnterCode();
    module->EnterCode();
    PlaceOnly("m.kco", WriteBodyBytes(AssembleModule(ModuleSource(2))), ModuleId(2));
    ASSERT_EQ(module->Reload(), CCompiledScript::Reloaded);
    EXPECT_EQ(module->GetRetiredImageCount(), 1);
    EXPECT_EQ(Run(oldState), 1u);
    // Old and new code are both callable while the old image is retired: the old entry gives 1,
    // the new one 2.
    EXPECT_EQ(Run(module->GetStateEntry(0)), 2u);
    module->LeaveCode();
    EXPECT_EQ(module->GetRetiredImageCount(), 1);
    module->LeaveCode();
    EXPECT_EQ(module->GetRetiredImageCount(), 0);
    EXPECT_EQ(Run(oldState), 0u);
    EXPECT_TRUE(CScriptSandbox::Program().Bridge().LastCallFailed());

    // A thousand reloads take no more guest space than two: the trial's regions, then the freed ones again.
    uint32_t settled = 0;
    for (int32_t i = 3; i < 1003; ++i)
    {
        // The identifiers alternate, 1 for i = 3 and 0 for i = 4, so each file differs in
        // identifier from the one loaded before it, which started as ModuleId(2).
        PlaceOnly("m.kco", WriteBodyBytes(AssembleModule(ModuleSource(i))), ModuleId(static_cast<uint8_t>(i % 2)));
        ASSERT_EQ(module->Reload(), CCompiledScript::Reloaded) << i;
        ASSERT_EQ(Run(module->GetStateEntry(0)), static_cast<uint32_t>(i));
        // The probe is taken after the second reload of the loop, when freed regions are being
        // reused. The last of the thousand reloads, i = 1002, must leave the next address where it
        // was then.
        if (i == 4)
            settled = NextRegion();
    }
    EXPECT_EQ(NextRegion(), settled);
    EXPECT_EQ(module->GetRetiredImageCount(), 0);
    module->Release();
}

TEST_F(CompiledScriptTest, SelectingAnOptionWritesOnlyAnOptionOfTheList)
{
    Place("m.kco", WriteBodyBytes(AssembleModule(ModuleSource(3))), ModuleId(1));
    CCompiledScript* module = CCompiledScript::GetByFileName("m.kco");
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(module->GetCommandCount(), 5);
    EXPECT_TRUE(module->HasOptionList(2));
    // Row 3 has a descriptor, but its single record is the command's own and so does not count as
    // a list. Row 0 has no code, and 5 and -1 are outside the table.
    for (int32_t row : {3, 0, 5, -1})
        EXPECT_FALSE(module->HasOptionList(row)) << row;
    // Starting from 0 makes the write of 1 visible.
    Select(0);
    EXPECT_EQ(module->SetCommandOptionIndex(2, m_data, 1), 1);
    EXPECT_EQ(module->GetCommandOptionIndex(2, m_data), 1);
    // Outside the list, a command without a list, rows without code or outside the table: nothing written.
    for (int32_t option : {2, -1})
        EXPECT_EQ(module->SetCommandOptionIndex(2, m_data, option), 0) << option;
    for (int32_t row : {3, 0, 5, -1})
        EXPECT_EQ(module->SetCommandOptionIndex(row, m_data, 0), 0) << row;
    uint32_t selected = 0;
    ASSERT_TRUE(Memory().Load32(m_data + 8, selected));
    // The refused calls tried to store 2, -1 and 0, so a word that is still 1 shows that none of
    // them wrote.
    EXPECT_EQ(selected, 1u);
    module->Release();
}

TEST_F(CompiledScriptTest, OptionAccessorsReadTheDescriptorsSafely)
{
    Place("m.kco", WriteBodyBytes(AssembleModule(ModuleSource(3))), ModuleId(1));
    CCompiledScript* module = CCompiledScript::GetByFileName("m.kco");
    ASSERT_NE(module, nullptr);
    const std::u16string empty;
    // Command 2: two options selected by the word at 8 of the data area, then its own record.
    Select(1);
    EXPECT_EQ(module->GetCommandOptionIndex(2, m_data), 1);
    EXPECT_EQ(std::u16string(module->GetOptionText(2, m_data)), u"second");
    EXPECT_EQ(std::u16string(module->GetOptionHint(2, m_data)), u"hint2");
    EXPECT_EQ(module->GetOptionValue(2, m_data), 20);
    EXPECT_EQ(std::u16string(module->GetCommandName(2)), u"Move");
    EXPECT_EQ(std::u16string(module->GetCommandHint(2)), u"MoveHint");
    EXPECT_EQ(module->GetCommandValue(2), 30);
    EXPECT_EQ(module->GetCommandParam(2), 5);
    EXPECT_EQ(module->GetCommandFlags(2), 3);
    EXPECT_EQ(std::u16string(module->GetOptionTextByIndex(2, 0)), u"first");
    // Record 2 exists, but it is the command's own "Move" record and is not offered as an option.
    EXPECT_EQ(module->GetOptionTextByIndex(2, 2), nullptr);
    // 2 is the first index past the options, and 0xFFFFFFFF is -1 when read as signed, so both
    // ends of the range check are covered.
    for (uint32_t outside : {2u, 0xFFFFFFFFu})
    {
        Select(outside);
        EXPECT_EQ(module->GetCommandOptionIndex(2, m_data), -1);
        EXPECT_EQ(std::u16string(module->GetOptionText(2, m_data)), u"???");
        EXPECT_EQ(module->GetOptionValue(2, m_data), -1);
    }
    EXPECT_EQ(std::u16string(module->GetOptionText(2, 0)), u"???"); // an unreadable data area

    // Command 3 has no option list: its own record is record 0.
    EXPECT_EQ(module->GetCommandOptionIndex(3, m_data), 0);
    EXPECT_EQ(std::u16string(module->GetOptionText(3, m_data)), u"Stop");
    EXPECT_EQ(std::u16string(module->GetOptionTextByIndex(3, 0)), u"Stop");
    EXPECT_EQ(module->GetOptionTextByIndex(3, 1), nullptr);
    EXPECT_EQ(module->GetOptionValue(3, m_data), 40);

    // Rows without code, or outside the table.
    for (int32_t row : {0, 1, 5, -1})
    {
        EXPECT_EQ(module->GetCommandOptionIndex(row, m_data), -1) << row;
        EXPECT_EQ(std::u16string(module->GetOptionText(row, m_data)), empty) << row;
        EXPECT_EQ(std::u16string(module->GetCommandName(row)), empty) << row;
        EXPECT_EQ(module->GetCommandValue(row), -1) << row;
        EXPECT_EQ(module->GetCommandParam(row), 0) << row;
    }
    module->Release();
}

// A compressed module file cut anywhere, even inside its last four bytes (the checksum), is refused with a trace line
// instead of loading as if whole.
TEST_F(CompiledScriptTest, CompressedFilesCutAnywhereAreRefused)
{
    const ModuleBytes body = WriteBodyBytes(AssembleModule(ModuleSource(3)));
    uint8_t* block = nullptr;
    int32_t size = 0;
    {
        CMemoryStream stream(&block, &size, CStream::WriteCompressed);
        WriteEntryHeader(stream, ModuleId(40).ToBytes().data(), nullptr, 0, 1);
        stream.write(body.data(), static_cast<int32_t>(body.size()));
        ASSERT_EQ(stream.Close(), 1);
    }
    const ModuleBytes whole(block, block + size);
    delete[] block;
    // Writes the bytes as they are, because the header is already inside the compressed stream;
    // Place would add a second one. The file is closed before it is registered.
    const auto PlaceBytes = [this](const char* name, const ModuleBytes& bytes)
    {
        std::ofstream out(m_dir / name, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        out.close();
        m_files.AddFile(m_files.GetOutputFolder().c_str(), name);
    };
    PlaceBytes("whole.kco", whole);
    // The uncut file has to load first, or the refusals below would prove nothing. Its release
    // empties the table, so the later lookups must read the file again.
    CCompiledScript* module = CCompiledScript::GetByFileId(ModuleId(40));
    ASSERT_NE(module, nullptr);
    module->Release();
    // Cuts of 1 to 4 bytes damage or remove the checksum, 5 to 8 also take bytes in front of it,
    // and the last one drops half the file.
    for (size_t cut : {size_t{1}, size_t{2}, size_t{3}, size_t{4}, size_t{5}, size_t{6}, size_t{7}, size_t{8},
                       whole.size() / 2})
    {
        PlaceBytes("whole.kco", ModuleBytes(whole.begin(), whole.end() - static_cast<long>(cut)));
        // A new capture for each cut, so a line traced for an earlier one cannot satisfy this
        // check.
        testsupport::TraceLogCapture trace;
        EXPECT_EQ(CCompiledScript::GetByFileId(ModuleId(40)), nullptr) << cut;
        bool traced = false;
        for (const std::string& line : trace.Lines())
            traced = traced || line.find("refused") != std::string::npos;
        EXPECT_TRUE(traced) << cut;
    }
}
