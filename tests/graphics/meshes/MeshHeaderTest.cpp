// The mesh base: slot turns, the "Boxes" section, turned footprints and reloading by the cache key.
#include "core/CMemoryStream.h"
#include "core/MathTables.h"
#include "graphics/meshes/CMesh.h"
#include "graphics/meshes/MeshTextLine.h"
#include "tests/graphics/meshes/MeshFixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{

// Reads a "Boxes" section of a text into a fresh mesh of a text version.
int ReadBoxesText(CMesh& mesh, uint16_t version, const std::string& text)
{
    std::vector<uint8_t> bytes(text.begin(), text.end());
    uint8_t* block = new uint8_t[bytes.size() + 1];
    std::memcpy(block, bytes.data(), bytes.size());
    auto size = static_cast<int32_t>(bytes.size());
    int result = 0;
    {
        CMemoryStream stream(&block, &size, CStream::ModeRead);
        ReadMeshTextLine(stream);
        mesh.m_wTextVersion = version;
        result = mesh.ReadBoxes(stream);
    }
    delete[] block;
    return result;
}

} // namespace

TEST(MeshSlots, TurnedByDirectionsAndQuarters)
{
    InitMathTables();
    CMesh mesh(CMesh::KindStatic);
    mesh.m_aSlots[8].m_ptPos = CShort3(256, 0, 100);
    mesh.m_aSlots[40].m_ptPos = CShort3(10, -20, 30);
    mesh.UpdateInfo();

    CShort3 out;
    EXPECT_EQ(mesh.GetSlotPos(8, 64, out), 1);
    EXPECT_EQ(out, CShort3(256, 0, 100));
    EXPECT_EQ(mesh.GetSlotPos(8, 0, out), 1);
    EXPECT_EQ(out, CShort3(0, -256, 100));

    const struct
    {
        int32_t direction;
        CShort3 expected;
    } quarters[] = {{0, {-20, -10, 30}}, {64, {10, -20, 30}}, {128, {20, 10, 30}}, {192, {-10, 20, 30}}};
    for (const auto& quarter : quarters)
    {
        EXPECT_EQ(mesh.GetSlotPosQuarter(40, quarter.direction, out), 1) << quarter.direction;
        EXPECT_EQ(out, quarter.expected) << quarter.direction;
    }

    // An empty slot answers 0 from both and passes its position through.
    EXPECT_EQ(mesh.GetSlotPos(9, 17, out), 0);
    EXPECT_EQ(out.x, -32768);
    EXPECT_EQ(mesh.GetSlotPosQuarter(9, 128, out), 0);
    EXPECT_EQ(out.x, -32768);
}

TEST(MeshBoxes, BothTextVersionsSetCells)
{
    struct Case
    {
        uint16_t version;
        const char* text;
        int result;
        uint32_t footprint;
        int16_t heights[2]; // cells 15 and 14 (positions 0 and 1)
        uint8_t flags[2];
    };
    const Case cases[] = {
        {132, "Boxes 2\n{\nBox 0.5,0.5,1.5,1,0,1,0\nBox 1.2,0.0,0.75,0,1,0,1\n}\n", 1, 0xC000, {384, 192}, {5, 10}},
        // From version 133 on the first, third, ninth and seventh of nine integers are the flags.
        {133, "Boxes 1\n{\n  Box 0.5,0.5,1.5,1,9,0,9,9,9,1,9,1\n}\n", 1, 0x8000, {384, 0}, {13, 0}},
        {133, "Boxes 1\n{\nBox 1.5,0.5,1.0,0,9,1,9,9,9,0,9,0\n}\n", 1, 0x4000, {0, 256}, {0, 2}},
        {132, "Boxes 1\nBox 0.5,0.5,1.5,1,0,1,0\n}\n", 0, 0, {0, 0}, {0, 0}},         // no "{"
        {132, "Boxes 2\n{\nBox 0.5,0.5,1,1,0,1,0\n}\n", 0, 0x8000, {256, 0}, {5, 0}}, // "}" where a box is due
        {132, "Boxes 1\n{\nBox 0.5,0.5,1,1,0,1,0\n", 0, 0x8000, {256, 0}, {5, 0}},    // no "}"
        {132, "Boxes 1\n{\nBox -1.5,0.5,1,0,0,0,0\n}\n", 0, 0, {0, 0}, {0, 0}},       // outside the 4 x 4 cells
        {132, "Boxes 1\n{\nBox 0.5,4.5,1,0,0,0,0\n}\n", 0, 0, {0, 0}, {0, 0}},
        {132, "Boxes 1\n{\nBox 0.5,9e30,1,0,0,0,0\n}\n", 0, 0, {0, 0}, {0, 0}},
    };
    for (const Case& c : cases)
    {
        CMesh mesh(CMesh::KindStatic);
        EXPECT_EQ(ReadBoxesText(mesh, c.version, c.text), c.result) << c.text;
        EXPECT_EQ(mesh.m_dwFootprint, c.footprint) << c.text;
        EXPECT_EQ(mesh.m_anCellHeights[0], c.heights[0]) << c.text;
        EXPECT_EQ(mesh.m_anCellHeights[1], c.heights[1]) << c.text;
        EXPECT_EQ(mesh.m_abyCellFlags[0], c.flags[0]) << c.text;
        EXPECT_EQ(mesh.m_abyCellFlags[1], c.flags[1]) << c.text;
    }
}

TEST(MeshText, LinesLoseLeadingBlanksAndTrailingControlCharacters)
{
    const std::string text = " \t Static  \r\n\tBoxes 3\x01\x02\nlast";
    uint8_t* block = new uint8_t[text.size()];
    std::memcpy(block, text.data(), text.size());
    auto size = static_cast<int32_t>(text.size());
    {
        CMemoryStream stream(&block, &size, CStream::ModeRead);
        EXPECT_STREQ(ReadMeshTextLine(stream), "Static  ");
        EXPECT_STREQ(ReadMeshTextLine(stream), "Boxes 3");
        EXPECT_STREQ(MeshTextLine(), "Boxes 3");
        EXPECT_STREQ(ReadMeshTextLine(stream), "last");
        EXPECT_STREQ(ReadMeshTextLine(stream), "");
    }
    delete[] block;
}

// One occupied cell (the footprint's cell 15, flag bit 0) turned by 0 to 3 quarters: the turned cell, the placement
// byte and the turned flag nibble, with every empty cell's nibble 15.
TEST(MeshFootprint, TurnsCellFlagsAndPlacement)
{
    CMesh mesh(CMesh::KindStatic);
    mesh.m_dwFootprint = 0x8000;
    mesh.m_abyCellFlags[0] = 0x1;
    mesh.RotateFootprint();
    const uint32_t words[4] = {0x3A000008, 0x00008000, 0xCA001000, 0xFF000001};
    const uint64_t flags[4] = {0xFFFFFFFFFFFF2FFFull, 0x1FFFFFFFFFFFFFFFull, 0xFFF8FFFFFFFFFFFFull,
                               0xFFFFFFFFFFFFFFF4ull};
    for (int32_t r = 0; r < 4; ++r)
    {
        EXPECT_EQ(mesh.m_adwFootprints[r], words[r]) << r;
        EXPECT_EQ(mesh.m_aqwRotatedFlags[r], flags[r]) << r;
    }

    // A 2 x 2 block in the middle (cells 5, 6, 9 and 10) keeps its shape in every quarter.
    mesh.m_dwFootprint = 0x0660;
    mesh.RotateFootprint();
    for (int32_t r = 0; r < 4; ++r)
        EXPECT_EQ(mesh.m_adwFootprints[r] & 0xFFFF, 0x0660u) << r;
}

// The header gives the game logic its footprints, corner heights, slots, frame counts and building angles.
TEST(MeshInfo, FollowsTheHeader)
{
    CMesh mesh(CMesh::KindStatic);
    mesh.m_dwFootprint = 0xC000; // cells 15 and 14: row 0, columns 0 and 1
    mesh.m_anCellHeights[0] = 300;
    mesh.m_anCellHeights[1] = 500;
    mesh.m_awFrameCounts[0] = 4;
    mesh.m_awFrameCounts[2] = 9;
    mesh.m_aSlots[72].m_ptPos = CShort3(1, 2, 3);
    mesh.m_aSlots[72].m_byDirection = 64;
    mesh.m_aSlots[73].m_byDirection = 128;
    mesh.m_aSlots[32].m_byDirection = 192;
    mesh.RotateFootprint();
    mesh.UpdateInfo();
    const CMeshInfo& info = mesh.GetInfo();
    EXPECT_EQ(info.m_height, 500);
    EXPECT_EQ(info.m_frameCounts[0], 4);
    EXPECT_EQ(info.m_frameCounts[2], 9);
    EXPECT_EQ(info.m_footprints[1], mesh.m_adwFootprints[1]);
    // Unturned, the cells keep their places; a half turn puts column 1 of row 0 at row 3, column 2.
    EXPECT_EQ(info.m_cornerHeights[1][15], 300);
    EXPECT_EQ(info.m_cornerHeights[1][14], 500);
    EXPECT_EQ(info.m_cornerHeights[3][0], 300);
    EXPECT_EQ(info.m_cornerHeights[3][1], 500);
    EXPECT_EQ(info.m_slots[72].position, CShort3(1, 2, 3));
    EXPECT_EQ(info.m_entranceAngle, 64);
    EXPECT_EQ(info.m_exitAngle, 128);
    EXPECT_EQ(info.m_dockAngle, 192);
}

class MeshReload : public MeshFixture
{
};

// Reloading finds the file by the key without the number's digits, however many there are.
TEST_F(MeshReload, CutsEveryDigitOfTheNumber)
{
    for (int32_t number : {7, 42, 1234})
    {
        WriteData("Meshes\\tank.msh", testsupport::TestMeshBuilder().Footprint(0x8000).Bytes());
        CMesh* mesh = CMeshCache::Get("tank", number);
        ASSERT_NE(mesh, nullptr) << number;
        EXPECT_EQ(mesh->m_dwFootprint, 0x8000u);

        WriteData("Meshes\\tank.msh", testsupport::TestMeshBuilder().Footprint(0xCC00).Bytes());
        mesh->Reload();
        EXPECT_EQ(mesh->m_dwFootprint, 0xCC00u) << number;
        EXPECT_EQ(std::string(mesh->m_strName), "tank" + std::to_string(number));
        EXPECT_EQ(mesh->m_nNumber, number);
        EXPECT_EQ(mesh->GetInfo().m_footprints[1] & 0xFFFF, 0xCC00u);
        EXPECT_EQ(CMeshCache::Find(mesh->m_strName), mesh);
        CMeshCache::Release(mesh);
        MeshReleasePreloaded();
        EXPECT_EQ(CMeshCache::GetCount(), 0);
    }
}
