#pragma once

#include "core/CStr.h"
#include "core/CWStr.h"
#include "core/TService.h"

#include <cstdint>

class CStream;
// The description record of a command (its table belongs to the interface).
struct CCommandDesc;

// What the game logic asks of the game interface and the game dialogs. The interface installs its own; this
// interface's own bodies stand for a program without an interface: no command descriptions, no key bindings, an
// empty interface part in talk files, messages to the trace log.
class CInterfaceService
{
public:
    virtual ~CInterfaceService() = default;

    // The description record of a command from the sorted command table, or null.
    virtual const CCommandDesc* FindCommandDesc(int32_t command);
    // Appends "translateShortcutKeyPrefix" and the key of the command's binding to the text; leaves the text when the
    // command has no binding.
    virtual void AppendCommandShortcutText(int32_t command, CWStr& text);
    // The interface part of a talk file; 1, or 0 on a stream failure.
    virtual int32_t SaveInterfaceState(CStream& stream, int32_t flags, int32_t worldIndex);
    virtual int32_t LoadInterfaceState(CStream& stream, int32_t flags, int32_t worldIndex);
    // Switches the minimap of the world between the surface (0) and the tunnel view.
    virtual void SetWorldViewMode(int32_t tunnel, int32_t view);
    // The current profile's save folder for the current game type, relative to the output folder, ending with a
    // backslash.
    virtual CStr GetProfileSaveFolder();
    // Shows a line of text among the on-screen messages.
    virtual void ShowScreenMessage(const CWStr& text);
};

inline CInterfaceService& InterfaceService()
{
    return TService<CInterfaceService>::Get();
}

inline const CCommandDesc* FindCommandDesc(int32_t command)
{
    return InterfaceService().FindCommandDesc(command);
}
inline void AppendCommandShortcutText(int32_t command, CWStr& text)
{
    InterfaceService().AppendCommandShortcutText(command, text);
}
inline int32_t SaveInterfaceState(CStream& stream, int32_t flags, int32_t worldIndex)
{
    return InterfaceService().SaveInterfaceState(stream, flags, worldIndex);
}
inline int32_t LoadInterfaceState(CStream& stream, int32_t flags, int32_t worldIndex)
{
    return InterfaceService().LoadInterfaceState(stream, flags, worldIndex);
}
inline void SetWorldViewMode(int32_t tunnel, int32_t view)
{
    InterfaceService().SetWorldViewMode(tunnel, view);
}
inline CStr GetProfileSaveFolder()
{
    return InterfaceService().GetProfileSaveFolder();
}
