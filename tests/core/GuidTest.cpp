/*
 * Checks that a GUID survives the trip through its text form and its 16 stored bytes. Parsing
 * accepts either letter case, while output is lower case.
 */
#include "core/CGuid.h"

#include <gtest/gtest.h>

#include <string>

TEST(Guid, TextForm)
{
    CGuid guid = CGuid::FromText("0123ABCD-4567-89ab-cdef-0011223344FF");
    EXPECT_EQ(guid.data1, 0x0123ABCDu);
    EXPECT_EQ(guid.data2, 0x4567);
    EXPECT_EQ(guid.data3, 0x89AB);
    EXPECT_EQ(guid.data4[0], 0xCD);
    EXPECT_EQ(guid.data4[7], 0xFF);
    EXPECT_EQ(std::string(guid.ToText().data()), "0123abcd-4567-89ab-cdef-0011223344ff");
    EXPECT_TRUE(guid.IsSet());

    // Text that is too short, empty or null yields an unset GUID.
    const char* bad[] = {"0123abcd-4567-89ab-cdef-0011223344", "", "x", nullptr};
    for (const char* text : bad)
    {
        EXPECT_FALSE(CGuid::FromText(text).IsSet()) << (text ? text : "null");
    }
    EXPECT_EQ(std::string(CGuid().ToText().data()), "00000000-0000-0000-0000-000000000000");
}

TEST(Guid, StoredByteOrder)
{
    // Chosen so that the stored bytes count from 1 to 16: data1 0x04030201 is stored low byte
    // first as 01 02 03 04, while data4 keeps its text order.
    CGuid guid = CGuid::FromText("04030201-0605-0807-090a-0b0c0d0e0f10");
    auto bytes = guid.ToBytes();
    for (int i = 0; i < 16; ++i)
    {
        EXPECT_EQ(bytes[i], i + 1);
    }
    EXPECT_EQ(CGuid::FromBytes(bytes.data()), guid);
}
