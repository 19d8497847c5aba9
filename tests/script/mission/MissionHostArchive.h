#pragma once

#include "core/CClassFactory.h"
#include "core/CMemoryStream.h"
#include "core/CObjectArchive.h"
#include "core/CRefObject.h"
#include "objects/ClassIds.h"
#include "players/CPlayer.h"
#include "script/mission/CAIW.h"
#include "script/runtime/CCompiledScript.h"
#include "world/CW.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

// A host's record in an object archive: written after the records of the objects a game's save defines ahead of
// it, and read back with them.
namespace missiontest
{

// A world that saves and loads as an empty record, so a host's record can be written without a whole map.
class CSavedWorld : public CW
{
public:
    int Save(CStream& stream) override { return CSerializable::Save(stream); }
    int Load(CStream& stream) override { return CSerializable::Load(stream); }
};

class HostFactory : public CClassFactory
{
public:
    CSerializable* CreateObject(uint32_t classId) const override
    {
        switch (classId)
        {
            case CCompiledScript::ClassId:
                return new CCompiledScript();
            case ClassIds::AIW:
                return new CAIW();
            case ClassIds::Player:
                return new CPlayer();
            case ClassIds::W:
                return new CSavedWorld();
            default:
                return nullptr;
        }
    }
    bool IsRegistered(uint32_t classId) const override
    {
        return classId == CCompiledScript::ClassId || classId == ClassIds::AIW || classId == ClassIds::Player ||
               classId == ClassIds::W;
    }
    void ReleaseObject(CSerializable* object) const override
    {
        if (auto* module = dynamic_cast<CCompiledScript*>(object))
            module->Release();
        else if (auto* host = dynamic_cast<CAIW*>(object))
            host->Release();
        else if (dynamic_cast<CW*>(object) != nullptr)
            delete object;
        else
            static_cast<CRefObject*>(object)->Release();
    }
};

// The host's record, after the records of `before` (objects a game's save defines ahead of the host).
inline std::vector<uint8_t> SaveHost(CAIW* host, const std::vector<CSerializable*>& before = {})
{
    HostFactory factory;
    uint8_t* block = nullptr;
    int32_t size = 0;
    {
        CObjectArchive archive;
        archive.SetClassFactory(&factory);
        archive.Attach(new CMemoryStream(&block, &size, CStream::ModeWrite));
        for (CSerializable* object : before)
            archive.WriteObjectRef(object);
        archive.WriteObjectRef(host);
        EXPECT_TRUE(archive.IsGood());
        archive.Close();
    }
    std::vector<uint8_t> bytes(block, block + size);
    delete[] block;
    return bytes;
}

// The host read back (null when refused) and every other object the record made, for the caller to release.
struct Loaded
{
    CAIW* host = nullptr;
    bool good = false;
    std::vector<CPlayer*> players;
    CW* world = nullptr;
    std::vector<CSerializable*> before;

    ~Loaded()
    {
        if (host != nullptr)
            host->Release();
        for (CSerializable* object : before)
        {
            if (auto* player = dynamic_cast<CPlayer*>(object))
                players.push_back(player);
            else
                delete object;
        }
        for (CPlayer* player : players)
            player->Release();
        delete world;
    }
};

inline void LoadHost(const std::vector<uint8_t>& bytes, Loaded& out, int32_t before = 0)
{
    HostFactory factory;
    int32_t size = static_cast<int32_t>(bytes.size());
    auto* block = new uint8_t[bytes.size() + 1];
    std::memcpy(block, bytes.data(), bytes.size());
    {
        CObjectArchive archive;
        archive.SetClassFactory(&factory);
        archive.Attach(new CMemoryStream(&block, &size, CStream::ModeRead));
        for (int32_t i = 0; i < before; ++i)
        {
            CSerializable* object = nullptr;
            archive.ReadObjectRef(object);
            if (object != nullptr)
                out.before.push_back(object);
        }
        CSerializable* object = nullptr;
        archive.ReadObjectRef(object);
        out.good = archive.IsGood();
        out.host = dynamic_cast<CAIW*>(object);
        archive.Close();
    }
    delete[] block;
    if (out.host == nullptr)
        return;
    if (std::find(out.before.begin(), out.before.end(), out.host->GetWorld()) == out.before.end())
        out.world = out.host->GetWorld();
    for (int32_t number = 0; number < CAIW::MaxPlayers; ++number)
    {
        CPlayer* player = out.host->GetPlayerEntry(number);
        if (player != nullptr && std::find(out.before.begin(), out.before.end(), player) == out.before.end())
            out.players.push_back(player);
    }
}

} // namespace missiontest
