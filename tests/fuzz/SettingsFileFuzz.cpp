// Settings files are edited by hand: whatever they hold must read without harm, write back unchanged, and take
// new values that read back exactly.
#include "platform/SettingsDocument.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string text(reinterpret_cast<const char*>(data), size);
    platform::SettingsDocument document = platform::SettingsDocument::Parse(text);
    std::string once = document.Serialize();
    if (platform::SettingsDocument::Parse(once).Serialize() != once)
        std::abort();

    // Values named after the input's first bytes, of every type, under a key that may already exist.
    std::string name = text.substr(0, 12);
    if (name.empty())
        name = "x";
    const platform::SettingsValue values[] = {
        platform::SettingsValue::FromDword(static_cast<uint32_t>(size) * 2654435761u),
        platform::SettingsValue::FromString(text.substr(0, 40)),
        platform::SettingsValue::FromString(text.substr(size / 2), platform::SettingsType::ExpandString),
        {platform::SettingsType::Binary, text.substr(0, 16)},
    };
    const char* const keys[] = {"Software\\Quillstone\\Tarnhelve\\BaseGame", "K"};
    for (const auto& value : values)
    {
        for (const char* key : keys)
        {
            if (!document.Set(key, name, value))
                continue;
            platform::SettingsDocument reread = platform::SettingsDocument::Parse(document.Serialize());
            const platform::SettingsValue* found = reread.Find(key, name);
            if (found == nullptr || !(*found == value))
                std::abort();
        }
    }
    return 0;
}
