/*
 * Converts GUIDs to and from text, reading null as empty text.
 */
#include "core/GuidText.h"

CStr FormatGuid(const CGuid& guid)
{
    return CStr(guid.ToText().data());
}

CGuid ParseGuid(const char* text)
{
    return CGuid::FromText(text != nullptr ? text : "");
}
