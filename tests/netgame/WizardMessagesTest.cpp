/*
 * Tests the byte format of the wizard's messages: what each writer produces, what its reader gives
 * back, and what is refused. The messages spelled out in full open with four bytes, the word 0x10
 * and then the subtype word, and the fixed fields or a length-carrying body follow. List bodies
 * take a longer path: a Deflate function packs them, InflateBody unpacks them up to a limit, and
 * CListReader takes the lists out in the order they were written, remembering a failure. The tests
 * share only MakeGuid, so they can run in any order.
 */
#include "netgame/WizardMessages.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace wizardmessagestest
{

using namespace wizardmsg;

// Fills the sixteen bytes with consecutive values from first, so MakeGuid(1) holds 1 to 16 and
// MakeGuid(40) holds 40 to 55. The first byte alone then tells which GUID lies at an offset.
CGuid MakeGuid(uint8_t first)
{
    uint8_t bytes[16] = {};
    for (int32_t i = 0; i < 16; ++i)
        bytes[i] = static_cast<uint8_t>(first + i);
    return CGuid::FromBytes(bytes);
}

// The fixed layouts, byte by byte, and their readers giving back what was written.
TEST(WizardMessages, FixedLayoutsAreLittleEndianAndPacked)
{
    const std::vector<uint8_t> slot = WriteSlotState({5, 2, 3, 0x11223344});
    // The value starts at byte 10, which is not a multiple of four, so copying a naturally aligned
    // struct would not give these bytes.
    EXPECT_EQ(slot, (std::vector<uint8_t>{0x10, 0, 1, 0, 5, 2, 3, 0, 0, 0, 0x44, 0x33, 0x22, 0x11}));
    EXPECT_EQ(WriteCountdown(4), (std::vector<uint8_t>{0x10, 0, 0x0A, 0, 4, 0, 0, 0}));
    EXPECT_EQ(WriteClientReady({0x22, 1}), (std::vector<uint8_t>{0x10, 0, 8, 0, 0x22, 0, 0, 0, 1, 0, 0, 0}));

    SSessionSetup setup;
    setup.gameType = MakeGuid(1);
    setup.level = MakeGuid(40);
    // The three lists below are set at index 7 rather than 0, so a wrong element size or list
    // start moves the value away from the checked offset.
    setup.options = {1, 0xFF, 2};
    setup.kinds[7] = 3;
    setup.values[7] = 0xAABBCCDD;
    setup.races[7] = 4;
    setup.randomPositions = 1;
    setup.readyMask = 0x0081;
    const std::vector<uint8_t> bytes = WriteSessionSetup(setup);
    ASSERT_EQ(bytes.size(), SessionSetupSize);
    EXPECT_EQ(bytes[4], 1);
    // The level follows the four header bytes and the sixteen of the game type: 4 + 16 = 20.
    EXPECT_EQ(bytes[20], 40);
    EXPECT_EQ(bytes[37], 0xFF);
    EXPECT_EQ(bytes[42 + 7], 3);
    // Entry 7 of the four-byte values lies 7 * 4 = 28 bytes into a list starting at 57. Its lowest
    // byte, 0xDD, comes first and its highest, 0xAA, three bytes later.
    EXPECT_EQ(bytes[57 + 28], 0xDD);
    EXPECT_EQ(bytes[57 + 31], 0xAA);
    EXPECT_EQ(bytes[117 + 7], 4);
    EXPECT_EQ(bytes[132], 1);
    EXPECT_EQ(bytes[134], 0x81);
    const auto back = ReadSessionSetup(bytes.data(), bytes.size());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->level, setup.level);
    EXPECT_EQ(back->values[7], 0xAABBCCDDu);
    EXPECT_EQ(back->readyMask, 0x0081);

    SStartGame start;
    start.seed = 77;
    // A negative position must come back with its sign.
    start.savePositions[2] = -1;
    start.kinds[0] = 3;
    const std::vector<uint8_t> startBytes = WriteStartGame(start);
    ASSERT_EQ(startBytes.size(), StartGameSize);
    EXPECT_EQ(startBytes[24], 3);
    const auto startBack = ReadStartGame(startBytes.data(), startBytes.size());
    ASSERT_TRUE(startBack);
    EXPECT_EQ(startBack->seed, 77u);
    EXPECT_EQ(startBack->savePositions[2], -1);

    SSettings settings;
    settings.present = 0x1F;
    settings.optionsPresent = 0x803F;
    settings.options[5] = 9;
    const std::vector<uint8_t> settingsBytes = WriteSettings(settings);
    ASSERT_EQ(settingsBytes.size(), SettingsSize);
    // 0x803F sets bits in both halves of the word, so swapped bytes would show: 0x3F belongs at 6
    // and 0x80 at 7.
    EXPECT_EQ(settingsBytes[6], 0x3F);
    EXPECT_EQ(settingsBytes[7], 0x80);
    EXPECT_EQ(settingsBytes[62], 9);
}

TEST(WizardMessages, SaveChoiceCarriesItsNameWithTheTerminatingZero)
{
    const std::vector<uint8_t> bytes = WriteSaveChoice({0x11, MakeGuid(3), u"Ab"});
    // 12 bytes precede the counted part, which holds the 16-byte GUID and three two-byte
    // characters, the last being the zero: 12 + 16 + 6 = 34.
    ASSERT_EQ(bytes.size(), 34u);
    // With k = 2 characters the length is 2 * 2 + 18 = 22, where 18 is the GUID plus the
    // terminating zero.
    EXPECT_EQ(bytes[8], 22); // 2k + 18
    EXPECT_EQ(bytes[28], 'A');
    EXPECT_EQ(bytes[30], 'b');
    EXPECT_EQ(bytes[32], 0);
    const auto back = ReadSaveChoice(bytes.data(), bytes.size());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->name, u"Ab");
    EXPECT_EQ(back->save, MakeGuid(3));

    // A name without its terminating zero is refused.
    std::vector<uint8_t> open = bytes;
    // Only the terminator changes; the size and the length word still agree, so the refusal has to
    // come from the check for the zero.
    open[32] = 'c';
    EXPECT_FALSE(ReadSaveChoice(open.data(), open.size()));
}

// Every subtype has its exact size or a length word that matches its body; anything else is refused.
TEST(WizardMessages, SizesAreCheckedForEverySubtype)
{
    const std::vector<uint8_t> body = {1, 2, 3};
    const struct
    {
        uint32_t subtype;
        std::vector<uint8_t> message;
    } cases[] = {
        {SlotState, WriteSlotState({})},
        {Settings, WriteSettings({})},
        {StartGame, WriteStartGame({})},
        {SessionSetup, WriteSessionSetup({})},
        {ClientHello, WriteClientHello(body)},
        {FileRequest, WriteFileRequest(MakeGuid(1))},
        {ClientReady, WriteClientReady({})},
        {Countdown, WriteCountdown(1)},
        {RPGCharacter, WriteBodyMessage(RPGCharacter, {1, body})},
        {LevelList, WriteBodyMessage(LevelList, {1, body})},
        {LevelVariants, WriteBodyMessage(LevelVariants, {1, body})},
        {RPGStartData, WriteBodyMessage(RPGStartData, {1, body})},
        {SaveList, WriteBodyMessage(SaveList, {1, body})},
        {SaveChoice, WriteSaveChoice({1, MakeGuid(2), u"x"})},
    };
    // A subtype added to the protocol needs a row above to be covered here.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.subtype);
        EXPECT_TRUE(HasValidSize(c.subtype, c.message.data(), c.message.size()));
        std::vector<uint8_t> longer = c.message;
        longer.push_back(0);
        EXPECT_FALSE(HasValidSize(c.subtype, longer.data(), longer.size()));
        EXPECT_FALSE(HasValidSize(c.subtype, c.message.data(), c.message.size() - 1));
        // Three bytes end inside the subtype word, so the size check must refuse them before
        // reading a whole header.
        EXPECT_FALSE(HasValidSize(c.subtype, c.message.data(), 3));
        // Another subtype's word is not this subtype's message.
        EXPECT_FALSE(HasValidSize(c.subtype == SlotState ? Countdown : SlotState, c.message.data(), c.message.size()));
    }

    // A length word that claims more (or less) than the message holds.
    std::vector<uint8_t> hello = WriteClientHello(body);
    // The length now says 4 while three body bytes follow.
    hello[4] = 4;
    EXPECT_FALSE(ReadClientHello(hello.data(), hello.size()));
    std::vector<uint8_t> hero = WriteBodyMessage(RPGCharacter, {1, body});
    // The length of this kind of message sits at byte 8, after another four-byte field, and now
    // claims 255 bytes instead of 3.
    hero[8] = 0xFF;
    EXPECT_FALSE(ReadBodyMessage(RPGCharacter, hero.data(), hero.size()));
    EXPECT_FALSE(ReadBodyMessage(SlotState, hero.data(), hero.size()));
}

TEST(WizardMessages, ListsRoundTripThroughTheirCompressedBodies)
{
    // The default GUID at the end must count as an ordinary entry, not end the list.
    const std::vector<CGuid> guids = {MakeGuid(1), MakeGuid(20), CGuid()};
    const std::vector<uint8_t> deflated = DeflateGuidAndValueLists(guids, {7, 0xFFFFFFFF});
    bool complete = false;
    const std::vector<uint8_t> inflated = InflateBody(deflated.data(), deflated.size(), &complete);
    EXPECT_TRUE(complete);
    // Each list has eight bytes ahead of its entries: three GUIDs take 48 bytes and two values
    // take 8, 72 in all.
    EXPECT_EQ(inflated.size(), 8u + 48u + 8u + 8u);
    CListReader reader(inflated.data(), inflated.size());
    EXPECT_EQ(reader.ReadGuids(), guids);
    EXPECT_EQ(reader.ReadValues(), (std::vector<uint32_t>{7, 0xFFFFFFFF}));
    EXPECT_FALSE(reader.Failed());

    const std::vector<SSaveRecordBytes> saves = {{MakeGuid(9), 3}, {MakeGuid(30), -1}};
    const std::vector<uint8_t> saveBody = DeflateSaveList(saves);
    const std::vector<uint8_t> saveBytes = InflateBody(saveBody.data(), saveBody.size());
    CListReader saveReader(saveBytes.data(), saveBytes.size());
    const std::vector<SSaveRecordBytes> back = saveReader.ReadSaveRecords();
    ASSERT_EQ(back.size(), 2u);
    // The second record is checked because a wrong record size would shift it while leaving the
    // first intact.
    EXPECT_EQ(back[1].id, MakeGuid(30));
    EXPECT_EQ(back[1].position, -1);
}

// Damaged and oversized bodies: the reader keeps what it read and stops; nothing is read past the data.
TEST(WizardMessages, DamagedAndOversizedBodiesKeepWhatWasRead)
{
    // A list that ends early keeps its whole entries; the following list reads nothing.
    const std::vector<uint8_t> deflated = DeflateGuidAndValueLists({MakeGuid(1), MakeGuid(2)}, {5});
    std::vector<uint8_t> inflated = InflateBody(deflated.data(), deflated.size());
    // Keeps the list's eight leading bytes, the whole first GUID and 10 of the second's 16 bytes,
    // though the count still says two.
    inflated.resize(8 + 16 + 10);
    CListReader cut(inflated.data(), inflated.size());
    EXPECT_EQ(cut.ReadGuids(), std::vector<CGuid>{MakeGuid(1)});
    EXPECT_TRUE(cut.Failed());
    EXPECT_TRUE(cut.ReadValues().empty());

    // A count above the limit is refused without reading entries, whatever the bytes hold.
    std::vector<uint8_t> huge = {0x01, 0x10, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF};
    // The count bytes 0x01, 0x10 make 4097. Supplying room for all 4097 entries leaves the limit,
    // not a shortage of data, as the reason for refusal.
    huge.resize(huge.size() + 16 * 4097);
    CListReader counted(huge.data(), huge.size());
    EXPECT_TRUE(counted.ReadGuids().empty());
    EXPECT_TRUE(counted.Failed());

    // A body that inflates past the limit stops at the limit.
    const std::vector<uint8_t> big = DeflateValueList(std::vector<uint32_t>(300000, 0));
    // Starts as true so that the call itself has to clear it. The 300000 zeros would take at least
    // 1200000 bytes inflated, yet compress to very little, so the size of the compressed body is
    // no guide to the memory needed.
    bool complete = true;
    EXPECT_EQ(InflateBody(big.data(), big.size(), &complete).size(), MaxInflatedBody);
    EXPECT_FALSE(complete);

    // Bytes that are no zlib stream inflate to nothing usable.
    const std::vector<uint8_t> junk = {1, 2, 3, 4, 5, 6, 7};
    InflateBody(junk.data(), junk.size(), &complete);
    EXPECT_FALSE(complete);
}

} // namespace wizardmessagestest
