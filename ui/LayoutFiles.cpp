/*
 * Turns the text of layout files into panel and dialog layouts whose screen lengths fit the
 * current interface size. A reader loads the whole file, splits it into lines, matches the first
 * word of a line or statement ignoring case, stores the numbers in design units and converts them
 * in one pass after the last line. Because conversion comes last, the scale lines may stand
 * anywhere in the text. A panel layout starts empty at each read and takes one line at a time,
 * while the dialog layout joins lines into statements and carries its background, frame and video
 * items over from earlier reads. The accessors at the end hand out shared static layouts.
 */
#include "ui/LayoutFiles.h"

#include "core/CSWDFile.h"
#include "core/CStream.h"
#include "core/INTERFACE3/InterfaceStyle.h"
#include "graphics/services/CTexture.h"
#include "graphics/services/CTextureFrame.h"
#include "ui/CGameInterface.h"
#include "ui/LayoutScan.h"

#include <algorithm>
#include <cctype>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace
{

using layoutscan::IsBlank;
using layoutscan::Scan;
using layoutscan::Target;

// The index here is the entry's slot in DialogLayout::dialogs, so the order has to match the
// LayoutEntry constants. The same table serves to find the slot of a name and to give the name of
// a slot.
constexpr const char* EntryNames[LayoutEntry::NamedCount] = {"Options", "Alliance", "AllianceAsk", "GiveTo",
                                                             "TalkDialogs", "Goals", "Load", "Save",
                                                             "LoadProgress", "Bkg"};
// Counts the terminating zero of a line buffer, so a line carries at most 1023 bytes of text.
constexpr int32_t LineLength = 1024;

// The sizes are compared first, which also keeps std::equal from running past the end of b.
bool SameWord(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](char x, char y)
                                              {
                                                  // The cast to unsigned char matters for bytes above
                                                  // 127: where char is signed they are negative, and
                                                  // tolower is undefined for negative values other
                                                  // than EOF.
                                                  return std::tolower(static_cast<unsigned char>(x)) ==
                                                         std::tolower(static_cast<unsigned char>(y));
                                              });
}

bool StartsWith(std::string_view word, std::string_view prefix)
{
    return word.size() >= prefix.size() && SameWord(word.substr(0, prefix.size()), prefix);
}

// The lines as the stream's line reader gives them: up to a line feed (dropped) or 1023 bytes; a zero byte ends the
// line's text.
std::vector<std::string> SplitLines(std::string_view text)
{
    std::vector<std::string> lines;
    size_t pos = 0;
    while (pos < text.size())
    {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos)
            end = text.size();
        std::string line;
        // A line of exactly 1023 bytes still fits and takes the other branch together with its
        // line feed. One of 1500 bytes is cut into pieces of 1023 and 477, and the second piece is
        // then read as a line of its own.
        if (end - pos > static_cast<size_t>(LineLength - 1))
        {
            line = std::string(text.substr(pos, LineLength - 1));
            pos += LineLength - 1;
            if (pos < text.size() && text[pos] == '\n')
                ++pos;
        }
        else
        {
            line = std::string(text.substr(pos, end - pos));
            // After the last line this may lie one past the end of the text, which ends the loop.
            // A final line feed therefore adds no empty line.
            pos = end + 1;
        }
        if (const size_t zero = line.find('\0'); zero != std::string::npos)
            line.resize(zero);
        lines.push_back(std::move(line));
    }
    return lines;
}

// The first word of a line; empty when it has none.
std::string FirstWord(std::string_view line)
{
    size_t begin = 0;
    while (begin < line.size() && IsBlank(line[begin]))
        ++begin;
    size_t end = begin;
    while (end < line.size() && !IsBlank(line[end]))
        ++end;
    return std::string(line.substr(begin, end - begin));
}

// Only slashes in the first two columns count. An indented "//" is ordinary text: the panel reader
// ignores it as an unknown word, but the dialog reader joins it to the statement above.
bool IsComment(std::string_view line)
{
    return line.size() >= 2 && line[0] == '/' && line[1] == '/';
}

// Saturates instead of wrapping, so a huge number in a file ends at the int32 limit and keeps its
// sign.
int32_t Clamp32(int64_t value)
{
    return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

// v * factor / scale, truncated, plus 1 when the fraction is above one half (an exact half goes down, a negative
// result is only truncated).
int32_t ScaleRounded(int32_t value, int32_t factor, int32_t scale)
{
    // Two 32-bit factors cannot overflow the 64-bit product. The scale must not be 0, which the
    // callers check beforehand. Examples with factor 1024 and scale 640: 3 gives 3072, quotient 4,
    // remainder 512, and as 1024 > 640 the result is 5; -3 gives -4. With factor 800, 2 gives
    // exactly 2.5 and stays 2.
    const int64_t product = static_cast<int64_t>(value) * factor;
    const int64_t quotient = product / scale;
    const int64_t remainder = product % scale;
    const bool above = scale > 0 ? 2 * remainder > scale : 2 * remainder < scale;
    return Clamp32(quotient + (above ? 1 : 0));
}

// v * factor / scale, truncated toward zero.
int32_t ScaleTruncated(int32_t value, int32_t factor, int32_t scale)
{
    // Used for dialog margins, caption points and frame pieces. With factor 1024 and scale 640, 3
    // becomes 4 here, where ScaleRounded gives 5, so swapping the two shifts pixels.
    return Clamp32(static_cast<int64_t>(value) * factor / scale);
}

// Succeeds once the file opens, even if it holds nothing; the text reader then decides. An empty
// panel text fails for want of a design size, while an empty dialog text is accepted with the
// default sizes.
bool ReadFileText(const char* fileName, std::string& text)
{
    if (fileName == nullptr || *fileName == 0)
        return false;
    CSWDFile file;
    if (file.open(fileName, CStream::ModeRead) == 0)
        return false;
    char buffer[4096];
    while (file.IsGood())
    {
        // Starts at 0 in each round, so a read that delivers nothing ends the loop.
        int32_t read = 0;
        file.ReadSome(buffer, static_cast<int32_t>(sizeof(buffer)), read);
        if (read <= 0)
            break;
        text.append(buffer, static_cast<size_t>(read));
    }
    return true;
}

// Reads "word number = name source rectangle target rectangle"; all 11 values are required. The
// material is built in a local and moved in at the end, so a malformed line leaves the list as it
// was.
bool ReadMaterial(const std::string& line, std::vector<LayoutMaterial>& materials)
{
    std::string word;
    std::string name;
    int32_t n = 0;
    LayoutMaterial m;
    const int32_t read = Scan(line, "%s %d = %s %d , %d , %d , %d %d , %d , %d , %d",
                              {Target(word), Target(n), Target(name), Target(m.source.left), Target(m.source.top),
                               Target(m.source.right), Target(m.source.bottom), Target(m.target.left),
                               Target(m.target.top), Target(m.target.right), Target(m.target.bottom)});
    if (read != 11 || n < 0 || n > MaxLayoutIndex)
        return false;
    // The number in the file is the index, so lines may come in any order. Numbers left out become
    // default entries, and a repeated number replaces the earlier material. The MaxLayoutIndex
    // check above bounds how far one line can grow the list.
    if (static_cast<size_t>(n) >= materials.size())
        materials.resize(static_cast<size_t>(n) + 1);
    m.name = std::move(name);
    materials[static_cast<size_t>(n)] = std::move(m);
    return true;
}

// Numbers work as in ReadMaterial: the index comes from the line, gaps are filled with default
// rectangles and the last line for a number wins.
bool ReadItem(const std::string& line, std::vector<SIfRect>& items)
{
    std::string word;
    int32_t n = 0;
    SIfRect r;
    if (Scan(line, "%s %d = %d , %d , %d , %d",
             {Target(word), Target(n), Target(r.left), Target(r.top), Target(r.right), Target(r.bottom)}) != 6 ||
        n < 0 || n > MaxLayoutIndex)
        return false;
    if (static_cast<size_t>(n) >= items.size())
        items.resize(static_cast<size_t>(n) + 1);
    items[static_cast<size_t>(n)] = r;
    return true;
}

// Heights use the width ratio too, so a panel keeps its proportions on a screen of another shape.
// Edges are scaled rather than sizes, so two rectangles that share an edge in the design still
// share it on the screen.
void ScaleRect(SIfRect& r, int32_t width, int32_t scaleX)
{
    r.left = ScaleRounded(r.left, width, scaleX);
    r.top = ScaleRounded(r.top, width, scaleX);
    r.right = ScaleRounded(r.right, width, scaleX);
    r.bottom = ScaleRounded(r.bottom, width, scaleX);
}

// Works in place and must run once per read, as a second run would scale the lengths again. The
// source rectangles stay as written because they address texels, not the screen.
void ConvertPanelLayout(PanelLayout& layout, int32_t width, int32_t scaleX)
{
    layout.sizeX = ScaleRounded(layout.sizeX, width, scaleX);
    layout.sizeY = ScaleRounded(layout.sizeY, width, scaleX);
    layout.ViewHeight = ScaleRounded(layout.ViewHeight, width, scaleX);
    for (LayoutMaterial& m : layout.materials)
        ScaleRect(m.target, width, scaleX);
    for (LayoutMaterial& m : layout.materialsNoBP)
        ScaleRect(m.target, width, scaleX);
    for (SIfRect& item : layout.items)
        ScaleRect(item, width, scaleX);
    // Negative means not set and has to survive the conversion: at width 1600 with a design width
    // of 640, -1 would otherwise turn into -2.
    if (layout.ToolbarButtonStart >= 0)
        layout.ToolbarButtonStart = ScaleRounded(layout.ToolbarButtonStart, width, scaleX);
    if (layout.ToolbarButtonSpace >= 0)
        layout.ToolbarButtonSpace = ScaleRounded(layout.ToolbarButtonSpace, width, scaleX);
}

// The dialog layout's statements: a keyword line and the lines after it up to the next keyword line, joined by
// single spaces.
constexpr const char* StatementKeywords[] = {"scaleX",          "scaleY",    "dialog", "background", "messagebox",
                                             "videoItemScaleX", "videoItemScaleY", "videoItem", "button"};

// Compares whole words, so "videoItemScaleX" is not taken for "videoItem". A continuation line
// must not begin with one of these words, or it starts a statement of its own.
bool IsStatementKeyword(std::string_view word)
{
    return std::any_of(std::begin(StatementKeywords), std::end(StatementKeywords),
                       [word](const char* keyword) { return SameWord(word, keyword); });
}

std::vector<std::string> JoinStatements(std::string_view text)
{
    std::vector<std::string> statements;
    bool started = false;
    for (const std::string& line : SplitLines(text))
    {
        if (IsComment(line))
            continue;
        const std::string word = FirstWord(line);
        if (word.empty())
            continue;
        // The first usable line opens a statement whatever its word is, so that statements.back()
        // below has an element to extend. Comment and empty lines are skipped without ending the
        // statement around them.
        if (IsStatementKeyword(word) || !started)
        {
            statements.push_back(line);
            started = true;
        }
        else
            statements.back() += " " + line;
    }
    return statements;
}

// The hexadecimal number after "Bkg" in an entry name ("Bkg12": 0x12); false without one.
bool NumberedEntryId(const std::string& name, int32_t& id)
{
    // Plain "Bkg" is the named entry at LayoutEntry::Bkg, not a numbered one.
    if (!StartsWith(name, "Bkg") || name.size() == 3)
        return false;
    uint32_t value = 0;
    if (Scan(std::string_view(name).substr(3), "%X", {Target(value)}) != 1)
        return false;
    id = static_cast<int32_t>(value);
    return true;
}

// Marks the frames of the textures a graphical button's look draws (its normal and pressed states) never to be
// reduced by the quality setting.
void KeepButtonTexturesSharp(const CIfStyleSet* set)
{
    // Looks the textures up in the style data at the moment the button line is read, so the style
    // sets and their textures have to be loaded before the dialog layout. States, textures or
    // frames that are absent are passed over.
    const SIfStyleData& data = InterfaceStyleData();
    for (const int32_t key : {0, 4})
    {
        const CIfStyleState* state = set->GetState(key);
        if (state == nullptr || state->pieces[0].texture < 0)
            continue;
        // The low byte of the piece's texture value is the index into the texture list; a negative
        // value, tested above, means no texture.
        const size_t index = static_cast<size_t>(state->pieces[0].texture & 0xFF);
        CTexture* texture = index < data.textures.size() ? data.textures[index] : nullptr;
        if (texture == nullptr)
            continue;
        for (int32_t f = 0; f < texture->GetFrameCount(); ++f)
        {
            if (CTextureFrame* frame = texture->GetFrame(f))
                frame->m_flags |= CTextureFrame::FlagFullDetail;
        }
    }
}

// A video item's name without its folder and extension.
std::string BareName(std::string name)
{
    // The folder goes first, so a dot in a folder name cannot cut the result: "a.b\clip" gives
    // "clip", and "video\intro.avi" gives "intro". Only the last extension is dropped.
    if (const size_t slash = name.rfind('\\'); slash != std::string::npos)
        name.erase(0, slash + 1);
    if (const size_t dot = name.rfind('.'); dot != std::string::npos)
        name.resize(dot);
    return name;
}

// False means a malformed statement and stops the whole read; true also covers statements that are
// well formed but have no effect. numbered is the index of the latest numbered dialog entry, -1
// before the first, and tells button statements where to go.
bool ReadDialogStatement(const std::string& statement, DialogLayout& layout, int32_t& numbered)
{
    const std::string word = FirstWord(statement);
    std::string keyword;
    if (SameWord(word, "scaleX") || SameWord(word, "scaleY") || SameWord(word, "videoItemScaleX") ||
        SameWord(word, "videoItemScaleY"))
    {
        int32_t value = 0;
        if (Scan(statement, "%s = %d", {Target(keyword), Target(value)}) != 2)
            return false;
        (SameWord(word, "scaleX")            ? layout.scaleX
         : SameWord(word, "scaleY")          ? layout.scaleY
         : SameWord(word, "videoItemScaleX") ? layout.videoScaleX
                                             : layout.videoScaleY) = value;
        return true;
    }
    if (SameWord(word, "dialog"))
    {
        std::string name;
        LayoutDialog values;
        if (Scan(statement, "%s %s = %s %d , %d %d , %d , %d , %d",
                 {Target(keyword), Target(name), Target(values.texture), Target(values.width), Target(values.height),
                  Target(values.margins.left), Target(values.margins.top), Target(values.margins.right),
                  Target(values.margins.bottom)}) != 9)
            return false;
        // Copies the picture fields only and leaves the entry's buttons and points alone.
        const auto take = [&values](LayoutDialog& entry, int32_t id)
        {
            entry.id = id;
            entry.texture = values.texture;
            entry.width = values.width;
            entry.height = values.height;
            entry.margins = values.margins;
        };
        // A named entry goes to its fixed slot, growing the list if needed, and a repeated name
        // overwrites the earlier picture. numbered is left unchanged, so buttons after a named
        // entry still join the last numbered one.
        for (int32_t position = 0; position < LayoutEntry::NamedCount; ++position)
        {
            if (!SameWord(name, EntryNames[position]))
                continue;
            if (layout.dialogs.size() <= static_cast<size_t>(position))
                layout.dialogs.resize(static_cast<size_t>(position) + 1);
            take(layout.dialogs[static_cast<size_t>(position)], -1);
            return true;
        }
        int32_t id = 0;
        // A name that is neither in the table nor "Bkg" with a number is skipped without failing
        // the read.
        if (!NumberedEntryId(name, id))
            return true;
        // Numbered entries come after every named one, so that a later "Bkg" entry cannot overwrite one.
        if (layout.dialogs.size() < static_cast<size_t>(LayoutEntry::NamedCount))
            layout.dialogs.resize(LayoutEntry::NamedCount);
        // Appends without searching for the same id, so a repeated number makes a second entry. In
        // a text whose first numbered entry is "Bkg12", it lands at index 10 with id 18, and
        // numbered becomes 10.
        layout.dialogs.emplace_back();
        take(layout.dialogs.back(), id);
        numbered = static_cast<int32_t>(layout.dialogs.size()) - 1;
        return true;
    }
    if (SameWord(word, "button"))
    {
        int32_t control = 0;
        int32_t styleSet = 0;
        int32_t x = 0;
        int32_t y = 0;
        // Control and style set are required; the point is optional and stays (0, 0) when left
        // out.
        if (Scan(statement, "%s %d = %d %d, %d",
                 {Target(keyword), Target(control), Target(styleSet), Target(x), Target(y)}) < 3)
            return false;
        const CIfStyleSet* set = GetStyleSet(styleSet);
        // A button without a numbered dialog before it, or with an unknown style set, is dropped
        // and reading goes on.
        if (numbered < 0 || set == nullptr)
            return true;
        LayoutDialog& entry = layout.dialogs[static_cast<size_t>(numbered)];
        // buttons and points run in parallel: the same index describes the same control, so both
        // must grow together.
        entry.buttons.emplace_back(control, styleSet);
        entry.points.emplace_back(x, y);
        KeepButtonTexturesSharp(set);
        return true;
    }
    if (SameWord(word, "background"))
    {
        std::string name;
        if (Scan(statement, "%s = %s", {Target(keyword), Target(name)}) != 2)
            return false;
        layout.background = std::move(name);
        return true;
    }
    if (SameWord(word, "messagebox"))
    {
        std::string texture;
        int32_t width = 0;
        int32_t height = 0;
        if (Scan(statement, "%s = %s %d,%d", {Target(keyword), Target(texture), Target(width), Target(height)}) != 4)
            return false;
        layout.frameTexture = std::move(texture);
        layout.frameTextureWidth = width;
        layout.frameTextureHeight = height;
        // The rectangles start at the space after the first comma, one after another.
        const size_t comma = statement.find(',');
        // In "messagebox = frame 64,64 0,0,32,32 ..." the first comma lies inside the size, and
        // the next space stands before the first rectangle. The size must therefore be written
        // without a space after its comma. If the rectangles begin on a new line, the space added
        // by JoinStatements serves as this one.
        size_t pos = comma == std::string::npos ? std::string::npos : statement.find(' ', comma);
        if (pos == std::string::npos)
            return false;
        // All 12 rectangles are required. consumed moves pos behind the one just read, so the next
        // scan starts there; on a failure the earlier pieces have already been replaced.
        for (SIfRect& r : layout.frameSource)
        {
            size_t consumed = 0;
            if (Scan(std::string_view(statement).substr(pos), "%d,%d,%d,%d",
                     {Target(r.left), Target(r.top), Target(r.right), Target(r.bottom)}, &consumed) != 4)
                return false;
            pos += consumed;
        }
        return true;
    }
    if (SameWord(word, "videoItem"))
    {
        LayoutVideoItem item;
        uint32_t id = 0;
        const int32_t read = Scan(statement, "%s 0x%X = %s %d,%d,%d,%d %s %d,%d,%d,%d",
                                  {Target(keyword), Target(id), Target(item.firstName), Target(item.first.left),
                                   Target(item.first.top), Target(item.first.right), Target(item.first.bottom),
                                   Target(item.secondName), Target(item.second.left), Target(item.second.top),
                                   Target(item.second.right), Target(item.second.bottom)});
        // Seven values cover the id and the first name with its rectangle; the second picture is
        // optional.
        if (read < 7)
            return false;
        item.id = static_cast<int32_t>(id);
        item.firstName = BareName(item.firstName);
        item.secondName = BareName(item.secondName);
        // Items are appended without looking for an equal id, and the list is not emptied between
        // reads.
        layout.videoItems.push_back(std::move(item));
        return true;
    }
    // A word added to StatementKeywords without a branch above ends up here and is accepted
    // without effect.
    return true;
}

// Unlike panel rectangles, the two axes scale separately, each by its own video design size.
// Neither size may be 0, which ConvertDialogLayout checks.
void ScaleVideoRect(SIfRect& r, int32_t width, int32_t height, const DialogLayout& layout)
{
    r.left = ScaleRounded(r.left, width, layout.videoScaleX);
    r.right = ScaleRounded(r.right, width, layout.videoScaleX);
    r.top = ScaleRounded(r.top, height, layout.videoScaleY);
    r.bottom = ScaleRounded(r.bottom, height, layout.videoScaleY);
}

// Converts margins, caption points, frame pieces and new video items. The width and height of a
// dialog entry are left as written.
void ConvertDialogLayout(DialogLayout& layout, size_t firstNewVideo, int32_t width, int32_t height)
{
    const auto x = [&](int32_t v) { return ScaleTruncated(v, width, layout.scaleX); };
    const auto y = [&](int32_t v) { return ScaleTruncated(v, height, layout.scaleY); };
    for (LayoutDialog& entry : layout.dialogs)
    {
        entry.margins = {x(entry.margins.left), y(entry.margins.top), x(entry.margins.right), y(entry.margins.bottom)};
        // A point of (0, 0) stays (0, 0), so the mark for "no caption point" survives.
        for (auto& [px, py] : entry.points)
        {
            px = x(px);
            py = y(py);
        }
    }
    // The scaled pieces are computed afresh from frameSource, which stays in design units. A frame
    // kept from an earlier read can thus be converted again for another screen size without adding
    // up rounding errors.
    for (size_t k = 0; k < layout.frameSource.size(); ++k)
    {
        const SIfRect& f = layout.frameSource[k];
        layout.frameScaled[k] = {x(f.left), y(f.top), x(f.right), y(f.bottom)};
    }
    // Items of earlier reads were converted then; a design size of 0 leaves the items as written.
    if (layout.videoScaleX == 0 || layout.videoScaleY == 0)
        return;
    for (size_t k = firstNewVideo; k < layout.videoItems.size(); ++k)
    {
        ScaleVideoRect(layout.videoItems[k].first, width, height, layout);
        ScaleVideoRect(layout.videoItems[k].second, width, height, layout);
    }
}

} // namespace

const char* GetLayoutEntryName(int32_t position)
{
    return position >= 0 && position < LayoutEntry::NamedCount ? EntryNames[position] : nullptr;
}

int32_t ReadPanelLayoutText(std::string_view text, PanelLayout& layout, int32_t width)
{
    // Starting from an empty layout keeps materials and items of the previous set from showing
    // through where the new text has none.
    layout = PanelLayout{};
    int32_t scaleX = 0;
    int32_t scaleY = 0;
    for (const std::string& line : SplitLines(text))
    {
        if (IsComment(line))
            continue;
        const std::string word = FirstWord(line);
        if (word.empty())
            continue;
        // Picks the variable that a "word = number" line sets. Words matched neither here nor
        // below are ignored, and a repeated word replaces the earlier value.
        int32_t* number = SameWord(word, "scaleX")               ? &scaleX
                          : SameWord(word, "scaleY")             ? &scaleY
                          : SameWord(word, "sizeX")              ? &layout.sizeX
                          : SameWord(word, "sizeY")              ? &layout.sizeY
                          : SameWord(word, "ViewHeight")         ? &layout.ViewHeight
                          : SameWord(word, "ToolbarButtonStart") ? &layout.ToolbarButtonStart
                          : SameWord(word, "ToolbarButtonSpace") ? &layout.ToolbarButtonSpace
                                                                 : nullptr;
        if (number != nullptr)
        {
            std::string keyword;
            int32_t value = 0;
            // Scanned into a local first, so a malformed line does not touch the field.
            if (Scan(line, "%s = %d", {Target(keyword), Target(value)}) != 2)
                return 0;
            *number = value;
        }
        else if (StartsWith(word, "materialNoBP"))
        {
            if (!ReadMaterial(line, layout.materialsNoBP))
                return 0;
        }
        else if (StartsWith(word, "material"))
        {
            if (!ReadMaterial(line, layout.materials))
                return 0;
        }
        else if (SameWord(word, "item"))
        {
            if (!ReadItem(line, layout.items))
                return 0;
        }
    }
    // scaleY must be present although the conversion uses only scaleX. ViewHeight and the toolbar
    // values may be missing.
    if (scaleX == 0 || scaleY == 0 || layout.sizeX == 0 || layout.sizeY == 0)
        return 0;
    // With width 1024 and scaleX 640, a sizeX of 200 becomes 320.
    ConvertPanelLayout(layout, width, scaleX);
    return 1;
}

int32_t ReadPanelLayout(const char* fileName, PanelLayout& layout)
{
    std::string text;
    if (!ReadFileText(fileName, text))
    {
        // An unreadable file empties the layout, whereas ReadDialogLayout leaves its layout
        // untouched in that case.
        layout = PanelLayout{};
        return 0;
    }
    return ReadPanelLayoutText(text, layout, GetInterfaceScreenWidth());
}

int32_t ReadDialogLayoutText(std::string_view text, DialogLayout& layout, int32_t width, int32_t height)
{
    // A text without scale lines counts as designed for 640 by 480. Background, frame and video
    // items are not reset, so a text that lacks them keeps those of the earlier read.
    layout.scaleX = 640;
    layout.scaleY = 480;
    layout.videoScaleX = 640;
    layout.videoScaleY = 480;
    layout.dialogs.clear();
    // Has to be taken before any statement is read: items from this index on are still in design
    // units and are the ones converted at the end.
    const size_t firstNewVideo = layout.videoItems.size();
    int32_t numbered = -1;
    const std::vector<std::string> statements = JoinStatements(text);
    for (size_t k = 0; k < statements.size(); ++k)
    {
        // Lines before the first keyword line form a statement of their own, which means nothing.
        if (k == 0 && !IsStatementKeyword(FirstWord(statements[k])))
            continue;
        if (!ReadDialogStatement(statements[k], layout, numbered))
            return 0;
    }
    // The text can set a scale to 0 explicitly; stopping here prevents a division by zero in the
    // conversion.
    if (layout.scaleX == 0 || layout.scaleY == 0)
        return 0;
    ConvertDialogLayout(layout, firstNewVideo, width, height);
    return 1;
}

int32_t ReadDialogLayout(const char* fileName, DialogLayout& layout)
{
    std::string text;
    if (!ReadFileText(fileName, text))
        return 0;
    return ReadDialogLayoutText(text, layout, GetInterfaceScreenWidth(), GetInterfaceScreenHeight());
}

// Any nonzero value selects the game's panels, 0 the editor's. The object lives until the program
// ends, but reading into it again replaces its lists, so references to single materials or items
// must not be kept across a read.
PanelLayout& GetPanelLayout(int32_t game)
{
    static PanelLayout gamePanels;
    static PanelLayout editorPanels;
    return game != 0 ? gamePanels : editorPanels;
}

// Separate objects from those of GetPanelLayout, so reading a bar does not disturb the panels.
PanelLayout& GetBarLayout(int32_t game)
{
    static PanelLayout gameBar;
    static PanelLayout editorBar;
    return game != 0 ? gameBar : editorBar;
}

// One layout shared by game and editor. Reading into it repeatedly adds to its video items, so a
// caller that wants a fresh set has to clear them first.
DialogLayout& GetDialogLayout()
{
    static DialogLayout layout;
    return layout;
}
