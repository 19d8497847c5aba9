#pragma once

#include <string>

namespace platform
{

// A shared library of the system opened at run time by its file name (e.g. "libmpg123.so.0"); closed with the
// object. Symbol answers null when the library is not open or has no such name.
class SharedLibrary
{
public:
    explicit SharedLibrary(const std::string& fileName);
    ~SharedLibrary();
    SharedLibrary(const SharedLibrary&) = delete;
    SharedLibrary& operator=(const SharedLibrary&) = delete;

    bool IsOpen() const { return m_handle != nullptr; }
    void* Symbol(const char* name) const;

private:
    void* m_handle = nullptr;
};

} // namespace platform
