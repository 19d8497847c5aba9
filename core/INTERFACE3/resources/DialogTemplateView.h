#pragma once

#include "core/INTERFACE3/resources/ResourceFormat.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

// The font block of a dialog (style bit 0x40): the plain form has only the point size and the face.
struct SDialogFont
{
    uint16_t pointSize = 0;
    uint16_t weight = 0;
    uint8_t italic = 0;
    uint8_t charset = 0;
    std::u16string face;
    bool operator==(const SDialogFont&) const = default;
};

// The header of a dialog template. Coordinates are dialog units: the rectangle is (x, y, x + cx, y + cy).
struct SDialogTemplateHeader
{
    bool extended = false;
    uint16_t version = 0; // extended form only
    uint32_t helpId = 0;  // extended form only
    uint32_t exStyle = 0;
    uint32_t style = 0;
    uint16_t itemCount = 0;
    int16_t x = 0;
    int16_t y = 0;
    int16_t cx = 0;
    int16_t cy = 0;
    SResourceName menu;
    SResourceName windowClass;
    std::u16string title;
    bool hasFont = false;
    SDialogFont font;

    // The toolkit makes dialogs only from templates that name neither a menu nor a window class.
    bool MenuAndClassEmpty() const { return menu.IsEmpty() && windowClass.IsEmpty(); }
};

// One control of a dialog template. The plain form has no help id and a 16-bit id.
struct SDialogItemTemplate
{
    uint32_t helpId = 0;
    uint32_t exStyle = 0;
    uint32_t style = 0;
    int16_t x = 0;
    int16_t y = 0;
    int16_t cx = 0;
    int16_t cy = 0;
    uint32_t id = 0;
    SResourceName windowClass; // an atom (0x80 to 0x85 for the standard controls) or a class name
    SResourceName title;       // a text, or a resource number
    uint16_t creationDataSize = 0;
};

// Decodes a dialog template, plain (DLGTEMPLATE) or extended (DLGTEMPLATEEX), field by field. Every field and text
// is checked against the template's bytes; a longer title is kept whole (the toolkit shortens what it shows).
class DialogTemplateView
{
public:
    // False, with Problem() naming the first fault, when a field or text runs past the bytes or a text is
    // unterminated; the header and items read so far stay.
    bool Decode(std::span<const uint8_t> bytes);

    const SDialogTemplateHeader& Header() const { return m_header; }
    const std::vector<SDialogItemTemplate>& Items() const { return m_items; }
    const std::string& Problem() const { return m_problem; }

private:
    bool Fail(std::string problem);

    SDialogTemplateHeader m_header;
    std::vector<SDialogItemTemplate> m_items;
    std::string m_problem;
};
