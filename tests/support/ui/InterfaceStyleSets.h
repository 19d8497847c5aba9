#pragma once

#include "core/INTERFACE3/CIfFont.h"
#include "tests/support/ui/StyleSetBuilder.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace testsupport
{

// A box font (face "Box") whose lines are `lineHeight` pixels high, added to the style table as its next font; the
// table owns it (the harness's reset deletes it). As in a real face, the terminating character has no advance.
// Null, with a test failure, when its widths cannot be made.
CIfFont* AddBoxFont(int32_t lineHeight);

// The style sets one interface test makes in memory: each is set up through its builder first and all are put into
// the style table together by InstallAll (a test may change them between).
class StyleSetList
{
public:
    // A builder for set `number`.
    StyleSetBuilder& Add(int32_t number);
    // The in-game bar's ten button sets, every one a 64 x 32 picture.
    void AddBarButtonLooks();
    void InstallAll();
    void Clear();

private:
    std::vector<std::unique_ptr<StyleSetBuilder>> m_builders;
    std::vector<int32_t> m_numbers;
};

} // namespace testsupport
