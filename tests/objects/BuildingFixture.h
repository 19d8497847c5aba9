#pragma once

// Buildings on a test database: the meshes "Fac" (a doorway with entrance and exit points, four door frames),
// "Tow" (a tower top at slot 8), "W0" and "W1", buildings made from their type's record name, commands given to
// them and objects taken off the map.
#include "objects/CCommand.h"
#include "objects/buildings/CBuilding.h"
#include "tests/objects/ActiveTestSupport.h"

class BuildingFixture : public ActiveFixture
{
protected:
    void SetUp() override
    {
        ActiveFixture::SetUp();
        CMeshInfo factory = Mesh("Fac", {1, 1, 1, 1});
        factory.m_frameCounts[0] = 4;
        factory.m_height = 600;
        factory.m_slots[72].position = CShort3(-256, 0, 0);
        factory.m_slots[73].position = CShort3(256, 0, 0);
        factory.m_slots[40].position = CShort3(10, 20, 30);
        m_meshes.Register(factory);
        CMeshInfo tower = Mesh("Tow", {1, 1, 1, 1});
        tower.m_height = 900;
        tower.m_slots[CBuilding::SlotTowerTop].position = CShort3(3, 4, 700);
        m_meshes.Register(tower);
        m_meshes.Register(Mesh("W0", {1, 1, 1, 1}));
        m_meshes.Register(Mesh("W1", {1, 1, 1, 1}));
    }

    static CBuilding* MakeBuilding(const char* name)
    {
        auto* building = new CBuilding();
        EXPECT_EQ(building->InitFromType(FindRecordByName(name)), 1) << name;
        return building;
    }
    static int32_t Give(CBuilding* building, int32_t number, CByte3 pos1 = {}, CByte3 pos2 = {},
                        int32_t objectId = -1, CGeneric* target = nullptr)
    {
        auto* command = new CCommand(static_cast<uint16_t>(number));
        command->m_pos1 = pos1;
        command->m_pos2 = pos2;
        command->m_dwObjID = objectId;
        command->SetTarget(target);
        const int32_t result = building->SetCommand(command);
        command->Release();
        return result;
    }
    static void Leave(CGeneric* object)
    {
        if (object->IsPlaced())
            object->SetPosition(object->GetPosition(), object->GetDirection(), CMapObject::PositionLeave);
    }
};
