// Resource packs come from data folders and archives: any bytes must load or be refused without harm, and every
// entry the pack keeps must decode as a template or a menu within its bytes.
#include "core/INTERFACE3/resources/DialogTemplateView.h"
#include "core/INTERFACE3/resources/MenuTemplateView.h"
#include "core/INTERFACE3/resources/ResourcePack.h"
#include "core/TraceLog.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool quiet = (DiscardTraceLog(), true);
    (void)quiet;
    CResourcePack pack;
    if (!pack.Load(std::vector<uint8_t>(data, data + size), "fuzz.rpk"))
        return 0;
    for (const SResourceEntry& entry : pack.Entries())
    {
        const std::span<const uint8_t> bytes = pack.Bytes(entry);
        DialogTemplateView dialog;
        MenuTemplateView menu;
        const bool isDialog = dialog.Decode(bytes);
        const bool isMenu = menu.Decode(bytes);
        // Loading judged each entry by its type with the same decoders.
        if (entry.type == ResourceTypeDialog && isDialog != entry.readable)
            std::abort();
        if (entry.type == ResourceTypeMenu && isMenu != entry.readable)
            std::abort();
        if (entry.readable && entry.name.isNumber)
        {
            if (pack.Find(entry.type, entry.name.number) == nullptr)
                std::abort();
        }
        else if (entry.readable && pack.Find(entry.type, entry.name.text) == nullptr)
            std::abort();
    }
    return 0;
}
