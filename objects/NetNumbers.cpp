#include "objects/NetNumbers.h"

#include "app/state/CGame.h"
#include "app/state/GameFlowValues.h"
#include "core/CHashMap.h"
#include "core/CRefPtr.h"
#include "core/NetTraceLog.h"
#include "objects/CMapObject.h"
#include "players/CPlayer.h"

#include <algorithm>
#include <vector>

namespace
{

constexpr int32_t NodesPerBlock = 10;
// Numbers below this are also kept in a plain array by number, which look-ups read before the hash chains (16
// consecutive numbers share a chain). Larger numbers, which only a damaged save or a very long game gives, are in the
// chains alone.
constexpr int32_t DirectNumbers = 1 << 20;

struct NetNumTable
{
    NetNumTable() { map.SetBlockSize(NodesPerBlock); }

    static bool IsDirect(int32_t number) { return number >= 0 && number < DirectNumbers; }

    void SetDirect(int32_t number, CMapObject* object)
    {
        if (!IsDirect(number))
            return;
        if (static_cast<size_t>(number) >= direct.size())
        {
            if (object == nullptr)
                return;
            direct.resize(std::max<size_t>(static_cast<size_t>(number) + 1, direct.size() * 2), nullptr);
        }
        direct[static_cast<size_t>(number)] = object;
    }

    void ClearDirect()
    {
        direct.clear();
        direct.shrink_to_fit();
    }

    CIntMap<CRefPtr<CMapObject>> map;
    // The objects of the map by number (no references: the map holds them).
    std::vector<CMapObject*> direct;
    // Counts as unsigned: it wraps instead of overflowing.
    uint32_t counter = 1;
};

// Made on first use, so that it goes at exit before the pools of the objects it still holds.
NetNumTable& Table()
{
    static NetNumTable table;
    return table;
}

int32_t OwnerNumber(CMapObject* object)
{
    const CPlayer* owner = object->GetPlayer();
    return owner != nullptr ? owner->GetNumber() : -1;
}

void WriteRegisterLine(const char* kind, CMapObject* object)
{
    const CShort3& position = object->GetPosition();
    NetTraceLog1("%s: ID=0x%X (%X, %X, %X), NetNum=%d, iff=%d, tick=%d\n", kind,
                 static_cast<uint32_t>(object->GetTypeId()), position.GetUX(), position.GetUY(), position.GetUZ(),
                 object->GetNetNum(), OwnerNumber(object), static_cast<int32_t>(CGame::GetGameTick()));
}

} // namespace

int32_t RegisterNet(CMapObject* object)
{
    if (object == nullptr || IsNetGame() == 0 || !object->IsNetObject())
        return 0;
    NetNumTable& table = Table();
    if (object->GetNetNum() == -1)
    {
        object->SetNetNum(static_cast<int32_t>(table.counter++));
        WriteRegisterLine("NetNum", object);
    }
    // An object entered before under this number is released by the assignment.
    table.map[object->GetNetNum()] = object;
    table.SetDirect(object->GetNetNum(), object);
    WriteRegisterLine("RegisterNet", object);
    return 1;
}

void RemoveNetNumEntry(CMapObject* object)
{
    NetNumTable& table = Table();
    if (table.map.HasHashTable())
        table.map.RemoveKey(object->GetNetNum());
    table.SetDirect(object->GetNetNum(), nullptr);
    if (table.map.GetCount() == 0)
        table.ClearDirect();
    const CShort3& position = object->GetPosition();
    NetTraceLog1("UnregisterNet: ID=0x%X (%X, %X, %X), NetNum=%d, tick=%d\n",
                 static_cast<uint32_t>(object->GetTypeId()), position.GetUX(), position.GetUY(), position.GetUZ(),
                 object->GetNetNum(), static_cast<int32_t>(CGame::GetGameTick()));
}

CMapObject* FindObjectByNetNum(int32_t number)
{
    const NetNumTable& table = Table();
    if (NetNumTable::IsDirect(number))
        return static_cast<size_t>(number) < table.direct.size() ? table.direct[static_cast<size_t>(number)] : nullptr;
    const CRefPtr<CMapObject>* entry = table.map.Find(number);
    return entry != nullptr ? entry->Get() : nullptr;
}

void ResetNetNumCounter()
{
    Table().counter = 1;
}

void ClearNetNumTable()
{
    Table().ClearDirect();
    Table().map.RemoveAll();
}

int32_t GetNetNumCounter()
{
    return static_cast<int32_t>(Table().counter);
}

void SetNetNumCounter(int32_t value)
{
    Table().counter = static_cast<uint32_t>(value);
}

void InitNetNumTable(uint32_t buckets)
{
    Table().map.InitHashTable(buckets);
}

int32_t GetNetNumCount()
{
    return Table().map.GetCount();
}

uint32_t GetNetNumBucketCount()
{
    return Table().map.GetHashTableSize();
}

bool NetNumTableHasBuckets()
{
    return Table().map.HasHashTable();
}
