/*
 * Checks IsA against a table of class id pairs, each with the answer expected when asking whether
 * the first id is, or descends from, the second.
 */
#include "objects/ClassIds.h"

#include <gtest/gtest.h>

namespace
{

TEST(ClassIds, IsATestsFollowTheTree)
{
    struct Case
    {
        uint32_t classId;
        uint32_t baseId;
        bool isA;
    };
    // The relation includes the class itself and runs one way: Builder is a Builder, and Active is
    // a MapObject, but MapObject is no Active.
    const Case cases[] = {
        {ClassIds::Builder, ClassIds::Active, true},       {ClassIds::Builder, ClassIds::Moveable, true},
        {ClassIds::Builder, ClassIds::Builder, true},      {ClassIds::Expl, ClassIds::Missile, false},
        {ClassIds::Missile, ClassIds::Expl, false},        {ClassIds::C80000000, ClassIds::Generic, false},
        {ClassIds::MapObject, ClassIds::Generic, true},    {ClassIds::Active, ClassIds::MapObject, true},
        {ClassIds::MapObject, ClassIds::Active, false},    {ClassIds::SmokeFire, ClassIds::Smoke, true},
        {ClassIds::C34040211, ClassIds::C14040211, true},  {ClassIds::ArtefactHolder, ClassIds::C14040211, false},
        {ClassIds::Command, ClassIds::SharedObject, true}, {ClassIds::Command, ClassIds::Generic, false},
        {ClassIds::Magic, ClassIds::Equipment, true},      {ClassIds::Magic, ClassIds::MapObject, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsA(c.classId, c.baseId), c.isA) << std::hex << c.classId << " is a " << c.baseId;
}

} // namespace
