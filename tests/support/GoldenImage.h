#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace testsupport
{

// Compares a picture (pixel words with red in the low byte, rows top down; alpha ignored) with the golden picture
// tests/graphics/golden/<scene>.png by CompareWithGolden (tools/support/GoldenPicture.h, which shotcompare uses too):
// a pixel differs when one of its channels is off by more than 8; the scene fails when more than 0.5% of its pixels
// differ or the mean absolute channel difference exceeds 1.0. On failure the actual picture and a difference picture
// go to the build folder (golden-out/) and their paths are in the message. With the update switch on, the golden
// picture is rewritten instead.
::testing::AssertionResult MatchesGolden(const std::string& scene, int32_t width, int32_t height,
                                         const std::vector<uint32_t>& pixels);
// Set by the image test program's --update-golden.
void SetUpdateGoldens(bool update);

} // namespace testsupport
