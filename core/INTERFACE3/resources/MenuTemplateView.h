#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

// One item of a menu template: type and state bits, command id, text, and for a popup its own items.
struct SMenuItem
{
    uint32_t type = 0;
    uint32_t state = 0;
    uint32_t id = 0;
    std::u16string text;
    bool popup = false;
    uint32_t helpId = 0; // popups only
    std::vector<SMenuItem> submenu;

    bool operator==(const SMenuItem&) const = default;
};

// Decodes a menu template of the extended form (MENUEX) into its item tree. Every field and text is checked
// against the template's bytes, and submenus nest at most MaxDepth deep.
class MenuTemplateView
{
public:
    static constexpr int32_t MaxDepth = 16;

    // False, with Problem() naming the first fault, when the template is not of the extended form, a field or text
    // runs past the bytes, a text is unterminated, a level lacks its last item or nests too deep.
    bool Decode(std::span<const uint8_t> bytes);

    uint32_t HelpId() const { return m_helpId; }
    const std::vector<SMenuItem>& Items() const { return m_items; }
    const std::string& Problem() const { return m_problem; }

private:
    uint32_t m_helpId = 0;
    std::vector<SMenuItem> m_items;
    std::string m_problem;
};
