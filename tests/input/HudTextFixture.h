#pragma once

// The set-up of the text window tests: the in-game screen (640 x 480, the box font with characters 8 pixels wide on
// lines 16 high) and the looks of hover windows and speech bubbles (sets 84 to 89), each with a frame 2 pixels thick
// all round. The mouse position is put back afterwards.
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
        SetMousePosition(0, 0);
        InGameScreenTest::TearDown();
    }
    static void Scale(float factor)
    {
        InterfaceStyleData().unitX = factor;
        InterfaceStyleData().unitY = factor;
    }
};

} // namespace hudtext
