/*
 * Fills the function table by running the header's list through a macro that looks up each name
 * and stops at the first one not found.
 */
#include "platform/media/GlFunctions.h"

namespace platform
{

bool GlFunctions::Load(void* (*lookUp)(const char* name), const char*& missing)
{
#define TARNHELVE_GL_LOAD(type, name)                                                                                  \
    name = reinterpret_cast<type>(lookUp("gl" #name));                                                                 \
    if (name == nullptr)                                                                                               \
    {                                                                                                                  \
        missing = "gl" #name;                                                                                          \
        return false;                                                                                                  \
    }
    // The return inside the macro leaves Load itself, so on failure earlier members stay filled,
    // and missing points to a string literal that needs no freeing.
    TARNHELVE_GL_FUNCTIONS(TARNHELVE_GL_LOAD)
#undef TARNHELVE_GL_LOAD
    return true;
}

} // namespace platform
