// Reads a side's record (class 0x202) or a game player's (class 0x402) through an object archive from arbitrary
// bytes, with their computer players, commands, companions, game players and plain units: every input must be
// refused or read, never crash; what was read is stepped, told of a removed world, saved again and cleared.
#include "ai/CAIPlayer.h"
#include "core/CClassFactory.h"
#include "core/CMemoryStream.h"
#include "core/CObjectArchive.h"
#include "core/TraceLog.h"
#include "objects/CActive.h"
#include "objects/CCommand.h"
#include "objects/ClassIds.h"
#include "players/CGamePlayer.h"
#include "players/CPlayer.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace
{

constexpr uint32_t kUnitClass = 0x7F000111;

// A unit that saves its reference part only.
class FuzzUnit : public CActive
{
public:
    uint32_t GetClassId() const override { return kUnitClass; }
    int Load(CStream& stream) override { return CRefObject::Load(stream); }
    int Save(CStream& stream) override { return CRefObject::Save(stream); }
};

// Makes the classes a side's record refers to and keeps everything it made until it dies: the stored reference
// counts are whatever the bytes say, so the objects are held on well beyond them and deleted here, holders first.
class PlayerFactory : public CClassFactory
{
public:
    ~PlayerFactory() override
    {
        // Game players first: they release the sides, markers and companions they hold.
        for (auto* list : {&m_gamePlayers, &m_players, &m_commands, &m_others})
        {
            for (CSerializable* object : *list)
                delete object;
        }
    }
    CSerializable* CreateObject(uint32_t classId) const override
    {
        CSerializable* object = nullptr;
        switch (classId)
        {
        case ClassIds::Player:
            m_players.push_back(object = new CPlayer());
            break;
        case ClassIds::Command:
            m_commands.push_back(object = new CCommand());
            break;
        case ClassIds::AIPlayer:
            m_others.push_back(object = new CAIPlayer());
            break;
        case ClassIds::GamePlayer:
            m_gamePlayers.push_back(object = new CGamePlayer());
            break;
        case ClassIds::C1002:
            m_others.push_back(object = new C1002());
            break;
        case kUnitClass:
            m_others.push_back(object = new FuzzUnit());
            break;
        default:
            break;
        }
        return object;
    }
    bool IsRegistered(uint32_t classId) const override
    {
        return classId == ClassIds::Player || classId == ClassIds::Command || classId == ClassIds::AIPlayer ||
               classId == ClassIds::GamePlayer || classId == ClassIds::C1002 || classId == kUnitClass;
    }
    // Objects that failed to load stay until the end: they may hold references already.
    void ReleaseObject(CSerializable*) const override {}

    // Every counted object made gains this many references, more than the bytes can have named it.
    void HoldOn(int32_t references) const
    {
        for (auto* list : {&m_players, &m_commands, &m_others})
        {
            for (CSerializable* object : *list)
            {
                for (int32_t i = 0; i < references; ++i)
                {
                    if (auto* counted = dynamic_cast<CRefObject*>(object))
                        counted->AddRef();
                    else if (auto* counted = dynamic_cast<CRefSerializable*>(object))
                        counted->AddRef();
                }
            }
        }
    }

private:
    mutable std::vector<CSerializable*> m_gamePlayers;
    mutable std::vector<CSerializable*> m_players;
    mutable std::vector<CSerializable*> m_commands;
    mutable std::vector<CSerializable*> m_others;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 14))
        return 0;
    static bool ready = (DiscardTraceLog(), true);
    (void)ready;
    PlayerFactory factory;
    int32_t length = static_cast<int32_t>(size);
    auto* buffer = new uint8_t[size + 1];
    if (size > 0)
        std::memcpy(buffer, data, size);
    CSerializable* object = nullptr;
    {
        CObjectArchive archive(new CMemoryStream(&buffer, &length, CStream::ModeRead));
        archive.SetClassFactory(&factory);
        archive.ReadObjectRef(object);
    }
    delete[] buffer;
    // Each reference in the bytes takes at least four of them.
    factory.HoldOn(static_cast<int32_t>(size / 4) + 4);
    if (auto* side = dynamic_cast<CGamePlayer*>(object))
    {
        side->TickStep(0);
        uint8_t* out = nullptr;
        int32_t outSize = 0;
        {
            CMemoryStream writer(&out, &outSize, CStream::ModeWrite);
            side->Save(writer);
            writer.Close();
        }
        delete[] out;
        return 0;
    }
    auto* player = dynamic_cast<CPlayer*>(object);
    if (player != nullptr)
    {
        player->ExecuteCommands(0);
        player->OnWorldRemoved(nullptr);
        uint8_t* out = nullptr;
        int32_t outSize = 0;
        {
            CMemoryStream writer(&out, &outSize, CStream::ModeWrite);
            player->Save(writer);
            writer.Close();
        }
        delete[] out;
        player->ClearObjectLists();
    }
    return 0;
}
