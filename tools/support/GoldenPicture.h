#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Compares a picture (pixel words with red in the low byte, rows top down; alpha ignored) with its golden picture
// <goldenFolder>/<name>.png. A pixel differs when one of its channels is off by more than 8; the picture fails when
// more than 0.5% of its pixels differ or the mean absolute channel difference exceeds 1.0. On failure the actual
// picture and a difference picture (each pixel grey by its worst channel difference, times 8) go to `outputFolder`
// as <name>-actual.png and <name>-difference.png. With `update` the golden picture is rewritten instead.
struct GoldenComparison
{
    bool matches = false;
    // What happened, for a person: why it failed and where the actual and difference pictures are.
    std::string message;
    // Empty unless the pictures were written.
    std::string actualPath;
    std::string differencePath;
};

GoldenComparison CompareWithGolden(const std::string& goldenFolder, const std::string& outputFolder,
                                   const std::string& name, int32_t width, int32_t height,
                                   const std::vector<uint32_t>& pixels, bool update);
