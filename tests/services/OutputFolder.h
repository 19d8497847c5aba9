#pragma once

#include "core/CSWDFileSystem.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

// A file system whose output folder (where the game writes, and reads back what it wrote) is a fresh folder.
class OutputFolder : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_dir.UseForProgramPaths();
        m_fs.SetOutputFolder(m_dir.Path().string().c_str());
        CSWDFileSystem::SetInstance(&m_fs);
    }
    void TearDown() override { CSWDFileSystem::SetInstance(nullptr); }

    testsupport::TempDir m_dir;
    CSWDFileSystem m_fs;
};
