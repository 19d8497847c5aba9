/*
 * Checks the version 4 text form of new GUIDs and that a seed makes their sequence repeatable.
 */
#include "core/NewGuid.h"

#include <gtest/gtest.h>

TEST(NewGuid, VersionFourInTheTextForm)
{
    CGuid first = NewGuid();
    CGuid second = NewGuid();
    EXPECT_TRUE(first.IsSet());
    EXPECT_FALSE(first == second);
    // "xxxxxxxx-xxxx-4xxx-[89ab]xxx-xxxxxxxxxxxx"
    auto text = first.ToText();
    // Hyphens stand at indexes 8, 13 and 18, so 14 is the version digit and 19 the variant digit.
    EXPECT_EQ(text[14], '4');
    EXPECT_NE(std::string("89ab").find(text[19]), std::string::npos) << text.data();
}

TEST(NewGuid, ASeededSourceRepeatsItsSequence)
{
    SeedNewGuid(42);
    const CGuid first[3] = {NewGuid(), NewGuid(), NewGuid()};
    SeedNewGuid(42);
    const CGuid again[3] = {NewGuid(), NewGuid(), NewGuid()};
    SeedNewGuid(43);
    const CGuid other = NewGuid();
    // Seeding outlasts the call, so it is undone here before the last GUID is drawn.
    UnseedNewGuid();
    const CGuid random = NewGuid();

    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(first[i], again[i]) << i;
        EXPECT_EQ(first[i].ToText()[14], '4');
    }
    EXPECT_FALSE(first[0] == first[1]);
    EXPECT_FALSE(other == first[0]);
    EXPECT_FALSE(random == first[0] || random == first[1] || random == first[2]);
}
