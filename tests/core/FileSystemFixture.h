/*
 * Gives each test its own temporary data folder and a file system to register files from it. Tests
 * write loose files or archives there with chosen years, add them to the file system, and read
 * them back by virtual name. Fixed years matter because the file system compares times when two
 * sources offer the same name.
 */
#pragma once

#include "core/CArchiveWriter.h"
#include "core/CSWDFileSystem.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <vector>

// A file system over a fresh data root and output folder, made the program's current one for the test.
class FileSystemFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_dir.UseForProgramPaths();
        std::filesystem::create_directories(m_dir.Path() / "data");
        m_fs.SetOutputFolder((m_dir.Path() / "output").string().c_str());
        CSWDFileSystem::SetInstance(&m_fs);
    }
    // Clears the current instance while m_fs still exists, since the members are destroyed only
    // after TearDown.
    void TearDown() override { CSWDFileSystem::SetInstance(nullptr); }

    std::string Root() const { return (m_dir.Path() / "data").string(); }
    std::string DataPath(const std::string& name) const { return (m_dir.Path() / "data" / name).string(); }

    // Writes a loose file under the data root with the given modification year.
    void WriteLoose(const std::string& name, const std::vector<unsigned char>& bytes, int year = 2020)
    {
        // Virtual names use backslashes, which are ordinary characters in a POSIX file name;
        // without the change no subfolder would be made.
        std::string slashed = name;
        std::replace(slashed.begin(), slashed.end(), '\\', '/');
        const auto path = m_dir.Path() / "data" / slashed;
        std::filesystem::create_directories(path.parent_path());
        testsupport::WriteFileBytes(path.string(), bytes);
        // Must follow the write, which would set the time to now.
        SetYear(path.string(), year);
    }

    static int64_t UnixSecondsOfYear(int year)
    {
        using namespace std::chrono;
        return duration_cast<std::chrono::seconds>(sys_days{std::chrono::year{year} / 1 / 1}.time_since_epoch())
            .count();
    }

    static void SetYear(const std::string& path, int year)
    {
        timespec times[2] = {};
        times[0].tv_sec = times[1].tv_sec = static_cast<time_t>(UnixSecondsOfYear(year));
        utimensat(AT_FDCWD, path.c_str(), times, 0);
    }

    // The stored file time of 1 January of a year.
    static uint64_t FileTimeOfYear(int year)
    {
        // Seconds since 1970 are moved to the 1601 epoch and counted in units of 100 ns: for 2020,
        // (1577836800 + 11644473600) * 10000000.
        return static_cast<uint64_t>(UnixSecondsOfYear(year) + 11644473600LL) * 10000000ULL;
    }

    static CArchiveWriter::Entry MakeEntry(const char* name, const std::string& text, bool compress = false)
    {
        CArchiveWriter::Entry entry;
        entry.name = name;
        entry.data.assign(text.begin(), text.end());
        entry.compress = compress;
        return entry;
    }

    std::string ReadVirtual(const char* name, uint32_t flags = 0x0001);

    testsupport::TempDir m_dir;
    CSWDFileSystem m_fs;
};
