#pragma once

#include "core/CGuid.h"
#include "core/CStr.h"
#include "script/runtime/CCompiledScriptBody.h"
#include "script/runtime/CModuleImage.h"

#include <cstdint>
#include <vector>

class CGuestMemory;
class CNativeScript;
class CObjectArchive;
class CScriptHandleTarget;
class CScriptInstance;

// A loaded module, shared by reference count among the script instances that run it. Its own body is the live
// one: mapped into the script sandbox, its native calls bound and its code relocated, and its state, command and
// event tables holding guest code addresses (0 for none). The pristine body keeps the tables as read; saving
// writes it, so a saved module is byte for byte what was read.
//
// Loaded modules are found in one table keyed by the file identifier that the virtual file system keeps for every
// file; files without an identifier are never entered, so a module from a saved game cannot stand for them.
class CCompiledScript : public CCompiledScriptBody
{
public:
    static constexpr uint32_t ClassId = 0x20002;

    // The answers of Reload.
    enum : int32_t
    {
        Reloaded = 1,
        Unchanged = 111,
        Incompatible = 333,
        Unreadable = 999
    };

    // An empty module with reference count 1 and the zero identifier: what the object archive creates by class id.
    CCompiledScript();
    ~CCompiledScript() override;
    CCompiledScript(const CCompiledScript&) = delete;
    CCompiledScript& operator=(const CCompiledScript&) = delete;

    // The module of a file with one reference more, or a newly loaded one with count 1; null when the file has no
    // identifier or cannot be loaded (a trace line says why). By id, a native module registered under the id stands
    // for a file that cannot be had.
    static CCompiledScript* GetByFileName(const char* path);
    static CCompiledScript* GetByFileId(const CGuid& id);
    // 1 when the file exists and starts with the magic and version of a module, else 0; loads nothing.
    static int32_t IsScriptFile(const char* path);
    // Reloads every module of the table, in identifier order; answers how many were reloaded.
    static int32_t ReloadAll();
    // A module read from a stream positioned at the magic, checked and mapped like a loaded file but entered in
    // no table; null with the reason in *problem.
    static CCompiledScript* ReadModule(CStream& stream, CStr* problem = nullptr);
    // The module the table holds under an identifier (no reference added), and the table's size.
    static CCompiledScript* FindLoaded(const CGuid& id);
    // While a saved game is read, built-in modules read from it are handed to the objects made afterwards, for as
    // long as they live (a game shares one module per built-in script); other reads keep their copies to themselves.
    static void SetSharingLoadedBuiltIns(bool share);
    static int32_t GetLoadedCount();
    // The instance record of a saved game under the module's names: the same record and answers as
    // CScriptInstance::SaveInstance and LoadInstance.
    static int32_t SaveInstance(CObjectArchive& archive, CScriptInstance* instance);
    static int32_t LoadInstance(CObjectArchive& archive, CScriptInstance*& instance, CScriptHandleTarget* object);

    uint32_t GetClassId() const override { return ClassId; }
    // The object archive's form: flag word, reference count, identifier, pristine body. Load answers 0, with
    // nothing mapped and the module in no table, for a body that is refused.
    int Load(CStream& stream) override;
    int Save(CStream& stream) override;

    void AddRef() { ++m_refCount; }
    // Drops one reference; at 0 the module leaves the table (when the entry is its own) and is deleted. Answers
    // the new count.
    int32_t Release();
    // The same for a holder's pointer, null allowed.
    static void Release(CCompiledScript* module)
    {
        if (module != nullptr)
            module->Release();
    }
    int32_t GetRefCount() const { return m_refCount; }
    // The reference of a script instance read from a saved game. The first holder to take a module that an archive
    // has just read replaces the saved count with its own reference and every further one adds one, so the module
    // lives exactly as long as the instances that read it, whatever count the save claims.
    void TakeLoadedReference();

    // Re-reads the module from its file when the file changed: Reloaded, Unchanged, Incompatible (another instance
    // data size or state count) or Unreadable; the module is unchanged unless Reloaded. The regions of the code it
    // replaces are freed at once, or, when a call into the module is running (a reload asked for by script code),
    // as soon as the last such call has returned.
    int32_t Reload();

    // Brackets every call into the module's code; when the outermost one returns, the images that reloads replaced
    // meanwhile are freed.
    void EnterCode()
    {
        ++m_runningCalls;
        if (m_downloaded)
        {
            ++m_downloadedCalls;
            ++DownloadedCallDepth();
        }
    }
    void LeaveCode()
    {
        if (m_downloadedCalls > 0)
        {
            --m_downloadedCalls;
            --DownloadedCallDepth();
        }
        if (--m_runningCalls == 0 && !m_retired.empty())
            m_retired.clear();
    }
    // Whether the module was read from a file that another peer sent (below "Download"): such code is data, and
    // the natives that reach beyond the game (console lines) refuse it.
    bool IsDownloaded() const { return m_downloaded; }
    // Calls into downloaded modules running on this thread now, nested ones included: a native called while it is
    // above 0 may have been reached from downloaded code.
    static int32_t GetDownloadedCallDepth() { return DownloadedCallDepth(); }
    // Whether a file-system name lies below the folder of received files.
    static bool IsDownloadedFileName(const char* name);
    // Images replaced by reloads and still mapped: calls into the module were running when they were replaced.
    int32_t GetRetiredImageCount() const { return static_cast<int32_t>(m_retired.size()); }

    // Makes this empty module the native module of the id: no code, the handlers' instance size, entered in no
    // table. Saved, it is its id with an empty body; loaded, the id finds the handlers again. The registered module
    // holds one reference of its own, which its saved count leaves out.
    void SetNative(const CGuid& id, CNativeScript* native, bool registered = false);
    CNativeScript* GetNative() const { return m_native; }
    // Whether the module has a command entry of the number (compiled or native).
    bool HasCommandEntry(int32_t command) const;
    // The number of command entries of the module's table (implemented or not; 0 for a native module).
    int32_t GetCommandCount() const { return GetCommands().GetSize(); }

    const CGuid& GetFileId() const { return m_fileId; }
    // Renames the module for a while (a stored dialog scene gives its modules ids of their own and puts the old ones
    // back when the file is closed).
    void SetFileId(const CGuid& id) { m_fileId = id; }
    // The file's name in the file system when the module was read (empty for a module of a saved game whose file
    // is unknown).
    const CStr& GetFileName() const { return m_fileName; }
    const CCompiledScriptBody& GetPristineBody() const { return m_pristine; }
    uint32_t GetCodeBase() const { return m_image.GetCodeBase(); }
    uint32_t GetDataBase() const { return m_image.GetDataBase(); }

    // Guest addresses of the entries, 0 for a number outside the table or an entry the module does not have.
    uint32_t GetStateEntry(int32_t state) const;
    uint32_t GetCommandEntry(int32_t command) const
    {
        return command >= 0 && command < GetCommands().GetSize() ? GetCommands()[command].code : 0;
    }
    uint32_t GetEventEntry(int32_t event) const
    {
        return event >= 0 && event < GetEvents().GetSize() ? GetEvents()[event] : 0;
    }

    // The option list of command `row`, as the interface shows it; dataArea is the guest address of an
    // instance's data area, whose option variable holds the selected option. Texts are translated.
    int32_t GetCommandOptionIndex(int32_t row, uint32_t dataArea) const;
    // Selects an option of command `row` in the instance data at dataArea (what the set-up screens do when the
    // player picks one): 1, or 0 with nothing written when the row is not implemented, has no option list or the
    // option is not below its option count.
    int32_t SetCommandOptionIndex(int32_t row, uint32_t dataArea, int32_t option) const;
    // Whether command `row` is implemented and has an option list (an option count or an option variable).
    bool HasOptionList(int32_t row) const;
    const char16_t* GetOptionText(int32_t row, uint32_t dataArea) const;
    // Null when the number names no record.
    const char16_t* GetOptionTextByIndex(int32_t row, int32_t option) const;
    const char16_t* GetCommandName(int32_t row) const;
    const char16_t* GetOptionHint(int32_t row, uint32_t dataArea) const;
    const char16_t* GetCommandHint(int32_t row) const;
    int32_t GetOptionValue(int32_t row, uint32_t dataArea) const;
    int32_t GetCommandValue(int32_t row) const;
    int32_t GetCommandParam(int32_t row) const;
    int32_t GetCommandFlags(int32_t row) const;

private:
    struct Options;

    // Copies the live body into the pristine one and maps it; false with the reason.
    bool Prepare(CStr& problem);
    static CCompiledScript* ReadFile(const CGuid& id, CStr& problem);
    // A body read from a saved game with no code at all, under the id of a registered native module, names that
    // module; false with the reason when the sizes differ.
    bool IsEmptyBody() const;
    bool TakeNative(const CGuid& id, CStr& problem);
    void Enter();
    void Leave();
    // Takes the name the file system gives the module's identifier now.
    void TakeFileName(const CStr& name);
    static int32_t& DownloadedCallDepth();

    bool ReadOptions(int32_t row, Options& options) const;
    // The record that the selection in the data area picks: -1 when it is out of range.
    int32_t SelectedRecord(const Options& options, uint32_t dataArea) const;
    const char16_t* RecordText(const Options& options, int32_t record, uint32_t field) const;
    int32_t RecordValue(const Options& options, int32_t record) const;

    int32_t m_refCount = 1;
    CNativeScript* m_native = nullptr;
    bool m_registeredNative = false;
    bool m_countFromArchive = false; // the count is a saved one no holder has taken yet
    CGuid m_fileId;
    CStr m_fileName; // the file's name when it was last read, for reloads
    bool m_downloaded = false; // m_fileName lies below "Download\"
    int32_t m_downloadedCalls = 0; // calls of EnterCode counted as downloaded ones and not left yet
    CCompiledScriptBody m_pristine;
    CModuleImage m_image;
    // Calls of the module's code running now (a native may call into the module again).
    int32_t m_runningCalls = 0;
    // Images that a reload replaced while calls ran in them: they stay mapped until the calls have returned.
    std::vector<CModuleImage> m_retired;
};
