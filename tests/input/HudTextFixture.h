#pragma once

// The set-up of the text window tests: the in-game screen (640 x 480, the box font with characters 8 pixels wide on
// lines 16 high) and the looks of hover windows and speech bubbles (sets 84 to 89), each with a frame 2 pixels thick
// all round. The mouse position is put back afterwards.
#include "core/CRefCountedPtr.h"
#include "core/INTERFACE3/CIfControl.h"
#include "core/INTERFACE3/CIfDialog.h"
#include "core/INTERFACE3/CIfStyleSet.h"
#include "core/INTERFACE3/MouseKbd.h"
#include "tests/input/InGameScreenFixture.h"
#include "ui/InterfaceControl.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace hudtext
{

constexpr int32_t Advance = inputtest::BoxAdvance;
constexpr int32_t LineHeight = inputtest::BoxLineHeight;
constexpr int32_t Frame = 2;

class HudTextTest : public inputtest::InGameScreenTest
{
protected:
    void SetUp() override
    {
        StartInGameScreen();
        if (HasFatalFailure())
            return;
        for (int32_t set = 84; set <= 89; ++set)
            styles.Add(set).Frame(Frame, Frame, Frame, Frame).State(0, 0);
        styles.InstallAll();
    }
    void TearDown() override
    {
        owner.Clear();
        dialog.Clear();
        SetMousePosition(0, 0);
        InGameScreenTest::TearDown();
    }
    // A dialog over the screen with a control over `rect`, the owner of hover windows.
    CIfControl* MakeOwner(const SIfRect& rect)
    {
        plain.State(0);
        dialog = CRefCountedPtr<CIfDialog>::Adopted(new CIfDialog);
        EXPECT_EQ(dialog->Create(0x10000001, {0, 0, 640, 480}, plain.Get()), 1);
        EXPECT_EQ(dialog->Open(nullptr, 0, 0, 0), 1);
        owner = CRefCountedPtr<CIfControl>::Adopted(new CIfControl);
        owner->Create(0, rect, plain.Get(), dialog.Get(), 5, CIfControl::PixelRect);
        return owner.Get();
    }
    // Rests the mouse at a point from the present tick on for `steps` further ticks.
    void Rest(int32_t x, int32_t y, int32_t steps)
    {
        SetMousePosition(x, y);
        ui->RunTimers();
        for (int32_t k = 0; k < steps; ++k)
            ui->NextTick();
    }

    testsupport::StyleSetBuilder plain;
    CRefCountedPtr<CIfDialog> dialog;
    CRefCountedPtr<CIfControl> owner;
    static void Scale(float factor)
    {
        InterfaceStyleData().unitX = factor;
        InterfaceStyleData().unitY = factor;
    }
};

} // namespace hudtext
