// Runs the mission's text natives (the console, briefing and goal families and their plain members) with arguments
// decoded from arbitrary bytes: string arguments point anywhere into two guest pages whose first holds the input's
// bytes and whose second the guest cannot read, or are null. Each call is two bytes for the native (little-endian,
// wrapped over the natives), one for the host (none or the mission host), then per parameter four bytes (an int)
// or two (a string: 0xFFFF null, else an offset into the two pages). Every call must format and store its text or
// do nothing, never read beyond readable guest memory.
#include "core/Translation.h"
#include "script/mission/CAIW.h"
#include "script/natives/ScriptNatives.h"
#include "script/runtime/CGuestMemory.h"
#include "script/runtime/CNativeTable.h"
#include "script/runtime/CScriptHandles.h"
#include "script/runtime/ScriptClasses.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace
{

constexpr uint32_t PageSize = 4096;
constexpr int32_t MaxCalls = 64;
constexpr uint32_t NullString = 0xFFFF;

CGuestMemory* g_memory = nullptr;
uint32_t g_pages = 0;
std::vector<int32_t> g_natives;

void SetUp()
{
    RegisterScriptClasses();
    BindScriptNatives();
    g_memory = new CGuestMemory();
    g_pages = g_memory->AllocateRegion(2 * PageSize, CGuestMemory::ReadWrite);
    g_memory->SetRights(g_pages + PageSize, PageSize, CGuestMemory::RightWrite);
    const CNativeTable& table = CNativeTable::Instance();
    for (int32_t index = 0; index < table.GetCount(); ++index)
    {
        const CNativeEntry* entry = table.Get(index);
        if (entry->className == "ScriptMission" && entry->thunk != nullptr &&
            (entry->name == "SetConsoleText2" || entry->name == "SetConsoleText" || entry->name == "AddBriefing" ||
             entry->name == "RegisterGoal"))
            g_natives.push_back(index);
    }
}

class CReader
{
public:
    CReader(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    bool AtEnd() const { return m_at >= m_size; }
    uint32_t Bytes(int32_t count)
    {
        uint32_t value = 0;
        for (int32_t i = 0; i < count; ++i)
            value |= static_cast<uint32_t>(m_at < m_size ? m_data[m_at++] : 0) << (8 * i);
        return value;
    }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_at = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool ready = (SetUp(), true);
    (void)ready;
    if (g_pages == 0 || g_natives.empty())
        return 0;
    std::vector<uint8_t> page(PageSize, 0);
    if (size > 0)
        std::memcpy(page.data(), data, std::min<size_t>(size, PageSize));
    g_memory->Write(g_pages, page.data(), PageSize);

    auto* host = new CAIW(nullptr);
    const uint32_t handle = CScriptHandles::Global().HandleOf(host);
    CNativeTable& table = CNativeTable::Instance();
    CReader reader(data, size);
    for (int32_t call = 0; call < MaxCalls && !reader.AtEnd(); ++call)
    {
        const int32_t index = g_natives[reader.Bytes(2) % g_natives.size()];
        const CNativeEntry* entry = table.Get(index);
        std::vector<uint32_t> words{(reader.Bytes(1) & 1) != 0 ? handle : 0};
        size_t start = 0;
        const std::string& parameters = entry->parameters;
        while (start < parameters.size())
        {
            size_t end = parameters.find(',', start);
            if (end == std::string::npos)
                end = parameters.size();
            if (parameters.compare(start, end - start, "string") == 0)
            {
                const uint32_t offset = reader.Bytes(2);
                words.push_back(offset == NullString ? 0 : g_pages + offset % (2 * PageSize));
            }
            else
            {
                words.push_back(reader.Bytes(4));
            }
            start = end + 1;
        }
        table.Call({index, words.data(), static_cast<int32_t>(words.size()), g_memory, nullptr});
    }
    host->Release();
    // Keys without a text are entered into the table as they are met.
    ResetTranslations();
    return 0;
}
