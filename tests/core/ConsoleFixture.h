/*
 * Lets console tests run without disk or settings. SetUp makes the fixture's console the global
 * instance and hooks both of its ends: printed text lands in output, and requests for script files
 * are answered from the files map, with null for a name it lacks. A test fills files before a
 * command opens them and fetches the text with TakeOutput, which empties it for the next check.
 */
#pragma once

#include "core/CConsole.h"
#include "core/CStream.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

// A memory stream that owns its bytes.
class OwnedMemoryStream : public CMemoryStream
{
public:
    OwnedMemoryStream(const std::string& bytes, uint32_t flags)
    {
        m_size = static_cast<int32_t>(bytes.size());
        m_buffer = new uint8_t[bytes.size() + 1];
        std::copy(bytes.begin(), bytes.end(), m_buffer);
        Open(&m_buffer, &m_size, flags, m_size);
    }
    ~OwnedMemoryStream() override
    {
        // Closed before the buffer is freed, because the stream was opened on the addresses of
        // these two members.
        Close();
        delete[] m_buffer;
    }

private:
    uint8_t* m_buffer = nullptr;
    int32_t m_size = 0;
};

// A console without settings, its output collected as narrow text, and scripts served from memory.
class ConsoleFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CConsole::SetInstance(&console);
        console.SetOutput(
            [this](const char16_t* text)
            {
                // Each UTF-16 unit from 0x80 up becomes one '?', so a surrogate pair shows as two.
                for (; *text != u'\0'; ++text)
                    output += static_cast<char>(*text < 0x80 ? *text : '?');
            });
        console.SetFileOpener(
            [this](const char* name) -> std::unique_ptr<CStream>
            {
                auto found = files.find(name);
                if (found == files.end())
                    return nullptr;
                return std::make_unique<OwnedMemoryStream>(found->second, CStream::ModeRead);
            });
    }
    void TearDown() override { CConsole::SetInstance(nullptr); }

    std::string TakeOutput()
    {
        std::string text = output;
        output.clear();
        return text;
    }

    CConsole console;
    std::string output;
    std::map<std::string, std::string> files;
};
