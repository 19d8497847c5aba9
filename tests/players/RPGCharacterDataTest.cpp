// The RPG character record: its stream form, the packed copy and the bounds a read record must keep.
#include "objects/CRPGCharacterData.h"

#include "core/CMemoryStream.h"
#include "objects/CParamDatabase.h"
#include "tests/players/StreamBytes.h"
#include "tools/partext/ParText.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <string>
#include <vector>

namespace playerstest
{
namespace
{

// Checks a character record against its own stream form, with a database that holds just the two
// names the sample refers to. Sample builds a filled record, Write turns it into bytes and Read
// takes them back, also filling the compressed copy that Unpack restores from. The bounds test
// damages single counts in otherwise valid bytes and expects the target record to be left alone.
class RPGCharacter : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(LoadParTextIntoDatabase("category type 1\nrecord \"Knight\" size 1\nrecord \"Sword\" size 1\n",
                                            &error))
            << error;
    }
    void TearDown() override { CParamDatabase::Instance().Empty(); }

    static CRPGCharacterData Sample()
    {
        CRPGCharacterData data;
        data.m_id.data1 = 0x12345678;
        data.m_typeId = FindRecordByName("Knight");
        data.m_sName = u"Hero";
        data.m_dwModeFlags = 3;
        data.m_fMagic = 12.5f;
        data.m_dExperience = 1234.75;
        data.m_nMoney = 99;
        data.m_anBase[2] = 7;
        data.m_anSkillOrder[9] = 1;
        data.m_equipment.Add(FindRecordByName("Sword"));
        // An entry of -1 refers to no record and must survive the round trip too.
        data.m_artefacts.Add(-1);
        data.m_levelNames = {"CASTLE", "LEVEL_12"};
        data.m_depot.push_back({FindRecordByName("Sword"), 4});
        return data;
    }
};

// The buffer of 64 KiB must hold the whole record, or uncompress reports an error instead of Z_OK.
// On success it puts the real length in size, and the buffer is cut to that.
std::vector<uint8_t> Inflate(const std::vector<uint8_t>& blob)
{
    std::vector<uint8_t> out(1 << 16);
    uLongf size = static_cast<uLongf>(out.size());
    EXPECT_EQ(uncompress(out.data(), &size, blob.data(), static_cast<uLong>(blob.size())), Z_OK);
    out.resize(size);
    return out;
}

TEST_F(RPGCharacter, ARecordReadBackEqualsTheOriginalAndItsBlobInflatesToItsStreamForm)
{
    const CRPGCharacterData original = Sample();
    const std::vector<uint8_t> bytes = SavedBytes([&](CStream& stream) { original.Write(stream); });
    CRPGCharacterData read;
    EXPECT_EQ(LoadFromBytes(bytes, [&](CStream& stream) { read.Read(stream); }), CStream::StateOk);
    EXPECT_TRUE(read.SameFields(original));
    ASSERT_FALSE(read.GetBlob().empty());
    // Pack was not called here, so Read itself filled the blob, with the same bytes that Write
    // produces.
    EXPECT_EQ(Inflate(read.GetBlob()), bytes);

    // Copies carry the blob; unpacking gives the same fields back.
    CRPGCharacterData copy = read;
    EXPECT_EQ(copy.GetBlob(), read.GetBlob());
    // A field changed after packing is not in the blob, so Unpack throws the 5 away and brings
    // back 99.
    copy.m_nMoney = 5;
    EXPECT_EQ(copy.Unpack(), 1);
    EXPECT_EQ(copy.m_nMoney, 99);
    // A locked record neither packs nor unpacks.
    copy.m_bLocked = 1;
    copy.m_nMoney = 6;
    copy.Pack();
    copy.Unpack();
    // The blob was packed with 99, so an unpacking that ran by itself would have put that back.
    EXPECT_EQ(copy.m_nMoney, 6);
}

TEST_F(RPGCharacter, TheTagIsNotCheckedAndEmptyFieldsAreShort)
{
    CRPGCharacterData empty;
    std::vector<uint8_t> bytes = SavedBytes([&](CStream& stream) { empty.Write(stream); });
    // Tag, id, type length 0, name count 0, 6 words + 8 bytes + 3 words, 42 words, two lists, two arrays.
    EXPECT_EQ(bytes.size(), 4u + 16 + 4 + 4 + 20 + 8 + 12 + 42 * 4 + 4 + 4 + 8 + 8);
    bytes[0] = 0xEE;
    // The target starts filled, so Read has to clear the old name, lists and levels to equal the
    // empty record.
    CRPGCharacterData read = Sample();
    EXPECT_EQ(LoadFromBytes(bytes, [&](CStream& stream) { read.Read(stream); }), CStream::StateOk);
    EXPECT_TRUE(read.SameFields(empty));
}

TEST_F(RPGCharacter, ARecordThatBreaksABoundFailsAndKeepsWhatTheCallerHad)
{
    const std::vector<uint8_t> good = SavedBytes([](CStream& stream) { Sample().Write(stream); });
    // Offsets: the name count after tag, id and type name ("Knight").
    const size_t nameAt = 4 + 16 + 4 + 6;
    // The equipment count after the name (4 characters) and the fixed block.
    const size_t equipmentAt = nameAt + 4 + 8 + 20 + 8 + 12 + 42 * 4;
    struct Case
    {
        size_t offset;
        uint32_t value;
        const char* what;
    };
    // Each case overwrites one count. 0xFFFFFFFF is -1 when read as signed, and 3000 asks for far
    // more entries than the remaining bytes hold.
    for (const Case& c : {Case{nameAt, 1025, "name length"}, Case{nameAt, 0x7FFFFFFF, "huge name"},
                          Case{equipmentAt, 4097, "equipment count"}, Case{equipmentAt, 0xFFFFFFFF, "negative"},
                          Case{equipmentAt, 3000, "count past the data"}})
    {
        std::vector<uint8_t> bytes = good;
        // The count is stored low byte first: 1025 becomes 01 04 00 00.
        for (int i = 0; i < 4; ++i)
            bytes[c.offset + static_cast<size_t>(i)] = static_cast<uint8_t>(c.value >> (8 * i));
        CRPGCharacterData target;
        target.m_nMoney = 77;
        EXPECT_EQ(LoadFromBytes(bytes, [&](CStream& stream) { target.Read(stream); }), CStream::StateNotAllowed)
            << c.what;
        // A failed Read changes neither the fields nor the blob, so the caller can go on using the
        // record it had.
        EXPECT_EQ(target.m_nMoney, 77) << c.what;
        EXPECT_TRUE(target.GetBlob().empty()) << c.what;
    }
}

} // namespace
} // namespace playerstest
