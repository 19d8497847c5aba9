/*
 * Exercises the mesh lookup and the slot positions a mesh record gives back. Meshes come from
 * MeshGet by name and number, are read through the record, and go back through MeshRelease, which
 * returns the references left. The first two tests put their own registry in place with
 * FakeMeshes; the last goes without one and so meets the default registry.
 */
#include "core/MathTables.h"
#include "graphics/services/CMeshInfo.h"
#include "graphics/services/CMeshService.h"
#include "tests/support/FakeMeshes.h"

#include <gtest/gtest.h>

namespace
{

CMeshInfo TowerMesh()
{
    CMeshInfo mesh;
    mesh.m_name = "Tower";
    mesh.m_slots[8].position = CShort3(256, 0, 100);
    mesh.m_slots[40].position = CShort3(10, -20, 30);
    return mesh;
}

} // namespace

TEST(MeshService, ARegisteredMeshTurnsItsSlotsByQuarters)
{
    testsupport::FakeMeshes meshes;
    meshes.Register(TowerMesh());
    CMeshInfo* mesh = MeshGet("TOWER", -1);
    ASSERT_NE(mesh, nullptr);

    struct Case
    {
        int32_t direction;
        CShort3 expected;
    };
    // Direction 64 is the stored pose and 256 units make a full circle; z is kept. From (10, -20),
    // 128 gives (-y, x) = (20, 10), 192 gives (-x, -y) = (-10, 20) and 0 gives (y, -x) = (-20,
    // -10).
    const Case cases[] = {{0, {-20, -10, 30}}, {64, {10, -20, 30}}, {128, {20, 10, 30}}, {192, {-10, 20, 30}}};
    for (const Case& c : cases)
    {
        CShort3 out;
        EXPECT_EQ(mesh->GetSlotPosQuarter(40, c.direction, out), 1) << c.direction;
        EXPECT_EQ(out, c.expected) << c.direction;
    }
    // The tables give the same turns: (256, 0, 100) stays at 64 and becomes (0, -256, 100) at 0.
    InitMathTables();
    CShort3 out;
    EXPECT_EQ(mesh->GetSlotPos(8, 64, out), 1);
    EXPECT_EQ(out, CShort3(256, 0, 100));
    EXPECT_EQ(mesh->GetSlotPos(8, 0, out), 1);
    EXPECT_EQ(out, CShort3(0, -256, 100));
    // GetPoint returns the stored position without a turn.
    EXPECT_EQ(mesh->GetPoint(8, 3, out), 1);
    EXPECT_EQ(out, CShort3(256, 0, 100));

    // An unused slot answers 0 and passes x = -32768 through; so does a slot outside the table.
    for (int32_t slot : {9, -1, CMeshInfo::SlotCount})
    {
        CShort3 unused;
        EXPECT_EQ(mesh->GetSlotPosQuarter(slot, 64, unused), 0) << slot;
        EXPECT_EQ(static_cast<uint16_t>(unused.x), 0x8000) << slot;
        // 17 is no quarter turn, so the mark in x must also survive a direction between the
        // quarters.
        EXPECT_EQ(mesh->GetSlotPos(slot, 17, unused), 0) << slot;
        EXPECT_EQ(static_cast<uint16_t>(unused.x), 0x8000) << slot;
        EXPECT_EQ(mesh->GetPoint(slot, 0, unused), 0) << slot;
    }
    EXPECT_EQ(MeshRelease(mesh), 0);
}

// A number is part of the name; references are counted per record; a mesh nobody registered is null.
TEST(MeshService, NamesNumbersAndReferences)
{
    testsupport::FakeMeshes meshes;
    CMeshInfo numbered = TowerMesh();
    numbered.m_name = "Tower3";
    meshes.Register(numbered);
    meshes.Register(TowerMesh());

    // Letter case does not matter and the number is appended: "tower" with 3 finds "Tower3", while
    // -1 asks for the bare name.
    CMeshInfo* third = MeshGet("tower", 3);
    CMeshInfo* again = MeshGet("TOWER", 3);
    CMeshInfo* bare = MeshGet("Tower", -1);
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(third, again);
    EXPECT_NE(third, bare);
    EXPECT_EQ(meshes.References("Tower3"), 2);
    EXPECT_EQ(MeshRelease(again), 1);
    // A missing number does not fall back to the bare "Tower".
    EXPECT_EQ(MeshGet("Tower", 4), nullptr);
    EXPECT_EQ(MeshGet("Dev\\Unit", -1), nullptr);
    MeshRelease(third);
    MeshRelease(bare);
}

// Without a mesh cache the program's registry answers the development data's placeholders.
TEST(MeshService, TheDefaultRegistryHoldsThePlaceholders)
{
    for (const char* name : {"Dev\\Unit", "Dev\\Building", "Dev\\Tree", "dev\\stone"})
    {
        CMeshInfo* mesh = MeshGet(name, -1);
        ASSERT_NE(mesh, nullptr) << name;
        EXPECT_NE(mesh->m_footprints[0] & 0xFFFF, 0u) << name;
        CShort3 centre;
        // Slot 71 must be filled in every placeholder, or this would return 0.
        EXPECT_EQ(mesh->GetSlotPosQuarter(71, 64, centre), 1) << name;
        MeshRelease(mesh);
    }
    EXPECT_EQ(MeshGet("Dev\\Nothing", -1), nullptr);
}
