/*
 * Loads compiled script modules, shares them among reference-counted holders, and answers
 * questions about their commands and options. A request looks in the module table first, then
 * reads the file, maps it into the sandbox and enters it; a native module can stand in when the
 * file cannot be used. m_pristine keeps the body as it was before mapping, which is what Save
 * writes. Load restores a module from a saved game, and Reload puts a newer file into the same
 * object, so pointers to it stay valid. Option queries combine the module's descriptor with the
 * choice stored in a given data area.
 */
#include "script/runtime/CCompiledScript.h"

#include "core/CHashStream.h"
#include "core/CSWDFile.h"
#include "core/CSWDFileSystem.h"
#include "core/GuidText.h"
#include "core/ReferenceResetFlag.h"
#include "core/TraceLog.h"
#include "core/Translation.h"
#include "script/runtime/CNativeScript.h"
#include "script/runtime/CNativeTable.h"
#include "script/runtime/CScriptInstance.h"
#include "script/runtime/CScriptSandbox.h"
#include "script/runtime/ScriptClasses.h"

#include <algorithm>
#include <array>
#include <map>

namespace
{

using ModuleKey = std::array<uint8_t, 16>;

// The module table: file identifier -> module. An entry holds no reference.
std::map<ModuleKey, CCompiledScript*>& Table()
{
    // Built at the first call, so the table exists even if another static object asks for it
    // during startup.
    static std::map<ModuleKey, CCompiledScript*> table;
    return table;
}

// Native modules read from a saved game: native identifier -> the loaded copy. Objects made after the load share
// the copy their loaded fellows hold, as every holder shared the registered module before the save; without it the
// next save would hold two modules where the saving game held one. An entry holds no reference.
std::map<ModuleKey, CCompiledScript*>& LoadedNativeTable()
{
    static std::map<ModuleKey, CCompiledScript*> table;
    return table;
}
bool s_shareLoadedNatives = false;

// A file's name for trace lines: its name in the file system, else its identifier.
CStr FileText(const CGuid& id)
{
    CStr name;
    CSWDFileSystem::Instance().GetNameByGuid(name, id);
    return name.IsEmpty() ? FormatGuid(id) : name;
}

// Option records follow the 16-byte descriptor header: value, text key and hint key offsets.
constexpr uint32_t ValueField = 0;
constexpr uint32_t KeyField = 1;
constexpr uint32_t HintField = 2;

} // namespace

// What a command's option descriptor says; a descriptor outside the data block says nothing (no option list).
struct CCompiledScript::Options
{
    // Offset of the descriptor in the data block. Its four words are read in the order of the
    // fields below: count at +0, variable at +4, parameter at +8, flags at +12.
    uint32_t descriptor = 0;
    uint32_t count = 0;
    // Offset, inside the data area passed by the caller, of the word that holds the chosen option.
    uint32_t variable = 0;
    uint32_t parameter = 0;
    uint32_t flags = 0;

    // A count of 0 with a variable set still passes as a list, though one in which no choice is
    // valid.
    bool HasList() const { return count != 0 || variable != 0; }
};

CCompiledScript::CCompiledScript() = default;

CCompiledScript::~CCompiledScript()
{
    // A module deleted without its last Release must not stay behind in the table.
    Leave();
}

void CCompiledScript::Enter()
{
    // A module without an identifier gets no entry. An entry already there is overwritten, and the
    // module it pointed to is not touched.
    if (m_fileId.IsSet())
        Table()[m_fileId.ToBytes()] = this;
}

void CCompiledScript::Leave()
{
    // An entry goes only if it still points to this module. Once a later module has taken the
    // identifier over, deleting the older one must not hide the newer.
    auto found = Table().find(m_fileId.ToBytes());
    if (found != Table().end() && found->second == this)
        Table().erase(found);
    auto copy = LoadedNativeTable().find(m_fileId.ToBytes());
    if (copy != LoadedNativeTable().end() && copy->second == this)
        LoadedNativeTable().erase(copy);
}

// The pointer comes without a reference; a caller that keeps it has to call AddRef, as GetByFileId
// does.
CCompiledScript* CCompiledScript::FindLoaded(const CGuid& id)
{
    auto found = Table().find(id.ToBytes());
    return found != Table().end() ? found->second : nullptr;
}

// Takes effect for later loads. Switching it off stops new entries but removes none; those go when
// their module leaves the table.
void CCompiledScript::SetSharingLoadedBuiltIns(bool share)
{
    s_shareLoadedNatives = share;
}

// Native modules are not counted, because they are not entered in this table.
int32_t CCompiledScript::GetLoadedCount()
{
    return static_cast<int32_t>(Table().size());
}

bool CCompiledScript::Prepare(CStr& problem)
{
    // The copy has to be taken before Map is given the body, so that whatever mapping changes
    // there stays out of saved games.
    m_pristine = static_cast<const CCompiledScriptBody&>(*this);
    if (m_image.Map(CScriptSandbox::Program().Memory(), *this, CNativeTable::Instance().GetCount(), &problem))
        return true;
    m_pristine.Clear();
    return false;
}

// A module returned here is mapped and belongs to the caller, but it has no file identifier yet
// and is in no table. On failure the result is null and the reason goes to problem, which may be
// null.
CCompiledScript* CCompiledScript::ReadModule(CStream& stream, CStr* problem)
{
    CStr reason;
    CCompiledScript* module = nullptr;
    if (GetScriptClassCount() == 0)
        reason = "the script classes are not registered yet";
    else
    {
        module = new CCompiledScript();
        if (!module->ReadBody(stream, &reason) || !module->Prepare(reason))
        {
            delete module;
            module = nullptr;
        }
    }
    if (problem != nullptr)
        *problem = reason;
    return module;
}

CCompiledScript* CCompiledScript::ReadFile(const CGuid& id, CStr& problem)
{
    if (!id.IsSet())
    {
        problem = "the file has no identifier";
        return nullptr;
    }
    CSWDFile file(id, CStream::ModeRead);
    if (!file.IsGood())
    {
        problem = "the file cannot be opened";
        return nullptr;
    }
    CCompiledScript* module = ReadModule(file, &problem);
    // The end can be checked only after the body has been read through, so even a module that is
    // already mapped may be dropped here.
    if (module != nullptr && !file.CheckEnd())
    {
        problem = "the file is cut short or its checksum is wrong";
        delete module;
        return nullptr;
    }
    return module;
}

// The path serves only to find the identifier, and sharing goes by that: two names that lead to
// the same identifier give the same module.
CCompiledScript* CCompiledScript::GetByFileName(const char* path)
{
    if (path == nullptr)
        return nullptr;
    CSWDFileInfo info;
    CGuid id;
    if (CSWDFileSystem::Instance().Lookup(path, info) != nullptr && info.guid)
        id = info.guid->GetGuid();
    if (!id.IsSet())
    {
        TraceLog("Script module %s: no such file, or the file has no identifier\n", path);
        return nullptr;
    }
    return GetByFileId(id);
}

CCompiledScript* CCompiledScript::GetByFileId(const CGuid& id)
{
    if (!id.IsSet())
        return nullptr;
    if (CCompiledScript* loaded = FindLoaded(id))
    {
        loaded->AddRef();
        return loaded;
    }
    CStr problem;
    CCompiledScript* module = ReadFile(id, problem);
    if (module == nullptr)
    {
        // A readable file wins over a native module. Failing that, the copy from a saved game is
        // preferred to the registered module, but only while both stand for the same native
        // object. The reason for the failed read is logged only if neither is found.
        auto copy = LoadedNativeTable().find(id.ToBytes());
        if (copy != LoadedNativeTable().end() && copy->second->GetNative() == NativeScripts::Find(id))
        {
            copy->second->AddRef();
            return copy->second;
        }
        if (CCompiledScript* native = NativeScripts::Get(id))
            return native;
        TraceLog("Script module %s refused: %s\n", FileText(id).c_str(), problem.c_str());
        return nullptr;
    }
    // ReadFile sets neither identifier nor name. The identifier has to be in place before Enter,
    // which uses it as the key.
    module->m_fileId = id;
    CStr name;
    module->TakeFileName(CSWDFileSystem::Instance().GetNameByGuid(name, id));
    module->Enter();
    return module;
}

bool CCompiledScript::IsDownloadedFileName(const char* name)
{
    static constexpr char Folder[] = "download";
    if (name == nullptr)
        return false;
    // The array's size includes the closing zero, so 8 letters are compared and index 8 must be a
    // separator: Download/a passes, downloads/a does not. A shorter name differs at its own
    // closing zero, so nothing beyond it is read.
    for (size_t i = 0; i + 1 < sizeof(Folder); ++i)
    {
        const char c = name[i] >= 'A' && name[i] <= 'Z' ? static_cast<char>(name[i] - 'A' + 'a') : name[i];
        if (c != Folder[i])
            return false;
    }
    const char separator = name[sizeof(Folder) - 1];
    return separator == '\\' || separator == '/';
}

// Name and flag are set together, so m_downloaded follows when a reload finds the file under
// another name.
void CCompiledScript::TakeFileName(const CStr& name)
{
    m_fileName = name;
    m_downloaded = IsDownloadedFileName(name.c_str());
}

// Returned by reference so that callers can count up and down; each thread has its own depth,
// starting at 0.
int32_t& CCompiledScript::DownloadedCallDepth()
{
    thread_local int32_t depth = 0;
    return depth;
}

int32_t CCompiledScript::IsScriptFile(const char* path)
{
    if (path == nullptr)
        return 0;
    CSWDFile file(path, CStream::ModeRead);
    uint32_t magic = 0;
    uint32_t version = 0;
    // A missing file, or one shorter than these two words, is caught by IsGood in the next line.
    file.ReadUInt(magic).ReadUInt(version);
    return file.IsGood() && magic == kMagic && version == kVersion ? 1 : 0;
}

// Returns the number of holders left. After a 0 the module is deleted and the pointer must not be
// used.
int32_t CCompiledScript::Release()
{
    if (--m_refCount > 0)
        return m_refCount;
    delete this;
    return 0;
}

// The first holder after a load replaces the stored count with 1, and later ones add to it: a
// stored 5 followed by three calls ends as 3. Holders that existed at the save but do not come
// back thus leave no reference behind.
void CCompiledScript::TakeLoadedReference()
{
    if (m_countFromArchive)
    {
        m_countFromArchive = false;
        m_refCount = 1;
        return;
    }
    AddRef();
}

int CCompiledScript::Save(CStream& stream)
{
    // Load depends on this order: base, count, identifier, body. A native module set as registered
    // is written with one reference fewer, so 4 goes out as 3.
    CLinkObject::Save(stream);
    // The count takes in holders outside the game's state (objects the drawing and the sounds of this machine keep
    // a while after they left the map), and a load rebuilds it from the holders it reads: the state hash writes 0.
    const int32_t count = m_registeredNative ? m_refCount - 1 : m_refCount;
    stream.WriteInt(IsWritingStateHash() ? 0 : count);
    m_fileId.Save(stream);
    m_pristine.WriteBody(stream);
    return StreamResult(stream);
}

int CCompiledScript::Load(CStream& stream)
{
    int32_t count = 0;
    CGuid id;
    CLinkObject::Load(stream);
    stream.ReadInt(count);
    id.Load(stream);
    CStr problem;
    if (!stream.IsGood())
        problem = "the record ends early";
    else if (GetScriptClassCount() == 0)
        problem = "the script classes are not registered yet";
    else if (ReadBody(stream, &problem))
    {
        // An empty body alone does not make a native module; its identifier must also be known to
        // NativeScripts. Otherwise the body is mapped like that of a file.
        if (IsEmptyBody() && NativeScripts::Find(id) != nullptr)
            TakeNative(id, problem);
        else
            Prepare(problem);
    }
    if (!problem.IsEmpty())
    {
        TraceLog("Saved script module %s refused: %s\n", FormatGuid(id).c_str(), problem.c_str());
        Clear();
        // The archive releases the refused module once: that must delete it.
        m_refCount = 1;
        return 0;
    }
    // A live module has at least one holder; a stored count below that is damage.
    m_refCount = GetReferenceResetFlag() ? 1 : std::max(count, 1);
    // Marks the count as the stored one, not yet built up from restored holders;
    // TakeLoadedReference clears it.
    m_countFromArchive = true;
    m_fileId = id;
    // Native modules return before Enter. GetByFileId can find this copy only through the second
    // table, and only if sharing was on during the load.
    if (m_native != nullptr)
    {
        if (s_shareLoadedNatives)
            LoadedNativeTable()[id.ToBytes()] = this;
        return 1;
    }
    CStr name;
    TakeFileName(CSWDFileSystem::Instance().GetNameByGuid(name, id));
    // A module loaded from a saved game takes its identifier's entry over; an older module lives on for its
    // holders without being found.
    Enter();
    return 1;
}

// Works in place: the object and its count remain while body, image, identifier and name are
// replaced. Nothing of this module changes before the size check has passed, so a failed reload
// leaves it usable as it was.
int32_t CCompiledScript::Reload()
{
    CSWDFileSystem& files = CSWDFileSystem::Instance();
    CStr name;
    files.GetNameByGuid(name, m_fileId);
    // A failed reload leaves the file system on the newer file's identifier: the name found last still holds.
    if (name.IsEmpty())
        name = m_fileName;
    if (name.IsEmpty())
    {
        TraceLog("Script module %s not reloaded: no file has its identifier\n", FormatGuid(m_fileId).c_str());
        return Unreadable;
    }
    // Taken before AddFile, which may put a newer file behind the name. Comparing the times
    // afterwards shows a change even if the identifier stayed the same.
    const uint64_t time = files.GetFileTime(name.c_str());
    // A newer compiled file placed in the output folder replaces the entry.
    if (!files.GetOutputFolder().IsEmpty())
        files.AddFile(files.GetOutputFolder().c_str(), name.c_str());
    CSWDFileInfo info;
    CGuid id;
    if (files.Lookup(name.c_str(), info) != nullptr && info.guid)
        id = info.guid->GetGuid();
    if (id == m_fileId && files.GetFileTime(name.c_str()) == time)
        return Unchanged;

    // The new file is read once, into a trial module in regions of its own.
    CStr problem;
    CCompiledScript* trial = ReadFile(id, problem);
    if (trial == nullptr)
    {
        TraceLog("Script module %s not reloaded: %s\n", name.c_str(), problem.c_str());
        return Unreadable;
    }
    // Reload adjusts no script instance, so data areas and state numbers already in use have to
    // fit the new body too.
    if (trial->GetDataSize() != GetDataSize() || trial->GetStates().GetSize() != GetStates().GetSize())
    {
        TraceLog("Script module %s not reloaded: the instance data size or the number of states changed\n",
                 name.c_str());
        delete trial;
        return Incompatible;
    }
    // Has to run before m_fileId changes, because the entry is looked up under the old identifier.
    Leave();
    // The body assignment would bring in the trial's flags, so those of this module are kept aside
    // and put back.
    const uint32_t flags = m_flags;
    static_cast<CCompiledScriptBody&>(*this) = static_cast<const CCompiledScriptBody&>(*trial);
    m_flags = flags;
    m_pristine = trial->m_pristine;
    // Code running in the old regions returns into them: they stay mapped until it has. Otherwise taking the
    // trial's image unmaps them now, so reloading again and again uses no more guest memory.
    if (m_runningCalls > 0)
        m_retired.push_back(std::move(m_image));
    m_image = std::move(trial->m_image);
    // Deleted only after its image has been moved out, so the regions now in use stay with this
    // module.
    delete trial;
    m_fileId = id;
    TakeFileName(name);
    Enter();
    return Reloaded;
}

int32_t CCompiledScript::ReloadAll()
{
    // A reload enters its module under a new identifier: the walk goes over a snapshot, holding each module.
    std::vector<CCompiledScript*> modules;
    for (const auto& [key, module] : Table())
    {
        module->AddRef();
        modules.push_back(module);
    }
    int32_t reloaded = 0;
    for (CCompiledScript* module : modules)
    {
        // Unchanged, Unreadable and Incompatible add nothing to the result. The Release that
        // follows may delete the module if the snapshot held the last reference.
        reloaded += module->Reload() == Reloaded ? 1 : 0;
        module->Release();
    }
    return reloaded;
}

// Leave comes first, while the old identifier is still set. The pristine copy is then empty except
// for the data size; Save writes it, and Load tells a native module by that emptiness.
void CCompiledScript::SetNative(const CGuid& id, CNativeScript* native, bool registered)
{
    m_registeredNative = registered;
    Leave();
    Clear();
    m_fileId = id;
    m_native = native;
    SetDataSize(native != nullptr ? native->GetInstanceSize() : kMinDataSize);
    m_pristine = static_cast<const CCompiledScriptBody&>(*this);
}

bool CCompiledScript::IsEmptyBody() const
{
    return GetCode().GetSize() == 0 && GetStates().GetSize() == 0 && GetCommands().GetSize() == 0 &&
           GetEvents().GetSize() == 0;
}

bool CCompiledScript::TakeNative(const CGuid& id, CStr& problem)
{
    CNativeScript* native = NativeScripts::Find(id);
    if (native == nullptr)
    {
        problem = "no native module has its identifier";
        return false;
    }
    // The size recorded in the saved game has to agree with the native module's, since data areas
    // are laid out by it.
    if (GetDataSize() != native->GetInstanceSize())
    {
        problem = "its data size is not the native module's";
        return false;
    }
    SetNative(id, native);
    return true;
}

// A native module's body holds no commands, so the question goes to the native object instead.
bool CCompiledScript::HasCommandEntry(int32_t command) const
{
    if (m_native != nullptr)
        return m_native->HasCommand(command);
    return GetCommandEntry(command) != 0;
}

uint32_t CCompiledScript::GetStateEntry(int32_t state) const
{
    // 0 stands for no entry, so a caller may pass a state number that is out of range.
    return state >= 0 && state < GetStates().GetSize() ? GetStates()[state] : 0;
}

// False means only that the row has no command. A descriptor that cannot be read still gives true,
// as a command without a list.
bool CCompiledScript::ReadOptions(int32_t row, Options& options) const
{
    if (GetCommandEntry(row) == 0)
        return false;
    options.descriptor = GetCommands()[row].options;
    // Both words are dropped if either cannot be read, so that half a header does not pass as a
    // list.
    if (!ReadDataWord(options.descriptor, options.count) || !ReadDataWord(options.descriptor + 4, options.variable))
    {
        options.count = 0;
        options.variable = 0;
    }
    ReadDataWord(options.descriptor + 8, options.parameter);
    ReadDataWord(options.descriptor + 12, options.flags);
    return true;
}

// Without a list the answer is record 0. With 3 options a stored 2 gives 2, while a stored 3 gives
// -1, and so does 0xFFFFFFFF, because the comparison is unsigned.
int32_t CCompiledScript::SelectedRecord(const Options& options, uint32_t dataArea) const
{
    if (!options.HasList())
        return 0;
    uint32_t selected = 0;
    if (!CScriptSandbox::Program().Memory().Read(dataArea + options.variable, &selected, 4) ||
        selected >= options.count)
        return -1;
    return static_cast<int32_t>(selected);
}

const char16_t* CCompiledScript::RecordText(const Options& options, int32_t record, uint32_t field) const
{
    // Computed in 64 bits so that a large offset or record number cannot wrap round to a valid
    // position; results beyond 32 bits are refused before the cast. Each field adds 4 bytes, so
    // the hint key lies 8 bytes into its record.
    const uint64_t at =
        uint64_t(options.descriptor) + kOptionHeaderSize + uint64_t(record) * kOptionRecordSize + 4 * field;
    uint32_t key = 0;
    if (record < 0 || at > 0xFFFFFFFFu || !ReadDataWord(static_cast<uint32_t>(at), key) || !IsDataText(key))
        return u"";
    return Translate(reinterpret_cast<const char*>(GetDataBlock().GetData() + key));
}

int32_t CCompiledScript::RecordValue(const Options& options, int32_t record) const
{
    // The record holds the offset of the value, not the value itself, hence two reads. A stored
    // value of -1 looks the same as a failure.
    const uint64_t at =
        uint64_t(options.descriptor) + kOptionHeaderSize + uint64_t(record) * kOptionRecordSize + 4 * ValueField;
    uint32_t offset = 0;
    uint32_t value = 0;
    if (record < 0 || at > 0xFFFFFFFFu || !ReadDataWord(static_cast<uint32_t>(at), offset) ||
        !ReadDataWord(offset, value))
        return -1;
    return static_cast<int32_t>(value);
}

// -1 covers both a row without a command and a stored choice that is not valid; a command without
// a list answers 0.
int32_t CCompiledScript::GetCommandOptionIndex(int32_t row, uint32_t dataArea) const
{
    Options options;
    return ReadOptions(row, options) ? SelectedRecord(options, dataArea) : -1;
}

bool CCompiledScript::HasOptionList(int32_t row) const
{
    Options options;
    return ReadOptions(row, options) && options.HasList();
}

// Writes to the data area and not to the module, so it can be const. With 3 options, 0 to 2 are
// accepted; a refused option returns 0 and writes nothing.
int32_t CCompiledScript::SetCommandOptionIndex(int32_t row, uint32_t dataArea, int32_t option) const
{
    Options options;
    if (!ReadOptions(row, options) || !options.HasList() || option < 0 ||
        static_cast<uint32_t>(option) >= options.count)
        return 0;
    const uint32_t selected = static_cast<uint32_t>(option);
    return CScriptSandbox::Program().Memory().Write(dataArea + options.variable, &selected, 4) ? 1 : 0;
}

// Question marks mean that the stored choice is not valid, whereas a row without a command gives
// an empty text.
const char16_t* CCompiledScript::GetOptionText(int32_t row, uint32_t dataArea) const
{
    Options options;
    if (!ReadOptions(row, options))
        return u"";
    const int32_t record = SelectedRecord(options, dataArea);
    return record < 0 ? u"???" : RecordText(options, record, KeyField);
}

// With two options, 0 and 1 give texts and 2 gives null. A command without a list has a text for
// index 0 only. A row without a command answers with an empty text for every index, so stepping
// until null would not end there.
const char16_t* CCompiledScript::GetOptionTextByIndex(int32_t row, int32_t option) const
{
    Options options;
    if (!ReadOptions(row, options))
        return u"";
    if (option >= 0 && static_cast<uint32_t>(option) < options.count)
        return RecordText(options, option, KeyField);
    return !options.HasList() && option == 0 ? RecordText(options, 0, KeyField) : nullptr;
}

// The command's own record follows those of its options: with 3 options it is record 3, and
// without a list it is record 0. GetCommandHint and GetCommandValue use the same record.
const char16_t* CCompiledScript::GetCommandName(int32_t row) const
{
    Options options;
    return ReadOptions(row, options) ? RecordText(options, static_cast<int32_t>(options.count), KeyField) : u"";
}

const char16_t* CCompiledScript::GetOptionHint(int32_t row, uint32_t dataArea) const
{
    Options options;
    if (!ReadOptions(row, options))
        return u"";
    const int32_t record = SelectedRecord(options, dataArea);
    return record < 0 ? u"???" : RecordText(options, record, HintField);
}

const char16_t* CCompiledScript::GetCommandHint(int32_t row) const
{
    Options options;
    return ReadOptions(row, options) ? RecordText(options, static_cast<int32_t>(options.count), HintField) : u"";
}

// -1 has several causes here: no command, an invalid choice, an unreadable record, or a value that
// is itself -1.
int32_t CCompiledScript::GetOptionValue(int32_t row, uint32_t dataArea) const
{
    Options options;
    if (!ReadOptions(row, options))
        return -1;
    const int32_t record = SelectedRecord(options, dataArea);
    return record < 0 ? -1 : RecordValue(options, record);
}

int32_t CCompiledScript::GetCommandValue(int32_t row) const
{
    Options options;
    return ReadOptions(row, options) ? RecordValue(options, static_cast<int32_t>(options.count)) : -1;
}

// A row without a command cannot be told from a stored 0 by the result; GetCommandFlags behaves
// alike.
int32_t CCompiledScript::GetCommandParam(int32_t row) const
{
    Options options;
    return ReadOptions(row, options) ? static_cast<int32_t>(options.parameter) : 0;
}

int32_t CCompiledScript::GetCommandFlags(int32_t row) const
{
    Options options;
    return ReadOptions(row, options) ? static_cast<int32_t>(options.flags) : 0;
}

int32_t CCompiledScript::SaveInstance(CObjectArchive& archive, CScriptInstance* instance)
{
    return CScriptInstance::SaveInstance(archive, instance);
}

// The instance pointer goes on by reference, so CScriptInstance::LoadInstance can set the caller's
// variable directly.
int32_t CCompiledScript::LoadInstance(CObjectArchive& archive, CScriptInstance*& instance, CScriptHandleTarget* object)
{
    return CScriptInstance::LoadInstance(archive, instance, object);
}
