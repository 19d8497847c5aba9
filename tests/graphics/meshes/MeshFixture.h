#pragma once

#include "core/CArchiveWriter.h"
#include "core/CSWDFileSystem.h"
#include "core/TraceLog.h"
#include "graphics/meshes/CMeshCache.h"
#include "graphics/meshes/MeshTextureFolders.h"
#include "graphics/meshes/StaticMeshLods.h"
#include "tests/support/FakeTextures.h"
#include "tests/support/TempDir.h"
#include "tests/support/meshes/TestMeshBuilder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

// Meshes over a fresh file system with loose data files, the fake texture manager, and a cache that must be empty
// again when the test ends.
class MeshFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_dir.UseForProgramPaths();
        std::filesystem::create_directories(m_dir.Path() / "data");
        m_fs.SetOutputFolder((m_dir.Path() / "output").string().c_str());
        CSWDFileSystem::SetInstance(&m_fs);
        ResetMeshTextureFolders();
        ResetDrawTypeLods();
        CMeshCache::SetPreload(1);
        OpenTraceLog(m_dir.Path().c_str());
    }
    void TearDown() override
    {
        CloseTraceLog();
        MeshReleasePreloaded();
        EXPECT_EQ(CMeshCache::GetCount(), 0) << "meshes left in the cache";
        CMeshCache::SetPreload(1);
        ResetDrawTypeLods();
        ResetMeshTextureFolders();
        CSWDFileSystem::SetInstance(nullptr);
    }

    // What the trace log holds so far.
    std::string Trace() const
    {
        const auto bytes = testsupport::ReadFileBytes((m_dir.Path() / "testhost-Trace.txt").string());
        return std::string(bytes.begin(), bytes.end());
    }

    std::string Root() const { return (m_dir.Path() / "data").string(); }

    // A loose data file under its virtual name (backslashes between folders).
    void WriteData(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        std::string slashed = name;
        std::replace(slashed.begin(), slashed.end(), '\\', '/');
        const auto path = m_dir.Path() / "data" / slashed;
        std::filesystem::create_directories(path.parent_path());
        testsupport::WriteFileBytes(path.string(), std::vector<unsigned char>(bytes.begin(), bytes.end()));
        m_fs.AddFile(Root().c_str(), name.c_str());
    }

    // A texture file the fake texture manager loads.
    void WriteTexture(const std::string& name)
    {
        WriteData(name, {'t', 'e', 'x', 0});
        m_textures.AddFile(name);
    }

    // An archive of mesh files with type words.
    void WriteArchive(const std::string& name, const std::vector<CArchiveWriter::Entry>& entries)
    {
        CArchiveWriter writer;
        writer.entries = entries;
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(writer.Build(bytes));
        WriteData(name, bytes);
    }

    static CArchiveWriter::Entry Entry(const char* name, const std::vector<uint8_t>& bytes, uint32_t typeWord)
    {
        CArchiveWriter::Entry entry;
        entry.name = name;
        entry.data = bytes;
        entry.typeWord = typeWord;
        entry.compress = true;
        return entry;
    }

    testsupport::TempDir m_dir;
    CSWDFileSystem m_fs;
    testsupport::FakeTextures m_textures;
};
