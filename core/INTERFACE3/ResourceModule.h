#pragma once

#include "core/INTERFACE3/resources/MenuTemplateView.h"
#include "core/INTERFACE3/resources/ResourcePack.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

// The toolkit's resource module: where dialog templates are looked up. It is the program's own pack unless a pack
// was loaded from the data ("Interface.LoadResources NAME"): its templates then come first, and the program's own
// serve where it has none. Menus always come from the program's own pack. Only data is loaded; nothing runs.
namespace ResourceModule
{

// The bytes of a dialog template, and the pack they lie in (kept alive while this is held).
struct SDialogBytes
{
    std::shared_ptr<const CResourcePack> pack;
    std::span<const uint8_t> bytes;

    explicit operator bool() const { return !bytes.empty(); }
};

// A template by number, or by name (ASCII letters without regard to case; "#123" is the number 123). Empty when no
// pack of the module has it, or when the first pack that has it cannot read it.
SDialogBytes FindDialog(uint32_t number);
SDialogBytes FindDialog(std::string_view name);

// The items of a menu of the program, the stand-in for a menu handle; none when there is no such menu.
std::optional<std::vector<SMenuItem>> LoadMenu(uint32_t number);

// The program's own pack.
const CResourcePack& ProgramPack();
// The pack loaded from the data, or null.
std::shared_ptr<const CResourcePack> LoadedPack();

// Loads "Interface\NAME.rpk" from the file system as the pack in which templates are looked up first: 1. An empty
// name, a name that is not a plain file name, or a pack that cannot be read leaves the program's own pack alone in
// the module and answers 0.
int32_t LoadResources(const char* name);
// The program's own pack alone again.
void UseProgramResources();
// A pack already in memory as the pack in which templates are looked up first (tests and tools; null: none).
void UsePack(std::shared_ptr<const CResourcePack> pack);

} // namespace ResourceModule

// The toolkit's console entries (Interface.LoadResources).
void RegisterInterfaceConsoleEntries();
