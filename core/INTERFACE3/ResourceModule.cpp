/*
 * Finds dialog templates and menus in resource packs held in memory. A dialog lookup walks a short
 * list, the loaded pack if there is one and then the program's own, and the first pack with a
 * matching entry decides the result. The loaded pack is one shared pointer behind a mutex: lookups
 * copy it out under the lock and search without it, so it can be swapped while its bytes are in
 * use. Loading drops the current pack first, then checks the name, reads the file and installs the
 * new pack only when every step succeeded.
 */
#include "core/INTERFACE3/ResourceModule.h"

#include "core/CConsole.h"
#include "core/CConsoleVar.h"
#include "core/CSWDFile.h"
#include "core/CStream.h"
#include "core/ConsoleNames.h"
#include "core/INTERFACE3/ProgramResources.h"
#include "core/INTERFACE3/resources/ResourceFormat.h"
#include "core/TraceLog.h"

#include <cctype>
#include <mutex>
#include <string>

namespace
{

const char ProgramPackName[] = "(program)";
const char PackFolder[] = "Interface";
const char PackExtension[] = ".rpk";
constexpr size_t MaxPackNameLength = 64;

struct SModuleState
{
    // Guards the pointer, not the pack behind it, which is const once it is stored here.
    std::mutex lock;
    std::shared_ptr<const CResourcePack> loaded;
};

SModuleState& State()
{
    static SModuleState state;
    return state;
}

// The lambda runs once, on the first call, and other threads wait until it is done. The pack then
// stays until the program ends, which is why ProgramPack can hand out a plain reference.
const std::shared_ptr<const CResourcePack>& Program()
{
    static const std::shared_ptr<const CResourcePack> program = []
    {
        auto pack = std::make_shared<CResourcePack>();
        pack->LoadStatic(ProgramResourcePack(), ProgramPackName);
        return std::shared_ptr<const CResourcePack>(std::move(pack));
    }();
    return program;
}

// The packs of the module in lookup order.
std::vector<std::shared_ptr<const CResourcePack>> ModulePacks()
{
    std::vector<std::shared_ptr<const CResourcePack>> packs;
    if (auto loaded = ResourceModule::LoadedPack())
        packs.push_back(std::move(loaded));
    packs.push_back(Program());
    return packs;
}

template <class Name>
ResourceModule::SDialogBytes FindIn(const Name& name)
{
    for (const std::shared_ptr<const CResourcePack>& pack : ModulePacks())
    {
        const SResourceEntry* entry = pack->Find(ResourceTypeDialog, name);
        if (entry == nullptr)
            continue;
        // A pack's own template that cannot be read hides the program's: it is reported when the pack loads.
        if (!entry->readable)
            return {};
        // The pack goes out with the bytes because they lie in it: after another load this copy
        // may be its last owner.
        return {pack, pack->Bytes(*entry)};
    }
    return {};
}

// A pack's name is a plain file name: letters, digits, '_', '-', '.' and spaces, no "..", no folders.
bool IsPackName(const std::string& name)
{
    if (name.empty() || name.size() > MaxPackNameLength || name.find("..") != std::string::npos)
        return false;
    // A slash, backslash or colon fails here, so the path cannot leave the pack folder. The cast
    // is needed because isalnum is undefined for the negative values a signed char gives from 0x80
    // up.
    for (const char c : name)
    {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-' && c != '.' && c != ' ')
            return false;
    }
    return true;
}

bool ReadPackFile(const std::string& path, std::vector<uint8_t>& bytes)
{
    CSWDFile file;
    if (!file.open(path.c_str(), CStream::ModeRead))
    {
        TraceLog("Interface.LoadResources: %s is not found\n", path.c_str());
        return false;
    }
    const int32_t length = file.GetLength();
    // Checked before the resize, so a negative or oversized length never turns into an allocation.
    if (length < 0 || static_cast<size_t>(length) > CResourcePack::MaxSize || !file.CheckCount(length, 1))
    {
        TraceLog("Interface.LoadResources: %s is larger than a resource pack may be\n", path.c_str());
        return false;
    }
    bytes.resize(static_cast<size_t>(length));
    if (length > 0)
        file.read(bytes.data(), length);
    // The outcome of the read shows in the stream's state; without this test the zeros left by the
    // resize could pass for file content.
    if (file.GetState() != CStream::StateOk)
    {
        TraceLog("Interface.LoadResources: %s cannot be read\n", path.c_str());
        return false;
    }
    return true;
}

int32_t LoadResourcesCommand(const char* text)
{
    return ResourceModule::LoadResources(text);
}

} // namespace

namespace ResourceModule
{

SDialogBytes FindDialog(uint32_t number)
{
    return FindIn(number);
}

SDialogBytes FindDialog(std::string_view name)
{
    // A lone "#" is too short for a number and is looked up as a name.
    if (name.size() > 1 && name[0] == '#')
    {
        uint32_t number = 0;
        for (size_t i = 1; i < name.size(); ++i)
        {
            // The range test comes before the multiplication, so the result is at most 655359 and
            // cannot overflow. "#70000" is refused after the loop; "#12a" is refused at the letter
            // and not tried as a name.
            if (name[i] < '0' || name[i] > '9' || number > 0xFFFF)
                return {};
            number = number * 10 + static_cast<uint32_t>(name[i] - '0');
        }
        return number <= 0xFFFF ? FindIn(number) : SDialogBytes{};
    }
    // Names are compared unit by unit; bytes of a name widen as they stand.
    std::u16string wide;
    // Through unsigned char the byte 0xE9 becomes 0x00E9; a signed char would widen to 0xFFE9 and
    // miss the name.
    for (const char c : name)
        wide.push_back(static_cast<char16_t>(static_cast<unsigned char>(c)));
    return FindIn(std::u16string_view(wide));
}

std::optional<std::vector<SMenuItem>> LoadMenu(uint32_t number)
{
    const CResourcePack& pack = ProgramPack();
    const SResourceEntry* entry = pack.Find(ResourceTypeMenu, number);
    if (entry == nullptr || !entry->readable)
        return std::nullopt;
    MenuTemplateView view;
    if (!view.Decode(pack.Bytes(*entry)))
        return std::nullopt;
    return view.Items();
}

const CResourcePack& ProgramPack()
{
    return *Program();
}

std::shared_ptr<const CResourcePack> LoadedPack()
{
    SModuleState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    return state.loaded;
}

void UseProgramResources()
{
    SModuleState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    state.loaded.reset();
}

void UsePack(std::shared_ptr<const CResourcePack> pack)
{
    SModuleState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    state.loaded = std::move(pack);
}

int32_t LoadResources(const char* text)
{
    std::string name = text != nullptr ? text : "";
    const size_t begin = name.find_first_not_of(" \t");
    const size_t end = name.find_last_not_of(" \t\r\n");
    // For "  Blue\r\n" begin is 2 and end is 5, so four characters remain: "Blue".
    name = begin == std::string::npos ? std::string() : name.substr(begin, end - begin + 1);
    // Done before any check, since the returns of 0 below rely on the earlier pack being gone.
    UseProgramResources();
    if (name.empty())
        return 0;
    if (!IsPackName(name))
    {
        TraceLog("Interface.LoadResources: \"%s\" is not the name of a resource pack\n", name.c_str());
        return 0;
    }
    const std::string path = std::string(PackFolder) + "\\" + name + PackExtension;
    std::vector<uint8_t> bytes;
    if (!ReadPackFile(path, bytes))
        return 0;
    auto pack = std::make_shared<CResourcePack>();
    if (!pack->Load(std::move(bytes), path))
        return 0;
    // The lock is taken only after reading and parsing, so lookups do not wait for the disk; until
    // then the program's pack answers them.
    SModuleState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    state.loaded = std::move(pack);
    return 1;
}

} // namespace ResourceModule

void RegisterInterfaceConsoleEntries()
{
    CConsoleVar command;
    command
        .InitCommandRetIntStr(ConsoleNames::InterfaceLoadResources, &LoadResourcesCommand)
        // Without a name the command goes back to the program's own templates.
        .SetDefault("")
        .SetHelp("\"NAME\": dialog templates come first from the resource pack \"Interface\\NAME.rpk\" (made by "
                 "rescomp); without a name only the program's own. 1 when the pack was loaded.");
    RegisterConsoleVar(command);
}
