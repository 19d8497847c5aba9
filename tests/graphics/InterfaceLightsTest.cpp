// The interface lights file and the lights of lit rectangles.
#include "graphics/frame/InterfaceLights.h"

#include "graphics/device/ScreenVertex.h"
#include "tests/graphics/FrameFixture.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

class InterfaceLights : public ::testing::Test
{
protected:
    // The light tables are global, so they are reset here to keep one test's lights out of the
    // next.
    ~InterfaceLights() override { LoadLights(nullptr); }

    static void Load(const std::string& text)
    {
        frametest::TextStream stream(text);
        // The result is 1 for every text these tests load, even one without a lights section or
        // with a missing end.
        EXPECT_EQ(LoadLightsFrom(&stream, "Interface\\Set.ild"), 1);
    }

    // Three colour numbers, then three of position. The row number serves as the first colour
    // component, so a check can tell which line ended up in which table row.
    static std::string Row(int32_t i) { return "ColorAndPos " + std::to_string(i) + ",0.5,0.25,0.1,0.2,0.3\n"; }

    frametest::TraceFile trace;
};

TEST_F(InterfaceLights, RowZeroOfEachLightBecomesCurrent)
{
    std::string light0 = "Light0\n{\n";
    for (int32_t i = 0; i < 8; ++i)
        light0 += Row(i + 1);
    Load("Lights\n{\n" + light0 + "}\nLight2\n{\nColor 0.2,0.3,0.4\n}\n}\n");
    const InterfaceLightTables& t = GetInterfaceLights();
    EXPECT_FLOAT_EQ(t.color0[7][0], 8.0f);
    EXPECT_FLOAT_EQ(t.position0[7][2], 0.3f);
    const ScreenLights& lights = GetScreenLights();
    // The matrix holds three colour components for each light in turn: 0 to 2 for light 0, 3 to 5
    // for light 1 and 6 to 8 for light 2.
    EXPECT_FLOAT_EQ(lights.matrix[0], 1.0f);
    EXPECT_FLOAT_EQ(lights.matrix[1], 0.5f);
    EXPECT_FLOAT_EQ(lights.x[0], 0.1f);
    EXPECT_FLOAT_EQ(lights.radius[0], 0.3f);
    // Light 1 kept its reset rows: black at the origin.
    EXPECT_FLOAT_EQ(lights.matrix[3], 0.0f);
    EXPECT_FLOAT_EQ(lights.radius[1], 0.0f);
    // Light 2 lights everything alike.
    EXPECT_FLOAT_EQ(lights.matrix[6], 0.2f);
    EXPECT_FLOAT_EQ(lights.matrix[8], 0.4f);
    EXPECT_FLOAT_EQ(lights.matrix[9], 0.0f);
}

// A light block takes eight lines whatever they hold, so a block with fewer rows eats into the
// text behind it.
TEST_F(InterfaceLights, ShortBlockTakesTheLinesAfterIt)
{
    std::string five;
    for (int32_t i = 0; i < 5; ++i)
        five += Row(i + 1);
    // Row 5 takes the block's "}", rows 6 and 7 the two headers after it and the block's last read the "{" of
    // light 1.
    Load("Lights\n{\nLight0\n{\n" + five + "}\nLight1\nLight1\n{\n" + Row(9) + "}\n}\n");
    const InterfaceLightTables& t = GetInterfaceLights();
    EXPECT_FLOAT_EQ(t.color0[4][0], 5.0f);
    // Row 5 was given the "}" line, which holds no numbers, and so keeps its reset value.
    EXPECT_FLOAT_EQ(t.color0[5][0], 0.0f);
    // So the rows of light 1 are ordinary lines, and their "}" ends the section.
    EXPECT_FLOAT_EQ(t.color1[0][0], 0.0f);
}

TEST_F(InterfaceLights, HeaderNumbers)
{
    // Light 3 is ignored with its block; the block's "}" ends the section, so the later light 1 is not read.
    Load("Lights\n{\nLight3\n{\n" + Row(3) + "}\nLight1\n{\n" + Row(1) + "}\n}\n");
    EXPECT_FLOAT_EQ(GetInterfaceLights().color1[0][0], 0.0f);
    EXPECT_FLOAT_EQ(GetInterfaceLights().color0[0][0], 0.0f);

    // A second light 0 overwrites the first (full blocks, so each ends at its own "}").
    const auto block = [](int32_t value) {
        // Eight rows fill the block exactly; with fewer, the header of the second light 0 would be
        // taken as a row of the first.
        std::string rows = "Light0\n{\n";
        for (int32_t i = 0; i < 8; ++i)
            rows += Row(value);
        return rows + "}\n";
    };
    Load("Lights\n{\n" + block(1) + block(2) + "}\n");
    EXPECT_FLOAT_EQ(GetScreenLights().matrix[0], 2.0f);
}

TEST_F(InterfaceLights, IncompleteNumbersEndTheBlock)
{
    // The second row has two numbers of six. Row 0 is kept, but reading stops there, so the
    // complete line after it doesn't reach row 2.
    Load("Lights\n{\nLight0\n{\n" + Row(1) + "ColorAndPos 2,2\n" + Row(3) + "}\n}\n");
    const InterfaceLightTables& t = GetInterfaceLights();
    EXPECT_FLOAT_EQ(t.color0[0][0], 1.0f);
    EXPECT_FLOAT_EQ(t.color0[1][0], 0.0f);
    EXPECT_FLOAT_EQ(t.color0[2][0], 0.0f);
}

TEST_F(InterfaceLights, ResetsWithoutAFile)
{
    Load("Lights\n{\nLight0\n{\n" + Row(1) + "}\n}\n");
    // A null name loads nothing and puts back the reset state: lights 0 and 1 black, light 2
    // white.
    EXPECT_EQ(LoadLights(nullptr), 1);
    const ScreenLights& lights = GetScreenLights();
    EXPECT_FLOAT_EQ(lights.matrix[0], 0.0f);
    EXPECT_FLOAT_EQ(lights.matrix[6], 1.0f);
    EXPECT_FLOAT_EQ(lights.matrix[7], 1.0f);
    EXPECT_FLOAT_EQ(lights.matrix[8], 1.0f);
    // A text without a lights section ends in the same reset state.
    Load("Something else\n{\n}\n");
    EXPECT_FLOAT_EQ(GetScreenLights().matrix[6], 1.0f);
}

TEST_F(InterfaceLights, FileEndingInsideTheSectionStops)
{
    Load("Lights\n{\nLight0\n{\n" + Row(4));
    // The row read before the text broke off still becomes current; the missing end is only
    // reported in the trace.
    EXPECT_FLOAT_EQ(GetScreenLights().matrix[0], 4.0f);
    EXPECT_NE(trace.Text().find("Interface lights Interface\\Set.ild end before their closing \"}\""),
              std::string::npos);
}

TEST_F(InterfaceLights, TheWrittenTextReadsBackToTheSameTables)
{
    InterfaceLightTables tables;
    for (int32_t row = 0; row < InterfaceLightTables::Rows; ++row)
        for (int32_t k = 0; k < 3; ++k)
        {
            // The values are multiples of 1/16, which a float holds exactly, so a difference after
            // reading comes from the text and not from rounding here. This table varies by row and
            // component, which would show mixed-up rows or columns.
            tables.color0[row][k] = 0.125f * static_cast<float>(row + k);
            tables.position0[row][k] = 0.5f + 0.0625f * static_cast<float>(k);
            tables.color1[row][k] = 0.25f * static_cast<float>(k);
            tables.position1[row][k] = 0.75f - 0.125f * static_cast<float>(row);
            tables.color2[row][k] = 0.375f;
        }
    Load(WriteLightsText(tables));
    const InterfaceLightTables& read = GetInterfaceLights();
    for (int32_t row = 0; row < InterfaceLightTables::Rows; ++row)
        for (int32_t k = 0; k < 3; ++k)
        {
            EXPECT_FLOAT_EQ(read.color0[row][k], tables.color0[row][k]) << row;
            EXPECT_FLOAT_EQ(read.position0[row][k], tables.position0[row][k]) << row;
            EXPECT_FLOAT_EQ(read.color1[row][k], tables.color1[row][k]) << row;
            EXPECT_FLOAT_EQ(read.position1[row][k], tables.position1[row][k]) << row;
            EXPECT_FLOAT_EQ(read.color2[row][k], tables.color2[row][k]) << row;
        }
    // The written text must also be complete: a missing closing "}" would leave a message here.
    EXPECT_TRUE(trace.Text().empty());
}

} // namespace
