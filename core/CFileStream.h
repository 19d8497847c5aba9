#pragma once

#include "core/CStream.h"
#include "platform/File.h"

#include <cstdint>
#include <string>

// A stream over a region of a file. Paths may use backslashes; they are mapped to the platform's separator.
class CFileStream : public CStream
{
public:
    CFileStream();
    CFileStream(const char* path, uint32_t flags, int32_t offset = 0, int32_t length = -1);
    ~CFileStream() override;

    // Reading starts at offset and delivers at most length bytes (-1: to the end of the file). Writing empties the
    // file unless ModeKeep is given, and creates the folders of the path first.
    int Open(const char* path, uint32_t flags, int32_t offset = 0, int32_t length = -1);
    int Close() override;
    // Size of the open file in bytes; -1 when none is open.
    int32_t GetFileSize() const;
    // 0 not opened for reading text, 1 8-bit text, 2 UTF-16 text whose byte-order mark was consumed.
    int32_t GetTextEncoding() const { return m_textEncoding; }
    CStr TraceName() const override { return CStr(m_path.c_str()); }
    // While set, a text stream passes bytes unchanged (entry headers are binary records at the start of text files).
    void SetRawBytes(bool raw) { m_rawBytes = raw; }

protected:
    int RawRead(void* buffer, int32_t& count, int32_t position) override;
    int RawWrite(const void* buffer, int32_t& count, int32_t position) override;
    int RawFlush() override;

private:
    // Line ends are converted on the bytes of the file itself, which a compressed stream does not hold as text.
    bool ConvertsLineEnds() const;

    platform::File m_file;
    std::string m_path; // as given to Open, for trace lines
    int32_t m_textEncoding = 0;
    bool m_rawBytes = false;
};

// Creates every folder named in the path up to its last separator (backslash or slash); a UNC path's server and
// share are skipped. Existing folders and failures are ignored; 0 only for an incomplete UNC path.
int CreateDirectories(const char* path);
