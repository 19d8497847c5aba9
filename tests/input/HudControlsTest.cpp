// The in-game windows' own controls: the blinking command button, the progress text and the cursor object tooltip.
#include "ui/HudControls.h"

#include "app/state/GameModule.h"
#include "core/CRefCountedPtr.h"
#include "core/INTERFACE3/CIfButton.h"
#include "core/INTERFACE3/CIfControl.h"
#include "core/INTERFACE3/CIfDialog.h"
#include "core/INTERFACE3/CIfStyleSet.h"
#include "core/INTERFACE3/CIfToolTip.h"
#include "core/INTERFACE3/CTextBlock.h"
#include "core/INTERFACE3/CTextItem.h"
#include "core/INTERFACE3/MouseKbd.h"
#include "core/Translation.h"
#include "graphics/services/CTextureService.h"
#include "objects/CGeneric.h"
#include "players/CGamePlayer.h"
#include "players/CLocalPlayer.h"
#include "players/CPlayer.h"
#include "tests/support/FakeTextures.h"
#include "tests/support/TranslationTexts.h"
#include "tests/support/ui/StyleSetBuilder.h"
#include "tests/support/ui/UiHarness.h"
#include "ui/CTextWindow.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace
{

TEST(HudControls, ABlinkingButtonSwapsItsCheckedLookEveryTenTicksWhileEnabled)
{
    CBlinkButton button;
    struct Step
    {
        uint32_t tick;
        int32_t blink;
        bool disabled;
        int32_t changed;
        bool checked;
    };
    // Ticks far from the creation tick, so that the first blinking step always swaps.
    const Step steps[] = {
        {1000, 0, false, 0, false},                           // not blinking: nothing
        {1001, 1, false, 1, true},                            // blinking: swaps
        {1010, 1, false, 0, true},                            // 9 ticks later: not yet
        {1011, 1, false, 1, false},                           // 10 ticks later: swaps back
        {1021, 1, false, 1, true},  {1031, 1, true, 0, true}, // disabled: keeps the look it has
        {1050, 0, false, 0, true},                            // stopped: keeps the look too
    };
    for (const Step& s : steps)
    {
        button.SetBlink(s.blink);
        button.ModifyFlags(CIfControl::DisabledFlag, s.disabled ? 1 : 0);
        EXPECT_EQ(button.StepBlink(s.tick), s.changed) << s.tick;
        EXPECT_EQ((button.GetFlags() & CIfButton::CheckedFlag) != 0, s.checked) << s.tick;
    }
}

TEST(HudControls, AProgressTextShowsTheRemainingAndTheDonePartsByItsValues)
{
    CProgressText text;
    EXPECT_EQ(text.GetTotal(), 100);
    EXPECT_EQ(text.GetProgress(), 0);
    struct Case
    {
        int32_t total;
        int32_t progress;
        bool remaining;
        bool done;
        int32_t doneHeight; // of 40 pixels
    };
    const Case cases[] = {
        {100, 0, true, false, 0},   {100, 100, false, true, 40}, {100, 25, true, true, 10},
        {0, 0, false, false, 0},    {0, 5, false, false, 0},     {-3, 1, false, false, 0},
        {100, -1, false, false, 0}, {3, 1, true, true, 14},      {100, 150, false, true, 40},
    };
    for (const Case& c : cases)
    {
        text.SetProgress(c.total, c.progress);
        EXPECT_EQ(text.ShowsRemaining(), c.remaining) << c.total << "/" << c.progress;
        EXPECT_EQ(text.ShowsDone(), c.done) << c.total << "/" << c.progress;
        EXPECT_EQ(text.DoneHeight(40), c.doneHeight) << c.total << "/" << c.progress;
    }
    EXPECT_EQ(text.SetProgress(100, 150), 0); // unchanged values
    EXPECT_EQ(text.SetProgress(100, 10), 1);
}

TEST(HudControls, TheUnitsTabRowAndTheCursorTooltipWithoutAnObject)
{
    EXPECT_EQ(CUnitsTabControl::Id, 24605);
    EXPECT_TRUE(CCursorObjectTooltip::ObjectName(nullptr).IsEmpty());
    CCursorObjectTooltip tip;
    EXPECT_EQ(tip.GetObject(), nullptr);
    // Without an object the tooltip hides itself at its next tick.
    tip.ModifyFlags(CIfToolTip::HiddenFlag, 0);
    EXPECT_EQ(tip.OnTimer(5), 1);
    EXPECT_NE(tip.GetFlags() & CIfToolTip::HiddenFlag, 0u);
}

// A dialog on the desktop and a progress look: a 64 x 64 picture whose left half is the done part (key 0) and whose
// right half is the remaining part (key 1), each 60 texels high.
class HudControlsDrawing : public ::testing::Test
{
protected:
    HudControlsDrawing()
    {
        std::vector<uint32_t> pixels(64 * 64, 0xFF00FF00u);
        textures.AddPicture("Interface\\Fill.tex", 64, 64, pixels);
        fill = TextureLoad("Interface\\Fill.tex", 0, nullptr, 1024);
        look.State(0).State(1);
        InterfaceStyleData().textures.push_back(fill);
        const auto index = static_cast<int32_t>(InterfaceStyleData().textures.size() - 1);
        CIfStyleSet* set = look.Get();
        set->GetState(0)->pieces[0].texture = index;
        set->GetState(0)->pieces[0].source = {0, 0, 32, 60};
        set->GetState(1)->pieces[0].texture = index;
        set->GetState(1)->pieces[0].source = {32, 0, 64, 60};
        plain.State(0);
        dialog = CRefCountedPtr<CIfDialog>::Adopted(new CIfDialog);
        EXPECT_EQ(dialog->Create(0x10000001, {0, 0, 640, 480}, plain.Get()), 1);
        EXPECT_EQ(dialog->Open(nullptr, 0, 0, 0), 1);
    }
    ~HudControlsDrawing() override
    {
        dialog->EndDialog(-1);
        dialog = CRefCountedPtr<CIfDialog>();
        InterfaceStyleData().textures.clear();
        TextureRelease(fill);
    }

    // Before the harness: the harness lets go of the drawing's current texture through the texture service.
    testsupport::FakeTextures textures;
    testsupport::UiHarness ui;
    testsupport::StyleSetBuilder look;
    testsupport::StyleSetBuilder plain;
    CTexture* fill = nullptr;
    CRefCountedPtr<CIfDialog> dialog;
};

TEST_F(HudControlsDrawing, AProgressTextAddsItsRemainingAndItsDonePicturesCutFromTheBottomUp)
{
    struct Picture
    {
        int32_t top;    // of the control at 100 .. 140
        float u0;       // 0: the done part, 0.5: the remaining part
        int32_t texTop; // texels of 64
    };
    struct Case
    {
        int32_t total;
        int32_t progress;
        std::vector<Picture> pictures;
    };
    const Case cases[] = {
        {100, 0, {{100, 0.5f, 0}}},                   // nothing done: only the remaining picture
        {100, 100, {{100, 0.0f, 0}}},                 // all done: only the done picture
        {100, 25, {{100, 0.5f, 0}, {130, 0.0f, 45}}}, // a quarter: 10 of 40 pixels, 15 of 60 texels
        {3, 1, {{100, 0.5f, 0}, {126, 0.0f, 39}}},    // 26 pixels down: 39.0 texels
        {8, 3, {{100, 0.5f, 0}, {125, 0.0f, 37}}},    // 25 pixels down: 37.5 texels, a half rounds down
        {100, 150, {{100, 0.0f, 0}}},                 // past the total: the done part fills the control, no more
        {0, 0, {}},
        {-5, 2, {}},
        {100, -1, {}},
    };
    for (const char16_t* caption : {u"", u"42"})
    {
        auto text = CRefCountedPtr<CProgressText>::Adopted(new CProgressText);
        ASSERT_EQ(text->Create(CWStr(caption), 0x90000000u, {10, 100, 30, 140}, dialog.Get(), 26752, look.Get()), 1);
        for (const Case& c : cases)
        {
            text->SetProgress(c.total, c.progress);
            const std::string at = std::to_string(c.total) + "/" + std::to_string(c.progress) + " caption " +
                                   std::to_string(CWStr(caption).GetLength());
            CTextBlock* block = text->GetCachedBlock(0);
            ASSERT_NE(block, nullptr) << at;
            ASSERT_EQ(block->pictureItems.size(), c.pictures.size()) << at;
            for (size_t k = 0; k < c.pictures.size(); ++k)
            {
                const CTextItem& item = *block->pictureItems[k];
                EXPECT_EQ(item.rect, (SIfRect{10, c.pictures[k].top, 30, 140})) << at << " picture " << k;
                EXPECT_FLOAT_EQ(item.uv.u0, c.pictures[k].u0) << at << " picture " << k;
                EXPECT_FLOAT_EQ(item.uv.v0, static_cast<float>(c.pictures[k].texTop) / 64.0f) << at << " picture " << k;
                EXPECT_EQ(item.colour, 0xFFFFFFFFu) << at;
            }
        }
    }
}

TEST_F(HudControlsDrawing, ABlinkingProgressTextTurnsItsPicturesGreyAndWhiteEveryTenTicksAndWhiteWhenItStops)
{
    auto text = CRefCountedPtr<CProgressText>::Adopted(new CProgressText);
    ASSERT_EQ(text->Create(CWStr(), 0x90000000u, {10, 100, 30, 140}, dialog.Get(), 26752, look.Get()), 1);
    text->SetProgress(100, 25);
    const auto tints = [&]
    {
        std::vector<uint32_t> colours;
        for (const CTextItem* item : text->GetCachedBlock(0)->pictureItems)
            colours.push_back(item->colour);
        return colours;
    };
    text->SetBlink(1);
    struct Step
    {
        uint32_t tick;
        uint32_t colour;
    };
    // The first nine ticks it sees are grey, the next ten white; a tick seen again counts once.
    const Step steps[] = {{1, CProgressText::Grey},  {1, CProgressText::Grey},   {9, CProgressText::Grey},
                          {10, CProgressText::Grey}, {11, CProgressText::Grey},  {12, CProgressText::Grey},
                          {13, CProgressText::Grey}, {14, CProgressText::Grey},  {15, CProgressText::Grey},
                          {16, CProgressText::Grey}, {17, CProgressText::White}, {40, CProgressText::White},
                          {41, CProgressText::White}};
    for (const Step& s : steps)
    {
        ui.SetTick(s.tick);
        text->Draw(0);
        EXPECT_EQ(text->GetColour(), s.colour) << s.tick;
        EXPECT_EQ(tints(), std::vector<uint32_t>(2, s.colour)) << s.tick;
    }
    text->SetBlink(0);
    ui.SetTick(50);
    text->Draw(0);
    EXPECT_EQ(text->GetColour(), CProgressText::White);
    EXPECT_EQ(tints(), std::vector<uint32_t>(2, CProgressText::White));
}

// A disabled command button takes no click, yet its tooltip still finds it under the pointer; a plain disabled
// button's tooltip does not.
TEST_F(HudControlsDrawing, ADisabledCommandButtonShowsItsTooltipButTakesNoClick)
{
    struct Case
    {
        bool command;
        int32_t tooltipState;
    };
    const Case cases[] = {{true, 0}, {false, -1}};
    for (const Case& c : cases)
    {
        auto button = CRefCountedPtr<CIfButton>::Adopted(c.command ? new CBlinkButton : new CIfButton);
        ASSERT_EQ(button->Create(CWStr(u"Go"), 0x90000000u, {100, 100, 140, 140}, dialog.Get(), 31000, plain.Get()), 1);
        button->Enable(0);
        auto tip = CRefCountedPtr<CTextWindow>::Adopted(new CTextWindow);
        ASSERT_EQ(tip->Create(CWStr(u"Attack"), button.Get(), 0, nullptr, nullptr), 1);
        EXPECT_EQ(button->HitTest(120, 120), 0) << c.command;
        ui.Press(120, 120);
        ui.Release(120, 120);
        EXPECT_EQ(button->GetFlags() & CIfButton::PressedFlag, 0u) << c.command;
        SetMousePosition(120, 120);
        ui.SetTick(100);
        ui.RunTimers();
        for (int32_t step = 0; step <= tip->GetDelay(); ++step)
            ui.NextTick();
        EXPECT_EQ(tip->GetVisualState(), c.tooltipState) << c.command;
        EXPECT_FALSE(CIfToolTip::IsHoverTesting());
        button->Destroy();
    }
    SetMousePosition(0, 0);
}

// A game object of a side (or of none) that can change sides.
class SidedObject : public CGeneric
{
public:
    CPlayer* GetPlayer() override { return side; }
    CPlayer* side = nullptr;
};

// The cursor tooltip of an object the local player is not allied to shows its name only, and stays so when the
// object changes sides while shown; with no local player every tooltip may show values.
TEST_F(HudControlsDrawing, TheCursorTooltipOfAnUnalliedObjectStaysNameOnly)
{
    const auto side = [](uint16_t iff, uint16_t alliance)
    {
        auto gamePlayer = std::make_unique<CGamePlayer>();
        gamePlayer->m_iff = iff;
        gamePlayer->m_alliance = alliance;
        auto player = std::make_unique<CPlayer>();
        player->SetGamePlayer(gamePlayer.get());
        return std::make_pair(std::move(gamePlayer), std::move(player));
    };
    auto own = side(0x0004, 0x000C);
    auto ally = side(0x0008, 0x000C);
    auto enemy = side(0x0020, 0x0020);
    CLocalPlayer controller;
    controller.m_pPlayer = own.second.get();
    struct ControllerScope
    {
        explicit ControllerScope(CLocalPlayer* c) { Module().localController = c; }
        ~ControllerScope() { Module().localController = nullptr; }
    } scope(&controller);

    struct Case
    {
        const char* what;
        CPlayer* first;
        CPlayer* then; // the side after the object changed sides
        bool controller;
        int32_t nameOnly;
    };
    const Case cases[] = {
        {"own", own.second.get(), own.second.get(), true, 0},
        {"ally", ally.second.get(), ally.second.get(), true, 0},
        {"enemy", enemy.second.get(), enemy.second.get(), true, 1},
        {"no side", nullptr, nullptr, true, 1},
        {"enemy converted while shown", enemy.second.get(), own.second.get(), true, 1},
        {"ally gone over to the enemy", ally.second.get(), enemy.second.get(), true, 1},
        {"no local player", enemy.second.get(), enemy.second.get(), false, 0},
    };
    for (const Case& c : cases)
    {
        Module().localController = c.controller ? &controller : nullptr;
        auto object = CRefCountedPtr<SidedObject>::Adopted(new SidedObject);
        object->side = c.first;
        auto tip = CRefCountedPtr<CCursorObjectTooltip>::Adopted(new CCursorObjectTooltip);
        EXPECT_EQ(tip->SetObject(object.Get()), 1) << c.what;
        object->side = c.then;
        tip->SetObject(object.Get());
        EXPECT_EQ(tip->IsDescriptionOnly(), c.nameOnly) << c.what;
        EXPECT_EQ(tip->GetObject(), object.Get());
        tip->RemoveFromDesktop();
    }
}

// An object with hit points for the tooltip's values.
class WoundedObject : public SidedObject
{
public:
    WoundedObject() { m_flags |= FlagActive; }
    uint16_t GetHitPoints() override { return hp; }
    uint16_t GetMaxHitPoints() override { return 50; }
    uint16_t hp = 40;
};

// The cursor tooltip's text is the name line, and in help mode the hit points of an object the local player may
// see; the timer rebuilds it only when a value changed.
TEST_F(HudControlsDrawing, TheCursorTooltipShowsTheValuesInHelpModeAndRebuildsWhenTheyChange)
{
    ASSERT_EQ(testsupport::LoadTranslationTexts(
                  {{"translateCursorObjectTooltipNameFormat", u"[%s]"}, {"translateUnitsHPFormat", u"HP %d/%d"}}),
              1);
    CGamePlayer ownGame;
    ownGame.m_iff = 0x0004;
    ownGame.m_alliance = 0x0004;
    CPlayer own;
    own.SetGamePlayer(&ownGame);
    CGamePlayer enemyGame;
    enemyGame.m_iff = 0x0020;
    enemyGame.m_alliance = 0x0020;
    CPlayer enemy;
    enemy.SetGamePlayer(&enemyGame);
    CLocalPlayer controller;
    controller.m_pPlayer = &own;
    struct ControllerScope
    {
        explicit ControllerScope(CLocalPlayer* c) { Module().localController = c; }
        ~ControllerScope() { Module().localController = nullptr; }
    } scope(&controller);

    const struct
    {
        const char* what;
        CPlayer* side;
        int32_t helpMode;
        std::u16string text;
    } cases[] = {
        {"own, help mode off", &own, 0, u"[]"},
        {"own, help mode on", &own, 1, u"[]\nHP 40/50"},
        {"enemy, help mode on", &enemy, 1, u"[]"},
    };
    for (const auto& c : cases)
    {
        controller.SetHelpModeValue(c.helpMode);
        auto object = CRefCountedPtr<WoundedObject>::Adopted(new WoundedObject);
        object->side = c.side;
        auto tip = CRefCountedPtr<CCursorObjectTooltip>::Adopted(new CCursorObjectTooltip);
        ASSERT_EQ(tip->SetObject(object.Get()), 1) << c.what;
        EXPECT_EQ(std::u16string(tip->GetText().c_str()), c.text) << c.what;
        // A changed value rebuilds the text at the next tick; an unchanged one leaves it.
        object->hp = 12;
        tip->OnTimer(1);
        const std::u16string after = std::u16string(tip->GetText().c_str());
        if (c.helpMode != 0 && c.side == &own)
            EXPECT_EQ(after, u"[]\nHP 12/50") << c.what;
        else
            EXPECT_EQ(after, c.text) << c.what;
        EXPECT_EQ(tip->GetInfo().values.hp, c.helpMode != 0 && c.side == &own ? 12 : 0) << c.what;
        tip->RemoveFromDesktop();
    }
    controller.m_pPlayer = nullptr;
    ResetTranslations();
}

} // namespace
