#pragma once

#include "core/INTERFACE3/resources/DialogTemplateView.h"
#include "core/INTERFACE3/resources/MenuTemplateView.h"
#include "core/INTERFACE3/resources/ResourceFormat.h"

#include <functional>
#include <string>
#include <vector>

// A dialog of a resource script: its name and the template's fields as the template writers take them.
struct SScriptDialog
{
    SResourceName name;
    SDialogTemplateHeader header; // itemCount follows the items
    std::vector<SDialogItemTemplate> items;
    std::string where; // "file:line" of its statement
};

struct SScriptMenu
{
    SResourceName name;
    uint32_t helpId = 0;
    std::vector<SMenuItem> items;
    std::string where;
};

// What a resource script defines, in the order of the script.
struct SResourceScript
{
    std::vector<SScriptDialog> dialogs;
    std::vector<SScriptMenu> menus;
};

// Finds an included file: includingFile is the name of the file that includes it (as this reader answered it
// before, or the script's own name). Answers the file's text and the name it goes by; false when there is none.
using IncludeReader = std::function<bool(const std::string& includingFile, const std::string& name,
                                         std::string& resolvedName, std::string& text)>;

// Looks beside the including file first, then in each folder in turn.
IncludeReader FileIncludeReader(std::vector<std::string> folders);

// Compiles a resource script. Understood: "#include", "#define" of values (no arguments), "#undef", "#ifdef",
// "#ifndef", "#if" of one value, "#else", "#endif", "#pragma" (ignored); comments; DIALOG and DIALOGEX with STYLE,
// EXSTYLE, CAPTION, FONT, MENU and CLASS, their controls CONTROL, PUSHBUTTON, DEFPUSHBUTTON, LTEXT, CTEXT, RTEXT,
// EDITTEXT, LISTBOX, COMBOBOX, GROUPBOX, AUTOCHECKBOX and AUTORADIOBUTTON; MENU and MENUEX with POPUP, MENUITEM and
// MENUITEM SEPARATOR. False with "file:line: message" in error.
bool CompileResourceScript(const std::string& text, const std::string& fileName, const IncludeReader& includes,
                           SResourceScript& script, std::string& error);
