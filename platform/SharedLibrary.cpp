/*
 * Opens a library with all its symbols resolved at once and kept out of the global scope; a failed
 * load leaves a null handle, which Symbol and the destructor check.
 */
#include "platform/SharedLibrary.h"

#include <dlfcn.h>

namespace platform
{

SharedLibrary::SharedLibrary(const std::string& fileName)
{
    m_handle = dlopen(fileName.c_str(), RTLD_NOW | RTLD_LOCAL);
}

SharedLibrary::~SharedLibrary()
{
    if (m_handle != nullptr)
        dlclose(m_handle);
}

void* SharedLibrary::Symbol(const char* name) const
{
    return m_handle != nullptr ? dlsym(m_handle, name) : nullptr;
}

} // namespace platform
