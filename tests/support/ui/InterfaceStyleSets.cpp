/*
 * Makes fonts and style sets in memory and puts them into the shared style table. Adding a set
 * only collects a builder and its number; InstallAll then installs each pair.
 */
#include "tests/support/ui/InterfaceStyleSets.h"

#include "core/INTERFACE3/CIfStyleSet.h"

#include <gtest/gtest.h>

#include <cstddef>

namespace testsupport
{

CIfFont* AddBoxFont(int32_t lineHeight)
{
    auto font = std::make_unique<CIfFont>();
    font->faceName = "Box";
    font->height = lineHeight;
    font->pixelHeight = lineHeight;
    if (!font->MakeWidths())
    {
        ADD_FAILURE() << "the box font's widths cannot be made";
        return nullptr;
    }
    font->metricsHeight = lineHeight;
    font->widths[0] = 0;
    // The table gets the pointer before release, so the font is still freed if push_back throws.
    InterfaceStyleData().fonts.push_back(font.get());
    return font.release();
}

StyleSetBuilder& StyleSetList::Add(int32_t number)
{
    // Both vectors grow together, as InstallAll pairs them by index. The returned reference
    // survives later additions because each builder is allocated separately.
    m_builders.push_back(std::make_unique<StyleSetBuilder>());
    m_numbers.push_back(number);
    return *m_builders.back();
}

void StyleSetList::AddBarButtonLooks()
{
    for (const int32_t set : {58, 27, 25, 51, 69, 68, 70, 167, 26, 24})
        Add(set).State(0, -1, -1, 64, 32);
}

void StyleSetList::InstallAll()
{
    for (size_t k = 0; k < m_builders.size(); ++k)
        m_builders[k]->Install(m_numbers[k]);
}

void StyleSetList::Clear()
{
    m_builders.clear();
    m_numbers.clear();
}

} // namespace testsupport
