#pragma once

#include "app/state/CGame.h"
#include "app/state/GameFlowValues.h"
#include "app/state/LogicClasses.h"
#include "core/CEntryHeader.h"
#include "core/CMemoryStream.h"
#include "core/CObjectArchive.h"
#include "objects/CClassRegistry.h"
#include "objects/CGeneric.h"
#include "players/CGamePlayer.h"
#include "players/CPlayer.h"
#include "script/runtime/CCompiledScript.h"
#include "script/runtime/ScriptClasses.h"
#include "tests/objects/ParTestSupport.h"
#include "tests/support/DataFolderFiles.h"
#include "tests/support/DefaultTerrain.h"
#include "tests/support/FakeMeshes.h"
#include "world/CW.h"
#include "world/CellLayers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

// An object written through an object archive with the program's classes (as a saved game writes it, or as
// other archives do), and read back.
inline std::vector<uint8_t> SaveObject(CGeneric* object, bool savedGame = false)
{
    uint8_t* block = nullptr;
    int32_t size = 0;
    {
        CObjectArchive archive(new CMemoryStream(&block, &size, CStream::ModeWrite));
        archive.SetClassFactory(&CClassRegistry::Program());
        archive.SetSavedGame(savedGame);
        archive.WriteObjectRef(object);
        EXPECT_TRUE(archive.IsGood());
    }
    std::vector<uint8_t> bytes(block, block + size);
    delete[] block;
    return bytes;
}

// The object read back (null when its load failed).
inline CGeneric* LoadObject(const std::vector<uint8_t>& bytes)
{
    int32_t size = static_cast<int32_t>(bytes.size());
    auto* block = new uint8_t[bytes.size()];
    std::copy(bytes.begin(), bytes.end(), block);
    CSerializable* object = nullptr;
    {
        CObjectArchive archive(new CMemoryStream(&block, &size, CStream::ModeRead));
        archive.SetClassFactory(&CClassRegistry::Program());
        archive.ReadObjectRef(object);
    }
    delete[] block;
    return dynamic_cast<CGeneric*>(object);
}

// Game objects on a test database: the program's classes registered, meshes M1 to M3 (channel lengths 5, 0, 1,
// 1) and "Zero" (all 0) in a fake mesh cache, a file system of its own, and the tables, world and players a test
// makes, emptied afterwards.
class ObjectFixture : public partest::DatabaseFixture
{
protected:
    void SetUp() override
    {
        partest::DatabaseFixture::SetUp();
        RegisterLogicClasses(CClassRegistry::Program());
        // Modules load against the complete native table.
        if (GetScriptClassCount() == 0)
            RegisterScriptClasses();
        ResetGameFlowValues();
        // The cell layers are one table for the process: every test starts from an empty map.
        ResetCellLayersForTests();
        for (const char* name : {"M1", "M2", "M3"})
            m_meshes.Register(Mesh(name, {5, 0, 1, 1}));
        m_meshes.Register(Mesh("Zero", {0, 0, 0, 0}));
    }
    void TearDown() override
    {
        DestroyWorlds(nullptr, 0);
        RemoveGamePlayers(nullptr);
        ResetCellLayersForTests();
        CGame::SetCampaignKind(-1);
        ResetGameFlowValues();
        partest::DatabaseFixture::TearDown();
    }

    // Takes the objects a test made off the map and releases them; the list ends empty.
    static void ReleaseMadeObjects(std::vector<CGeneric*>& made)
    {
        for (CGeneric* object : made)
        {
            if (object->IsPlaced())
                object->UnregisterNet(0);
            object->Release();
        }
        made.clear();
    }

    static CMeshInfo Mesh(const char* name, std::initializer_list<uint16_t> lengths)
    {
        CMeshInfo mesh;
        mesh.m_name = name;
        int32_t channel = 0;
        for (uint16_t length : lengths)
            mesh.m_animLengths[channel++] = length;
        return mesh;
    }

    // A world of 64 x 64 cells in a slot, made the current one.
    static CW* AddWorld(int32_t slot)
    {
        auto* world = new CW();
        EXPECT_EQ(testsupport::CreateEmptyWorld(*world, 64, 64, 0, 0), 1);
        EXPECT_EQ(::AddWorld(world, slot), 1);
        CGame::SetCurrentWorld(world);
        return world;
    }

    // A game player of a number and control word, and its player in a world slot.
    static CPlayer* AddPlayer(int32_t number, int32_t control, int32_t worldSlot)
    {
        auto* gamePlayer = new CGamePlayer();
        EXPECT_EQ(gamePlayer->Init(1u << number, number, 0, control, 0, 0, nullptr), 1);
        AddGamePlayer(gamePlayer);
        return gamePlayer->GetPlayer(worldSlot);
    }

    // A compiled script file (a module without code) under a virtual name, with a file id and an entry type word.
    void AddScriptFile(const std::string& name, const CGuid& fileId, uint32_t kind)
    {
        uint8_t* block = nullptr;
        int32_t size = 0;
        {
            CMemoryStream stream(&block, &size, CStream::ModeWrite);
            const auto id = fileId.ToBytes();
            WriteEntryHeader(stream, id.data(), nullptr, kind, 0);
            CCompiledScriptBody body;
            body.SetDataSize(CCompiledScriptBody::kMinDataSize);
            body.WriteBody(stream);
        }
        testsupport::AddDataFile(m_dir, m_fs, name, std::vector<unsigned char>(block, block + size));
        delete[] block;
    }

    testsupport::FakeMeshes m_meshes;
};
