/*
 * Feeds settings files to CProjection::LoadSettings and checks which sets are kept, which one
 * takes effect and what a damaged file leaves behind. The fixture gives each test a temporary
 * directory and its own file system, made the shared instance. Load writes the text to disk, adds
 * the file to that file system and has it read back by its game path.
 */
#include "core/CSWDFileSystem.h"
#include "tests/graphics/CameraFixture.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace
{

class CameraSettings : public CameraFixture
{
protected:
    void SetUp() override
    {
        CameraFixture::SetUp();
        m_dir.UseForProgramPaths();
        std::filesystem::create_directories(m_dir.Path() / "data" / "Interface");
        m_fs.SetOutputFolder((m_dir.Path() / "output").string().c_str());
        CSWDFileSystem::SetInstance(&m_fs);
    }
    void TearDown() override
    {
        // The shared pointer refers to a member of the fixture, so it is cleared before that
        // member is destroyed.
        CSWDFileSystem::SetInstance(nullptr);
        CameraFixture::TearDown();
    }

    // Puts the text into the file system as "Interface\Camera.dat" and reads it.
    int32_t Load(const std::string& text)
    {
        const std::string path = (m_dir.Path() / "data" / "Interface" / "Camera.dat").string();
        testsupport::WriteFileBytes(path, std::vector<unsigned char>(text.begin(), text.end()));
        m_fs.AddFile((m_dir.Path() / "data").string().c_str(), "Interface\\Camera.dat");
        return CProjection::LoadSettings("Interface\\Camera.dat");
    }

    testsupport::TempDir m_dir;
    // Declared after m_dir, so it is destroyed first, while the directory object still exists.
    CSWDFileSystem m_fs;
};

TEST_F(CameraSettings, SetsAreReadSelectedAndStartFromTheSettingsInForce)
{
    // The camera is added before the load because the perspective from the first set is checked on
    // it.
    const int32_t camera = CProjection::AddCamera();
    // Letter case, tabs, trailing blanks, a comment and a word after the keyword are all accepted.
    // "Other things" stands outside a block and ends the reading, so the third block adds no set
    // and the count is two.
    const std::string file = "// camera sets\r\n"
                             "Camera\r\n"
                             "{\r\n"
                             "  ZoomMax 40\r\n"
                             "\tFrictionH   0.3   \r\n"
                             "viewangleauto 1\r\n"
                             "Perspective 3.5\r\n"
                             "}\r\n"
                             "\r\n"
                             "CAMERA second\r\n"
                             "{\r\n"
                             "ZoomMin seven\r\n"
                             "ForceH 0.5\r\n"
                             "}\r\n"
                             "Other things\r\n"
                             "Camera\r\n"
                             "{\r\n"
                             "}\r\n";
    EXPECT_EQ(Load(file), 1);
    ASSERT_EQ(CProjection::GetSettingsCount(), 2);
    // This refers to the settings in force, so after SelectSettings(1) it shows the second set
    // without being fetched again.
    const CActiveCameraSettings& a = CProjection::GetActiveSettings();
    EXPECT_FLOAT_EQ(a.zoomMax, 40.0f);
    EXPECT_FLOAT_EQ(a.frictionH, 0.3f);
    EXPECT_FLOAT_EQ(a.friction, 0.4f);
    EXPECT_EQ(a.viewAngleAuto, 1);
    EXPECT_FLOAT_EQ(CProjection::GetCamera(camera)->perspective, 3.5f);

    // The second set started from the settings in force when it was read, not from the first set.
    EXPECT_EQ(CProjection::SelectSettings(1), 1);
    EXPECT_FLOAT_EQ(a.zoomMax, 30.0f);
    // The word "seven" is not a number and reads as 0; the line is not skipped.
    EXPECT_FLOAT_EQ(a.zoomMin, 0.0f);
    EXPECT_FLOAT_EQ(a.forceH, 0.5f);
    EXPECT_FLOAT_EQ(a.force, 0.12f);
    EXPECT_EQ(a.viewAngleAuto, 0);
    EXPECT_EQ(CProjection::SelectSettings(2), 0);
    EXPECT_EQ(CProjection::SelectSettings(-1), 0);
}

TEST_F(CameraSettings, FilesWithoutACompleteSetLeaveTheSettingsInForce)
{
    struct Case
    {
        const char* text;
        int32_t sets;
    };
    const Case cases[] = {
        {"", 0},
        {"Camera\n", 0},
        {"Nothing here\nCamera\n{\nZoomMax 5\n}\n", 0},
        // A stray line inside a block ends the reading; the sets before it stay.
        {"Camera\n{\nZoomMax 5\n}\nCamera\n{\nZoomMax 6\nstray\n}\n", 1},
        // So does the end of the file inside a block.
        {"Camera\n{\nZoomMax 5\n}\nCamera\n{\nZoomMax 6\n", 1},
        {"Camera\n{\nZoomMax 6", 0},
    };
    for (const Case& t : cases)
    {
        // Put back before each case, so that a 5 or 6 taken over from a failed file would show.
        CProjection::GetActiveSettings().zoomMax = 30.0f;
        EXPECT_EQ(Load(t.text), 0) << t.text;
        // A result of 0 does not mean that no set was kept: a complete block before a broken one
        // still counts as 1, but it is not put in force, so zoomMax stays 30.
        EXPECT_EQ(CProjection::GetSettingsCount(), t.sets) << t.text;
        EXPECT_FLOAT_EQ(CProjection::GetActiveSettings().zoomMax, 30.0f) << t.text;
    }
    EXPECT_EQ(CProjection::LoadSettings("Interface\\Missing.dat"), 0);
    EXPECT_EQ(CProjection::GetSettingsCount(), 0);

    // A "Camera" line not followed by a block is passed over with the line after it.
    EXPECT_EQ(Load("Camera\nzoom\nCamera\n{\nZoomMax 9\n}\n"), 1);
    EXPECT_FLOAT_EQ(CProjection::GetActiveSettings().zoomMax, 9.0f);
}

} // namespace
