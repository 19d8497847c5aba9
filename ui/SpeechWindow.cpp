/*
 * Shows talk text in a window and finds which answer lies under a point. Open and SetChoiceText
 * pass choice text through ShownText, which replaces the markers and fills m_answers with one
 * entry for each line it writes. ChoiceAt later divides the client height by that count, so text
 * and m_answers must be replaced together.
 */
#include "ui/SpeechWindow.h"

#include "core/INTERFACE3/CIfDesktop.h"
#include "core/INTERFACE3/CIfStyleSet.h"

#include <algorithm>
#include <string_view>

namespace
{

bool BeginsWithMark(std::u16string_view text, std::u16string_view prefix)
{
    // A text shorter than the mark gives a shorter piece, which compares unequal.
    return text.substr(0, prefix.size()) == prefix;
}

} // namespace

CSpeechWindow::~CSpeechWindow() = default;

CWStr CSpeechWindow::ShownText(const CWStr& text, std::vector<int32_t>& answers)
{
    answers.clear();
    const std::u16string_view all(text.c_str());
    const std::u16string_view choice(ChoiceMark);
    const std::u16string_view choiceEnd(ChoiceEndMark);
    CWStr shown;
    int32_t answer = 0;
    bool choices = true;
    size_t start = 0;
    // The "<=" lets a text that ends in a line break, or an empty one, still give its last empty
    // line and an entry for it. "Hi\n<choice>Yes\n<choice>No<choiceend>Bye" becomes "Hi\n- Yes\n-
    // No\nBye" with the answers -1, 0, 1, -1.
    while (start <= all.size())
    {
        size_t end = all.find(u'\n', start);
        if (end == std::u16string_view::npos)
            end = all.size();
        std::u16string_view line = all.substr(start, end - start);
        // "<choiceend>" ends the answers: what follows it on its line and below is plain text.
        const size_t close = line.find(choiceEnd);
        std::u16string_view rest;
        if (close != std::u16string_view::npos)
        {
            rest = line.substr(close + choiceEnd.size());
            line = line.substr(0, close);
        }
        const bool isAnswer = choices && BeginsWithMark(line, choice);
        if (!answers.empty() || start > 0)
            shown += u"\n";
        if (isAnswer)
        {
            shown += Bullet;
            shown += CWStr(std::u16string(line.substr(choice.size())).c_str());
        }
        else
            shown += CWStr(std::u16string(line).c_str());
        answers.push_back(isAnswer ? answer++ : -1);
        if (close != std::u16string_view::npos)
        {
            // Later lines that begin with the choice mark are shown as they stand, mark included.
            choices = false;
            if (!rest.empty())
            {
                shown += u"\n";
                shown += CWStr(std::u16string(rest).c_str());
                answers.push_back(-1);
            }
        }
        start = end + 1;
    }
    return shown;
}

int32_t CSpeechWindow::Open(const CWStr& text, int32_t x, int32_t y, int32_t choice)
{
    m_choice = choice != 0 ? 1 : 0;
    m_answers.clear();
    const CWStr shown = m_choice != 0 ? ShownText(text, m_answers) : text;
    // The tooltips' look, at the point itself.
    if (CreateText(shown, SIfRect{x, y, x, y}, 0, MarkupFlag, ::GetStyleSet(LookStyleSet), nullptr, nullptr, -1, 0,
                   -1) == 0)
        return 0;
    Enable(1);
    ModifyFlags(HiddenFlag, 0);
    Update();
    return 1;
}

void CSpeechWindow::SetChoiceText(const CWStr& text)
{
    // Turns the window into a choice window even if it was opened as a plain one.
    m_choice = 1;
    SetText(ShownText(text, m_answers));
    Update();
}

void CSpeechWindow::MoveTo(int32_t x, int32_t y)
{
    // The base moves by a distance, so the target is turned into one; a window already there is
    // not redrawn.
    if (x == m_rect.left && y == m_rect.top)
        return;
    MoveBy(x - m_rect.left, y - m_rect.top);
    Update();
}

int32_t CSpeechWindow::ChoiceAt(int32_t x, int32_t y)
{
    if (m_choice == 0 || m_answers.empty())
        return -1;
    SIfRect client;
    GetClientRect(client);
    if (x < client.left || x >= client.right || y < client.top || y >= client.bottom)
        return -1;
    // The lines share the client's height alike (the window is as high as its lines).
    const int32_t count = static_cast<int32_t>(m_answers.size());
    // With 4 lines in a height of 66 a line takes 66 / 4 = 16 pixels. A point 65 below the top
    // gives 65 / 16 = 4, which the next step cuts to the last index, 3. The lower bound of 1
    // avoids a division by zero when there are more lines than pixels.
    const int32_t line = std::max(client.Height() / count, 1);
    const int32_t index = std::min((y - client.top) / line, count - 1);
    return m_answers[static_cast<size_t>(index)];
}

int32_t CSpeechWindow::OnTimer(uint32_t)
{
    // The base class's timer handling is not called.
    return 1;
}
