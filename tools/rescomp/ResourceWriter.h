#pragma once

#include "tools/rescomp/ResourceScript.h"

#include <cstdint>
#include <string>
#include <vector>

// The bytes of a dialog template: the extended form (DLGTEMPLATEEX) for a DIALOGEX, the plain form (DLGTEMPLATE)
// for a DIALOG. Items start on 4-byte boundaries; texts are zero-terminated UTF-16.
std::vector<uint8_t> WriteDialogTemplate(const SDialogTemplateHeader& header,
                                         const std::vector<SDialogItemTemplate>& items);
// The bytes of a menu template in the extended form, for MENU and MENUEX alike.
std::vector<uint8_t> WriteMenuTemplate(uint32_t helpId, const std::vector<SMenuItem>& items);
// A resource pack of every dialog and menu of the script: the dialogs first, then the menus, each in script order.
std::vector<uint8_t> WriteResourcePack(const SResourceScript& script);
// A C++ source that defines "std::span<const uint8_t> FUNCTION()" answering the bytes.
std::string WriteResourceSource(const std::vector<uint8_t>& bytes, const std::string& function,
                                const std::string& scriptName);
