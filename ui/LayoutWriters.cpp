/*
 * Turns panel and dialog layouts into text made of "keyword = value" statements. Both writers
 * append to a local string through Line, which ends each line with CR LF, and return that string;
 * no file is opened here. Rect and Materials are the shared formatting steps, and several
 * statements are left out when their value is unset or empty.
 */
#include "ui/LayoutFiles.h"

#include <cstdio>
#include <string>

namespace
{

std::string Rect(const SIfRect& r, const char* separator)
{
    // Four numbers of at most 11 characters, three two-character separators and the terminator
    // need 51 bytes. A much longer separator would make snprintf cut the text.
    char text[96];
    std::snprintf(text, sizeof(text), "%d%s%d%s%d%s%d", r.left, separator, r.top, separator, r.right, separator,
                  r.bottom);
    return text;
}

void Line(std::string& out, const std::string& text)
{
    out += text;
    out += "\r\n";
}

void Materials(std::string& out, const char* keyword, const std::vector<LayoutMaterial>& materials)
{
    for (size_t n = 0; n < materials.size(); ++n)
    {
        const LayoutMaterial& m = materials[n];
        // The number written is the position in the vector, so a skipped entry leaves a gap: the
        // names "a", "" and "b" give the numbers 0 and 2.
        if (m.name.empty())
            continue;
        Line(out, std::string(keyword) + " " + std::to_string(n) + " = " + m.name + " " + Rect(m.source, ", ") + " " +
                      Rect(m.target, ", "));
    }
}

} // namespace

std::string WritePanelLayoutText(const PanelLayout& layout, int32_t scaleX, int32_t scaleY)
{
    std::string out;
    Line(out, "scaleX = " + std::to_string(scaleX));
    Line(out, "scaleY = " + std::to_string(scaleY));
    Line(out, "sizeX = " + std::to_string(layout.sizeX));
    Line(out, "sizeY = " + std::to_string(layout.sizeY));
    Line(out, "ViewHeight = " + std::to_string(layout.ViewHeight));
    // Negative means unset here, so a start of 0 is still written.
    if (layout.ToolbarButtonStart >= 0)
        Line(out, "ToolbarButtonStart = " + std::to_string(layout.ToolbarButtonStart));
    if (layout.ToolbarButtonSpace >= 0)
        Line(out, "ToolbarButtonSpace = " + std::to_string(layout.ToolbarButtonSpace));
    Materials(out, "material", layout.materials);
    Materials(out, "materialNoBP", layout.materialsNoBP);
    for (size_t n = 0; n < layout.items.size(); ++n)
        Line(out, "item " + std::to_string(n) + " = " + Rect(layout.items[n], ", "));
    return out;
}

std::string WriteDialogLayoutText(const DialogLayout& layout)
{
    std::string out;
    Line(out, "scaleX = " + std::to_string(layout.scaleX));
    Line(out, "scaleY = " + std::to_string(layout.scaleY));
    for (size_t position = 0; position < layout.dialogs.size(); ++position)
    {
        const LayoutDialog& entry = layout.dialogs[position];
        char name[32];
        // An id of 0x82 gives "Bkg82". An entry with a negative id is named by its position in
        // `dialogs`, so moving it changes its name, and a position without a name is skipped.
        if (entry.id >= 0)
            std::snprintf(name, sizeof(name), "Bkg%X", static_cast<unsigned>(entry.id));
        else if (const char* named = GetLayoutEntryName(static_cast<int32_t>(position)))
            std::snprintf(name, sizeof(name), "%s", named);
        else
            continue;
        if (entry.texture.empty())
            continue;
        Line(out, std::string("dialog ") + name + " = " + entry.texture + " " + std::to_string(entry.width) + ", " +
                      std::to_string(entry.height) + " " + Rect(entry.margins, ", "));
        if (entry.id < 0)
            continue;
        for (size_t b = 0; b < entry.buttons.size(); ++b)
        {
            // Buttons and points run in parallel; a button beyond the last point is written with
            // the point 0, 0.
            const auto point = b < entry.points.size() ? entry.points[b] : std::pair<int32_t, int32_t>{0, 0};
            Line(out, "button " + std::to_string(entry.buttons[b].first) + " = " +
                          std::to_string(entry.buttons[b].second) + " " + std::to_string(point.first) + ", " +
                          std::to_string(point.second));
        }
    }
    if (!layout.background.empty())
        Line(out, "background = " + layout.background);
    if (!layout.frameTexture.empty())
    {
        std::string statement = "messagebox = " + layout.frameTexture + " " +
                                std::to_string(layout.frameTextureWidth) + "," +
                                std::to_string(layout.frameTextureHeight);
        // One rectangle a line: the reader joins them into the statement.
        Line(out, statement);
        for (const SIfRect& r : layout.frameSource)
            Line(out, "    " + Rect(r, ","));
    }
    // The two scales are written only along with at least one item.
    if (!layout.videoItems.empty())
    {
        Line(out, "videoItemScaleX = " + std::to_string(layout.videoScaleX));
        Line(out, "videoItemScaleY = " + std::to_string(layout.videoScaleY));
        for (const LayoutVideoItem& item : layout.videoItems)
        {
            char id[16];
            std::snprintf(id, sizeof(id), "0x%X", static_cast<unsigned>(item.id));
            std::string line = std::string("videoItem ") + id + " = " + item.firstName + " " + Rect(item.first, ",");
            // The second name and its rectangle are written together or not at all.
            if (!item.secondName.empty())
                line += " " + item.secondName + " " + Rect(item.second, ",");
            Line(out, line);
        }
    }
    return out;
}
