#pragma once

#include "core/CMemoryStream.h"

#include <cstdint>
#include <cstring>
#include <string>

namespace testsupport
{

// A read stream over a copy of a text (or any bytes) of its own.
class TextStream : public CMemoryStream
{
public:
    explicit TextStream(const std::string& text)
        : m_buffer(new uint8_t[text.size() + 1]), m_size(static_cast<int32_t>(text.size()))
    {
        std::memcpy(m_buffer, text.data(), text.size());
        Open(&m_buffer, &m_size, ModeRead);
    }
    ~TextStream() override
    {
        Close();
        delete[] m_buffer;
    }
    TextStream(const TextStream&) = delete;
    TextStream& operator=(const TextStream&) = delete;

private:
    uint8_t* m_buffer;
    int32_t m_size;
};

} // namespace testsupport
