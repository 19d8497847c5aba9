// The tunnel profiles file.
#include "core/CMemoryStream.h"
#include "graphics/terrain/TunnelProfiles.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace graphicstest
{
namespace
{

// Feeds profile text through an in-memory stream into the global tunnel table and checks what each
// accepted or rejected text leaves there. The fixture saves the table, blanks it for the test and
// puts it back afterwards, since the reader writes to that one shared table. Read supplies the
// text and returns the reader's result, while Point looks into the table that was filled. The last
// tests write a table out as text and read it back, and try to load a file that is absent.
class TunnelProfilesFile : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_saved = TunnelProfiles();
        TunnelProfiles() = TunnelProfileTable{};
    }
    void TearDown() override { TunnelProfiles() = m_saved; }

    static int32_t Read(const std::string& text)
    {
        int32_t size = static_cast<int32_t>(text.size());
        // One byte more than the text is allocated, but the stream is told the text's own size, so
        // an empty text gives a stream of length 0.
        auto* block = new uint8_t[text.size() + 1];
        std::memcpy(block, text.data(), text.size());
        int32_t result = 0;
        {
            // The stream is given the addresses of the block and its size, so this inner scope
            // ends its life before the block is freed.
            CMemoryStream stream(&block, &size, CStream::ModeRead);
            result = ReadTunnelProfiles(stream);
        }
        delete[] block;
        return result;
    }

    // The indices are not checked: n must be below TunnelCount and i below TunnelPointCount.
    static const TunnelPoint& Point(int32_t n, int32_t i) { return TunnelProfiles()[static_cast<size_t>(n)].points[i]; }

private:
    TunnelProfileTable m_saved{};
};

bool SamePoint(const TunnelPoint& a, const TunnelPoint& b)
{
    // The floats are compared exactly, so the round trip below demands text with enough digits to
    // restore each value.
    return a.offset == b.offset && a.height == b.height && a.row == b.row && a.brightness == b.brightness &&
           a.extra == b.extra;
}

TEST_F(TunnelProfilesFile, FilesAndWhatTheyLeaveInTheTable)
{
    const struct
    {
        const char* name;
        std::string text;
        // 1 means that the text was complete up to its last brace. On 0 the tunnels already read
        // stay in the table, but the rest is not filled: offset0 is 0.25 while offset63 is still
        // 0.
        int32_t result;
        // Tunnel 0 point 0 offset, tunnel 63 point 5 offset, tunnel 5 point 3 height, tunnel 0 light 1 present.
        float offset0;
        float offset63;
        float height5;
        int32_t light;
    } cases[] = {
        {"only tunnel 0 fills all 64", "Tunnels\n{\nTunnel 0\n{\nPoint 0,0.25,0,0,1,0.5\n}\n}\n", 1, 0.25f, 0.25f,
         0.0f, 0},
        {"comments, blanks and tabs", "// head\n  Tunnels\r\n{\n//x\n\t Tunnel 0\n// y\n{\n\nPoint 0,0.25,0,0,1,0.5\n"
                                      "//z\n}\n// end\n}",
         1, 0.25f, 0.25f, 0.0f, 0},
        {"lower-case keywords", "tunnels\n{\ntunnel 0\n{\npoint 0,0.25,0,0,1,0.5\nlight1 0,0,1,1,1\n}\n}\n", 1, 0.25f,
         0.25f, 0.0f, 1},
        {"later tunnels copy the one before", "Tunnels\n{\nTunnel 0\n{\nPoint 0,0.25\n}\nTunnel 5\n{\nPoint 0,0.5,2\n}\n}\n",
         1, 0.25f, 0.5f, 2.0f, 0},
        {"tunnel 64 and point 6 are ignored",
         "Tunnels\n{\nTunnel 64\n{\nPoint 0,9\n}\nTunnel 0\n{\nPoint 6,9\nPoint 0,0.25\n}\nTunnel -1\n{\n}\n}\n", 1,
         0.25f, 0.25f, 0.0f, 0},
        {"tunnel without brace stops", "Tunnels\n{\nTunnel 0\n{\nPoint 0,0.25\n}\nTunnel 1\nPoint 0,9\n}\n", 0, 0.25f,
         0.0f, 0.0f, 0},
        {"end of file inside a tunnel", "Tunnels\n{\nTunnel 0\n{\nPoint 0,0.25\n", 0, 0.25f, 0.0f, 0.0f, 0},
        {"end of file before the last brace", "Tunnels\n{\nTunnel 0\n{\nPoint 0,0.25\n}\n", 0, 0.25f, 0.0f, 0.0f, 0},
        {"wrong first line", "Tunnel\n{\nTunnel 0\n{\nPoint 0,0.25\n}\n}\n", 0, 0.0f, 0.0f, 0.0f, 0},
        {"wrong second line", "Tunnels\nTunnel 0\n{\nPoint 0,0.25\n}\n}\n", 0, 0.0f, 0.0f, 0.0f, 0},
        {"empty", "", 0, 0.0f, 0.0f, 0.0f, 0},
    };
    for (const auto& c : cases)
    {
        // Each case needs a blank table, or values left by the case before would hide a text that
        // set nothing.
        TunnelProfiles() = TunnelProfileTable{};
        EXPECT_EQ(Read(c.text), c.result) << c.name;
        EXPECT_FLOAT_EQ(Point(0, 0).offset, c.offset0) << c.name;
        EXPECT_FLOAT_EQ(Point(63, 5).offset, c.offset63) << c.name;
        EXPECT_FLOAT_EQ(Point(5, 3).height, c.height5) << c.name;
        EXPECT_EQ(TunnelProfiles()[0].light1.present, c.light) << c.name;
    }
}

TEST_F(TunnelProfilesFile, PointsAreCompletedAndValuesReadAsWritten)
{
    // The two lights use different separators, an equals sign and a space, and the second gives
    // one value out of five. Tunnel 1 leaves out point 0 to show where its first points come from.
    ASSERT_EQ(Read("Tunnels\n{\nTunnel 0\n{\nPoint 0,0.1,0.2,0.3,0.4,0.5\nLight1=1,2,0.5,0.25,2\n"
                   "Light2 1\n}\nTunnel 1\n{\nPoint 2,0.3\n}\n}\n"),
              1);
    // Point 0 copied up; both light forms read, missing values 0.
    for (int32_t i = 1; i < TunnelPointCount; ++i)
        EXPECT_TRUE(SamePoint(Point(0, i), Point(0, 0))) << i;
    // The file holds this value as a fraction and the table holds it times 255; the brightness is
    // kept as written.
    EXPECT_FLOAT_EQ(Point(0, 0).extra, 0.5f * 255.0f);
    EXPECT_FLOAT_EQ(Point(0, 0).brightness, 0.4f);
    const TunnelLight& l1 = TunnelProfiles()[0].light1;
    EXPECT_EQ(l1.present, 1);
    EXPECT_FLOAT_EQ(l1.values[2], 0.5f);
    EXPECT_FLOAT_EQ(l1.values[4], 2.0f);
    const TunnelLight& l2 = TunnelProfiles()[0].light2;
    EXPECT_EQ(l2.present, 1);
    EXPECT_FLOAT_EQ(l2.values[0], 1.0f);
    EXPECT_FLOAT_EQ(l2.values[1], 0.0f);
    // Tunnel 1 without point 0: the default point, then point 2, copied to 3..5.
    EXPECT_FLOAT_EQ(Point(1, 0).offset, 0.0f);
    EXPECT_FLOAT_EQ(Point(1, 0).brightness, 1.0f);
    EXPECT_FLOAT_EQ(Point(1, 0).extra, 127.5f);
    EXPECT_TRUE(SamePoint(Point(1, 1), Point(1, 0)));
    // Point 2 set only its offset, so its missing height is 0, and the points after it copy it as
    // it stands.
    EXPECT_FLOAT_EQ(Point(1, 5).offset, 0.3f);
    EXPECT_FLOAT_EQ(Point(1, 5).height, 0.0f);
    // A tunnel with its own block does not inherit the lights of the tunnel before it, unlike a
    // tunnel that the file leaves out.
    EXPECT_EQ(TunnelProfiles()[1].light1.present, 0);
}

TEST_F(TunnelProfilesFile, WrittenTextReadsBackTheSameTable)
{
    TunnelProfileTable table{};
    for (int32_t n = 0; n < TunnelCount; ++n)
    {
        TunnelRecord& r = table[static_cast<size_t>(n)];
        for (int32_t i = 0; i < TunnelPointCount; ++i)
        {
            // The last value is a multiple of 31.875, which divided by 255 is a whole number of
            // eighths. Eighths are exact in binary, so the scaling in both directions loses
            // nothing.
            r.points[i] = {0.01f * static_cast<float>(n + i), 0.1f * static_cast<float>(i), 0.2f * static_cast<float>(i),
                           1.0f - 0.1f * static_cast<float>(i), 0.0f, 255.0f * 0.125f * static_cast<float>(i % 8)};
        }
        // The two remainders give all four combinations: tunnel 0 has the second light alone, 1
        // the first alone, 2 neither and 3 both.
        r.light1.present = n % 2;
        r.light1.values[2] = 0.75f;
        r.light2.present = n % 3 == 0 ? 1 : 0;
        r.light2.values[4] = 0.5f;
    }
    ASSERT_EQ(Read(TunnelProfilesText(table)), 1);
    for (int32_t n = 0; n < TunnelCount; ++n)
    {
        const TunnelRecord& a = table[static_cast<size_t>(n)];
        const TunnelRecord& b = TunnelProfiles()[static_cast<size_t>(n)];
        for (int32_t i = 0; i < TunnelPointCount; ++i)
            EXPECT_TRUE(SamePoint(a.points[i], b.points[i])) << n << " " << i;
        EXPECT_EQ(a.light1.present, b.light1.present) << n;
        EXPECT_EQ(a.light2.present, b.light2.present) << n;
        // Absent lights were given values too, but only those of present lights are required to
        // survive, so the bytes are compared for present lights alone.
        if (a.light1.present != 0)
        {
            EXPECT_EQ(std::memcmp(a.light1.values, b.light1.values, sizeof(a.light1.values)), 0) << n;
        }
        if (a.light2.present != 0)
        {
            EXPECT_EQ(std::memcmp(a.light2.values, b.light2.values, sizeof(a.light2.values)), 0) << n;
        }
    }
}

TEST_F(TunnelProfilesFile, AMissingFileChangesNothing)
{
    // A marker in the table shows that a failed load neither clears it nor fills it with defaults.
    TunnelProfiles()[3].points[2].offset = 0.5f;
    EXPECT_EQ(LoadTunnelProfiles(), 0);
    EXPECT_FLOAT_EQ(Point(3, 2).offset, 0.5f);
}

} // namespace
} // namespace graphicstest
