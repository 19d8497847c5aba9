#pragma once

#include "core/CGuid.h"
#include "core/CStr.h"
#include "core/CStream.h"
#include "core/Format.h"

#include <cstdint>
#include <string>

// A stream over one file of the virtual file system. Read: the file wherever it lies (a loose file, the body
// after an entry header, an archive entry), inflated when stored compressed. Write: a file under the output
// folder that enters the file system when it is closed without error.
class CSWDFile : public CFileStream
{
public:
    CSWDFile();
    CSWDFile(const char* name, uint32_t flags);
    CSWDFile(const CGuid& guid, uint32_t flags);
    ~CSWDFile() override;

    // 1 when the file was opened, else 0. Names written must stay inside the output folder and must not end in
    // PartSuffix. A new file is written as NAME.part beside the file it replaces; a NAME.part left by a write that
    // never finished (the program was killed) is replaced or removed by the next write of the name.
    int open(const char* name, uint32_t flags);
    // 1 when the file closed without error; a written file then replaces the file of its name and is registered.
    // A written file that fails leaves the file it was to replace as it was.
    int Close() override;

    template <class... Args>
    static int OpenReadF(CSWDFile& file, const char* folder, const char* format, const Args&... args);

    // Bytes of content: the opened region of a loose file without header, else the record's size (-1 for a file
    // of its own with a header), less a consumed byte-order mark.
    int32_t GetLength() const { return m_length; }
    // 0, 1 (8-bit text) or 2 (UTF-16 text whose byte-order mark was consumed) for files opened in text mode.
    int32_t GetTextEncoding() const;
    const CStr& GetName() const { return m_name; }
    CStr TraceName() const override { return m_traceName; }

    // What a file being written is called until it is complete: its name and this.
    static constexpr const char* PartSuffix = ".part";
    // Whether a name is that of a file being written (or left unfinished): never a file of the file system.
    static bool IsPartName(const char* name);

private:
    CStr m_name;
    CStr m_traceName;       // the name given to open, for trace lines
    std::string m_physical;  // the file being written
    std::string m_temporary; // where it is written until it closes (empty: in place)
    int32_t m_length = 0;
    int32_t m_encoding = -1; // set for files whose region the base stream does not see as text
    bool m_writing = false;
};

// Joins a folder and a formatted file name with a backslash. The folder is taken as it stands (a "%" in it is an
// ordinary character); only the format reads the arguments.
CStr& FormatPathText(CStr& out, const char* folder, const CStr& file);

template <class... Args>
CStr& FormatPath(CStr& out, const char* folder, const char* format, const Args&... args)
{
    const bool hasFormat = format != nullptr && *format != '\0';
    return FormatPathText(out, folder, hasFormat ? StrFormat(format, args...) : CStr());
}

template <class... Args>
CStr& FormatPathF(CStr& out, const char* folder, const char* format, const Args&... args)
{
    return FormatPath(out, folder, format, args...);
}

template <class... Args>
int CSWDFile::OpenReadF(CSWDFile& file, const char* folder, const char* format, const Args&... args)
{
    CStr name;
    FormatPath(name, folder, format, args...);
    return file.open(name, CStream::ModeRead);
}
