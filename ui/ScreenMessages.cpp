/*
 * Wraps message text into lines and shows them as a stack of static controls that moves up as new
 * ones arrive. PrintScreenMessage measures the second message window, lets WrapMessageText cut the
 * text and hands each piece to AddScreenMessageLine, which frees a row, places a new control at
 * the bottom and stores it. The rows live in g_lines, oldest first, which adding, removing and
 * clearing share. Removing the oldest row moves the rest up by one line height instead of placing
 * them anew, so list and screen must change together.
 */
#include "ui/ScreenMessages.h"

#include "app/state/CGame.h"
#include "app/state/GameFlowValues.h"
#include "core/CRefCounted.h"
#include "core/INTERFACE3/CIfDialog.h"
#include "core/INTERFACE3/CIfFont.h"
#include "core/INTERFACE3/CIfStyleSet.h"
#include "core/INTERFACE3/CIfTextControl.h"
#include "core/INTERFACE3/TextMeasure.h"
#include "core/INTERFACE3/TextWrap.h"
#include "core/Network2/services/NetSession.h"
#include "graphics/setup/Screenshots.h"
#include "players/CLocalPlayer.h"
#include "ui/InterfaceControl.h"
#include "ui/InterfaceOptions.h"
#include "ui/InterfaceWindows.h"

#include <cstdlib>
#include <string>
#include <string_view>

namespace
{

// The message controls also show an ampersand literally, so it has to count towards the width
// here.
constexpr uint32_t MeasureFormat = CaptionFormat::Tags | CaptionFormat::LiteralAmpersand | CaptionFormat::NoLineBreaks;
// WS_POPUP | WS_VISIBLE | WS_BORDER | SS_LEFTNOWORDWRAP: a pixel rectangle, one unwrapped line.
constexpr uint32_t LineStyle = 0x9080000Cu;
constexpr int32_t LineId = 0xFFFF;

ScreenMessageHooks g_messageHooks;
// Each non-null entry holds a reference that ReleaseLine gives back. A null entry is a row with
// nothing in it, so loops over the list have to check.
std::vector<CIfStatic*> g_lines;

int32_t MeasureWhole(std::u16string_view text, CIfFont* font)
{
    // A view need not end in a zero, and the measuring call takes a zero-terminated string.
    const std::u16string copy(text);
    return TextSizeWidth(MeasureMarkupText(copy.c_str(), MeasureFormat, font, 0));
}

// The advances of a piece of a line as the wrapping counts them: tags count nothing, "<<" (and "<<>") one "<".
int32_t Measure(std::u16string_view text, CIfFont* font)
{
    int32_t width = 0;
    for (size_t at = 0; at < text.size();)
    {
        // Tested before the tag case, or "<<b>" would be skipped as a tag. A "<" with no ">" after
        // it counts as an ordinary character. The loop in WrapMessageText follows the same rules,
        // and the two must agree because it takes its running width from here after a break.
        if (text[at] == u'<' && at + 1 < text.size() && text[at + 1] == u'<')
        {
            width += FontAdvance(font, u'<');
            at += 2;
            if (at < text.size() && text[at] == u'>')
                ++at;
        }
        else if (text[at] == u'<' && text.find(u'>', at + 1) != std::u16string_view::npos)
            at = text.find(u'>', at + 1) + 1;
        else
            width += FontAdvance(font, text[at++]);
    }
    return width;
}

// The tags that carry from one emitted line to the next.
struct SCarried
{
    std::u16string font;
    std::u16string colour;
    std::u16string blink;

    void Update(std::u16string_view line)
    {
        for (size_t at = 0; at < line.size(); ++at)
        {
            // The second "<" of a "<<" starts no tag.
            if (line[at] != u'<' || (at > 0 && line[at - 1] == u'<'))
                continue;
            const size_t close = line.find(u'>', at + 1);
            if (close == std::u16string_view::npos)
                break;
            const std::u16string_view tag = line.substr(at, close - at + 1);
            const char16_t first = tag.size() > 1 ? tag[1] : 0;
            if (first == u'*')
                colour.clear();
            else if (first == u'0' && tag.size() > 2 && (tag[2] == u'x' || tag[2] == u'X'))
                colour = tag;
            else if (first == u'f' || first == u'F')
                font = tag;
            else if (first == u'l' || first == u'L')
                blink = tag;
        }
    }
};

bool NetworkGameShown()
{
    const uint32_t flags = NetSession().GetSessionFlags();
    return (flags & (CNetSession::SESSION_ACTIVE | CNetSession::SESSION_GAME_RUNNING)) != 0;
}

void ReleaseLine(CIfStatic*& line)
{
    if (line == nullptr)
        return;
    // The dialog lets go of the control while the pointer is still good, since Release may destroy
    // it. The caller's pointer is nulled through the reference, so a second call does nothing.
    if (CIfWindow* parent = line->GetParent(); parent != nullptr && parent->IsDialog() != 0)
        static_cast<CIfDialog*>(parent)->RemoveControl(line);
    line->Release();
    line = nullptr;
}

} // namespace

int32_t WrapMessageText(const char16_t* text, int32_t width, int32_t speaker, CIfFont* font, std::vector<CWStr>& out)
{
    out.clear();
    if (text == nullptr || font == nullptr)
        return 0;
    std::u16string t(text);
    // The search also finds the doubled form, which has to go through the loop below to lose one
    // backslash.
    if (MeasureWhole(t, font) <= width && t.find(u"\\n") == std::u16string::npos)
    {
        out.emplace_back(t.c_str());
        return 1;
    }

    // The speaker's name: everything up to the first colon, unless that colon is the one of "'RPG :" or "'RTS :".
    size_t start = 0;
    int32_t running = 0;
    std::u16string indent;
    int32_t indentWidth = 0;
    const size_t colon = t.find(u':');
    size_t tagged = t.find(u"'RPG :");
    if (tagged == std::u16string::npos)
        tagged = t.find(u"'RTS :");
    // In "'RPG : x" the mark starts at 0 and the first colon is at 5, so there is no speaker.
    const bool colonCounts = colon != std::u16string::npos && !(tagged != std::u16string::npos && tagged + 5 == colon);
    if (speaker != 0 && colonCounts && colon + 1 < t.size())
    {
        const size_t prefixEnd = colon + 1 + (t[colon + 1] == u' ' ? 1 : 0);
        const int32_t prefixWidth = Measure(std::u16string_view(t).substr(0, prefixEnd), font);
        int32_t space = FontAdvance(font, u' ');
        // Keeps the division below from dividing by zero.
        if (space == 0)
            space = 1;
        const std::u16string blanks(static_cast<size_t>(std::max(prefixWidth / space, 0)), u' ');
        const int32_t blanksWidth = Measure(blanks, font);
        // With a width of 500, a prefix of 93 and a blank of 4, the indent is 93 / 4 = 23 blanks
        // or 92 pixels, within the limit of 2 * 500 / 5 = 200. A prefix of 240 would need 240
        // pixels: then there is no indent, and the scan starts at 0 and may break inside the name.
        if (blanksWidth <= 2 * width / 5)
        {
            start = prefixEnd;
            running = prefixWidth;
            indent = blanks;
            indentWidth = blanksWidth;
        }
    }

    SCarried carried;
    const auto emit = [&](size_t from, size_t to)
    {
        std::u16string line;
        // The line that starts at 0 holds the name itself, so only later ones are indented. Update
        // reads the finished line, carried tags included, so a tag stays in force until another
        // replaces it.
        if (from != 0)
            line += indent;
        line += carried.font;
        line += carried.colour;
        line += carried.blink;
        line += std::u16string_view(t).substr(from, to - from);
        out.emplace_back(line.c_str());
        carried.Update(line);
    };

    size_t lineStart = 0;
    ptrdiff_t lastBlank = -1;
    size_t at = start;
    while (at < t.size())
    {
        const char16_t c = t[at];
        if (c == u'\\' && at + 1 < t.size() && t[at + 1] == u'n')
        {
            if (at > lineStart && t[at - 1] == u'\\')
            {
                // A doubled backslash: one of them goes, the other and the n are shown.
                t.erase(at, 1);
                // The first backslash was counted when it was passed. After the erase t[at] is the
                // n, so only that is added.
                running += FontAdvance(font, u'n');
                ++at;
            }
            else
            {
                emit(lineStart, at);
                at += 2;
                lineStart = at;
                running = indentWidth;
                lastBlank = -1;
                continue;
            }
        }
        else if (c == u'<' && at + 1 < t.size() && t[at + 1] == u'<')
        {
            running += FontAdvance(font, u'<');
            at += 2;
            if (at < t.size() && t[at] == u'>')
                ++at;
        }
        else if (c == u'<' && t.find(u'>', at + 1) != std::u16string::npos)
            at = t.find(u'>', at + 1) + 1;
        else
        {
            if (c == u' ')
                lastBlank = static_cast<ptrdiff_t>(at);
            running += FontAdvance(font, c);
            ++at;
        }
        // Without a blank since the line start the line may grow too wide, and it breaks at the
        // next blank. The blank stays on the finished line. Characters already read behind it move
        // to the new one: with an indent of 92 and 30 pixels read since the blank, running becomes
        // 122.
        if (running > width && lastBlank >= 0)
        {
            const size_t blank = static_cast<size_t>(lastBlank);
            emit(lineStart, blank + 1);
            lineStart = blank + 1;
            running = indentWidth + Measure(std::u16string_view(t).substr(lineStart, at - lineStart), font);
            lastBlank = -1;
        }
    }
    // A text that ends in a written break has nothing left here, so no empty line follows it.
    if (lineStart < t.size())
        emit(lineStart, t.size());
    return static_cast<int32_t>(out.size());
}

int32_t ScreenMessageLineHeight()
{
    const CIfStyleSet* set = GetStyleSet(ScreenMessageStyleSet);
    return set != nullptr ? FontLineHeight(GetStateFont(set->GetState(0))) : 0;
}

int32_t PrintScreenMessage(const char16_t* text)
{
    static std::vector<CWStr> lines;
    lines.clear();
    CIfDialog* second = GetSecondMessageWindow();
    if (second == nullptr)
        return 0;
    SIfRect client;
    second->GetClientRect(client);
    const CIfStyleSet* set = GetStyleSet(ScreenMessageStyleSet);
    // Without the style set the font is null and no lines come back; the answer is still 1.
    WrapMessageText(text, client.Width() - 10, 1, set != nullptr ? GetStateFont(set->GetState(0)) : nullptr, lines);
    for (const CWStr& line : lines)
        AddScreenMessageLine(line);
    lines.clear();
    return 1;
}

int32_t AddScreenMessage(const char16_t* line)
{
    return AddScreenMessageLine(CWStr(line));
}

int32_t AddScreenMessageLine(const CWStr& line)
{
    const bool dumping = g_messageHooks.frameDumpRuns != nullptr ? g_messageHooks.frameDumpRuns() : IsFrameDumpRunning();
    const bool scene = g_messageHooks.menuSceneRuns != nullptr ? g_messageHooks.menuSceneRuns() : g_bMenuScene != 0;
    CIfDialog* second = GetSecondMessageWindow();
    // The check below must keep rows at 1 or more: with 0 the list would stay empty and back()
    // would have no element to return.
    const int32_t rows = InterfaceOptions().outputLines;
    // With no rows configured nothing is shown and nothing is kept.
    if (dumping || scene || second == nullptr || rows <= 0)
        return 0;
    CIfDialog* parent = second;
    if (NetworkGameShown() && GetMessageWindow() != nullptr)
        parent = GetMessageWindow();
    // In a full list this drops the front row, empty or not, and moves the others up to clear the
    // lowest place. If the configured number falls from 5 to 3, it runs until 2 rows are left.
    while (!g_lines.empty() && static_cast<int32_t>(g_lines.size()) >= rows)
        RemoveOldestScreenMessage();

    const int32_t e = ScreenMessageLineHeight();
    SIfRect client;
    second->GetClientRect(client);
    SIfRect rect;
    // Below the pinned console text that hangs under the second message window.
    const CLocalPlayer* controller = CGame::GetLocalController();
    const int32_t c = controller != nullptr ? controller->GetConsoleTextHeight() : 0;
    // With 5 rows and a line height of 16, a new line spans 80 to 96 below client.bottom + c, and
    // the next message moves it to 64 to 80.
    rect.bottom = client.bottom + c + e * (rows + 1);
    rect.top = rect.bottom - e;
    rect.right = client.right;
    rect.left = 0;
    auto* control = new CIfStatic;
    control->Create(line, LineStyle, rect, parent, LineId, GetStyleSet(ScreenMessageStyleSet));
    control->ModifyFlags(CIfStatic::NotifyFlag | CIfStatic::LiteralAmpersandFlag, 1);
    // The added entries are null, so the last one is free. For the first message with 5 rows,
    // entries 0 to 3 stay null and the control goes into entry 4.
    if (static_cast<int32_t>(g_lines.size()) < rows)
        g_lines.resize(static_cast<size_t>(rows), nullptr);
    ReleaseLine(g_lines.back());
    g_lines.back() = control;
    return 1;
}

void RemoveOldestScreenMessage()
{
    if (g_lines.empty())
        return;
    ReleaseLine(g_lines.front());
    // The list is now one shorter, so the next added line finds room and does not move the rows a
    // second time.
    g_lines.erase(g_lines.begin());
    const int32_t e = ScreenMessageLineHeight();
    for (CIfStatic* line : g_lines)
    {
        if (line != nullptr)
            line->MoveBy(0, -e);
    }
}

void ClearScreenMessages()
{
    for (CIfStatic*& line : g_lines)
        ReleaseLine(line);
    g_lines.clear();
}

const std::vector<CIfStatic*>& GetScreenMessageLines()
{
    return g_lines;
}

void SetScreenMessageHooks(const ScreenMessageHooks& hooks)
{
    g_messageHooks = hooks;
}
