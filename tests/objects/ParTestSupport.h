#pragma once

#include "core/CMemoryStream.h"
#include "core/CSWDFileSystem.h"
#include "core/TraceLog.h"
#include "objects/CParamDatabase.h"
#include "tests/support/TempDir.h"
#include "tests/support/TraceLogCapture.h"
#include "tools/partext/ParText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace partest
{

// Hand-made bytes: little-endian words, texts as length and bytes, raw bytes.
class Bytes
{
public:
    Bytes& Int(int32_t value)
    {
        for (int shift = 0; shift < 32; shift += 8)
            m_bytes.push_back(static_cast<uint8_t>(static_cast<uint32_t>(value) >> shift));
        return *this;
    }
    Bytes& Text(std::string_view text)
    {
        Int(static_cast<int32_t>(text.size()));
        // Byte by byte: a range insert here sets off a false stringop-overflow warning in optimised builds.
        m_bytes.reserve(m_bytes.size() + text.size());
        for (char c : text)
            m_bytes.push_back(static_cast<uint8_t>(c));
        return *this;
    }
    Bytes& Raw(std::initializer_list<uint8_t> bytes)
    {
        m_bytes.insert(m_bytes.end(), bytes);
        return *this;
    }
    // Where the next byte goes, to patch a word there later.
    size_t Here() const { return m_bytes.size(); }
    void Patch(size_t at, int32_t value)
    {
        for (int i = 0; i < 4; ++i)
            m_bytes[at + static_cast<size_t>(i)] = static_cast<uint8_t>(static_cast<uint32_t>(value) >> (8 * i));
    }
    const std::vector<uint8_t>& Get() const { return m_bytes; }

private:
    std::vector<uint8_t> m_bytes;
};

// The body bytes of a database given in the text form.
inline std::vector<uint8_t> Body(std::string_view text)
{
    std::string error;
    std::vector<uint8_t> bytes = ParTextToBody(text, &error);
    EXPECT_EQ(error, "");
    return bytes;
}

// A read stream over a copy of some bytes.
class ByteStream
{
public:
    explicit ByteStream(const std::vector<uint8_t>& bytes)
        : m_size(static_cast<int32_t>(bytes.size())), m_block(new uint8_t[bytes.size() + 1])
    {
        std::copy(bytes.begin(), bytes.end(), m_block);
        m_stream.Open(&m_block, &m_size, CStream::ModeRead);
    }
    ~ByteStream()
    {
        m_stream.Close();
        delete[] m_block;
    }
    ByteStream(const ByteStream&) = delete;
    ByteStream& operator=(const ByteStream&) = delete;

    CStream& operator*() { return m_stream; }
    CStream* operator->() { return &m_stream; }

private:
    int32_t m_size;
    uint8_t* m_block;
    CMemoryStream m_stream;
};

// The bytes a Save writes.
template <class T>
std::vector<uint8_t> Saved(T& object)
{
    uint8_t* block = nullptr;
    int32_t size = 0;
    {
        CMemoryStream stream(&block, &size, CStream::ModeWrite);
        EXPECT_EQ(object.Save(stream), 1);
    }
    std::vector<uint8_t> bytes(block, block + size);
    delete[] block;
    return bytes;
}

// The bytes that write(stream) writes.
template <class Write>
std::vector<uint8_t> Written(Write write)
{
    uint8_t* block = nullptr;
    int32_t size = 0;
    {
        CMemoryStream stream(&block, &size, CStream::ModeWrite);
        write(static_cast<CStream&>(stream));
        EXPECT_TRUE(stream.IsGood());
    }
    std::vector<uint8_t> bytes(block, block + size);
    delete[] block;
    return bytes;
}

// Empties the process-wide database and reads one body into it as the loader does.
inline void LoadBody(const std::vector<uint8_t>& body)
{
    CParamDatabase& database = CParamDatabase::Instance();
    database.Empty();
    ByteStream stream(body);
    EXPECT_EQ(database.ReadParFile(*stream, "test.par"), 1);
    database.RunLoadSteps();
}

inline void LoadText(std::string_view text)
{
    std::string error;
    EXPECT_TRUE(LoadParTextIntoDatabase(text, &error)) << error;
}

// The trace log of the test's own while it lives.
using TraceCapture = testsupport::TraceLogCapture;

// Parameter files (entry header with a file id, compressed body) in a file system of their own, made the program's
// file system for the test; the database is emptied before and after.
class DatabaseFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_dir.UseForProgramPaths();
        CSWDFileSystem::SetInstance(&m_fs);
        CParamDatabase::Instance().Empty();
    }
    void TearDown() override
    {
        CParamDatabase::Instance().Empty();
        CSWDFileSystem::SetInstance(nullptr);
    }

    // Writes a file of the text under its virtual name with the file id {n, 0, ...} and registers it.
    CGuid AddFile(const std::string& name, std::string_view text, uint8_t n, bool supplementary = false)
    {
        CParFile file;
        std::string error;
        EXPECT_TRUE(ParseParText(text, file, error)) << error;
        file.hasGuid = true;
        uint8_t bytes[16] = {n};
        file.guid = CGuid::FromBytes(bytes);
        file.supplementary = supplementary;
        std::string slashed = name;
        std::replace(slashed.begin(), slashed.end(), '\\', '/');
        const std::filesystem::path path = m_dir.Path() / "data" / slashed;
        std::filesystem::create_directories(path.parent_path());
        const std::vector<uint8_t> content = BuildParFile(file);
        testsupport::WriteFileBytes(path.string(), std::vector<unsigned char>(content.begin(), content.end()));
        m_fs.AddFile((m_dir.Path() / "data").string().c_str(), name.c_str());
        return file.guid;
    }

    static CGuid UnknownId()
    {
        uint8_t bytes[16] = {0xEE, 0xEE};
        return CGuid::FromBytes(bytes);
    }

    static int Load(std::initializer_list<CGuid> ids)
    {
        CRecord16Array list;
        for (const CGuid& id : ids)
            list.Add(id);
        return LoadParamDatabase(list);
    }

    testsupport::TempDir m_dir;
    CSWDFileSystem m_fs;
};

} // namespace partest
