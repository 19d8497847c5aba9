/*
 * Checks the byte form of session messages and the password proof without opening a session.
 * Messages are written and read back, then cut, lengthened or given a bad count, and the reader
 * has to refuse them. Two join requests are built by hand so that their length agrees with the bad
 * count, which leaves the count as the sole reason for refusal. The writers put out values the
 * readers reject, so the limits tested here are those of reading.
 */
#include "platform/net/SessionWire.h"

#include "platform/net/PasswordProof.h"

#include <gtest/gtest.h>

namespace peersessiontest
{
namespace
{

using namespace platform::net;
namespace wire = platform::net::wire;

TEST(SessionWire, JoinResultRoundTripsAndIsLittleEndianFieldByField)
{
    wire::JoinResult result;
    // Different bytes in the id make a wrong byte order visible: 0x01020304 has to appear as 4, 3,
    // 2, 1.
    result.playerId = 0x01020304;
    result.hostId = 0x01020303;
    result.highestId = 0x01020304;
    // The second letter lies outside ASCII but is one UTF-16 unit, 0x00E9, so the count is 2 and
    // its bytes are E9 00.
    result.hostName = u"H\u00e9";
    result.reply = {9, 8, 7};
    result.desc.application[0] = 0xAA;
    result.desc.sessionName = u"S";
    result.desc.maxPlayers = 8;
    result.desc.currentPlayers = 2;
    result.desc.reservedData = {1};
    result.members.push_back({0x01020300, u"M", 0x0100007F, 4000, 0x1122334455667788ull});
    const std::vector<uint8_t> bytes = wire::Write(result);
    // Type, result, then the player id low byte first, then the host's name as a count and UTF-16 units.
    ASSERT_GE(bytes.size(), 23u);
    EXPECT_EQ(bytes[0], static_cast<uint8_t>(wire::ControlType::JoinResult));
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 5, bytes.begin() + 9), (std::vector<uint8_t>{4, 3, 2, 1}));
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 17, bytes.begin() + 23),
              (std::vector<uint8_t>{2, 0, 'H', 0, 0xE9, 0}));
    wire::JoinResult read;
    ASSERT_TRUE(wire::Read(bytes.data(), bytes.size(), read));
    EXPECT_EQ(read.playerId, result.playerId);
    EXPECT_EQ(read.hostName, result.hostName);
    EXPECT_EQ(read.reply, result.reply);
    EXPECT_EQ(read.desc.reservedData, result.desc.reservedData);
    ASSERT_EQ(read.members.size(), 1u);
    EXPECT_EQ(read.members[0].token, 0x1122334455667788ull);
    EXPECT_EQ(read.members[0].port, 4000);
    // Every cut of the message is refused, and so is a byte over.
    for (size_t size = 0; size < bytes.size(); ++size)
        EXPECT_FALSE(wire::Read(bytes.data(), size, read)) << size;
    std::vector<uint8_t> longer = bytes;
    longer.push_back(0);
    EXPECT_FALSE(wire::Read(longer.data(), longer.size(), read));
}

// Hand-made messages the readers refuse although their length fits.
TEST(SessionWire, CountsThatDoNotFitAreRefused)
{
    wire::JoinRequest request;
    // A name count of 65 units.
    std::vector<uint8_t> name(1 + 16 + 16, 0);
    name[0] = static_cast<uint8_t>(wire::ControlType::JoinRequest);
    // The count is 65, low byte first, and 130 bytes follow for its 65 units. The last zero is the
    // length of an empty proof, so the message ends just where its counts say.
    name.push_back(65);
    name.push_back(0);
    name.insert(name.end(), 130, 'a');
    name.push_back(0);
    EXPECT_FALSE(wire::Read(name.data(), name.size(), request));
    // A proof of another length than 32.
    std::vector<uint8_t> proof(1 + 16 + 16 + 2, 0);
    proof[0] = static_cast<uint8_t>(wire::ControlType::JoinRequest);
    // The two zero bytes before this are the count of an empty name. The proof's length is one
    // byte, here 16, and 16 bytes do follow.
    proof.push_back(16);
    proof.insert(proof.end(), 16, 1);
    EXPECT_FALSE(wire::Read(proof.data(), proof.size(), request));
    // A reply of 25 bytes.
    wire::JoinResult result;
    // Sets the ids and the player limit to acceptable values, so they are no reason for refusal.
    result.playerId = 2;
    result.hostId = 1;
    result.desc.maxPlayers = 8;
    std::vector<uint8_t> reply = wire::Write(result);
    // The host's name is empty, so its count takes bytes 17 and 18 and the reply's length is byte
    // 19.
    reply[19] = 25;
    EXPECT_FALSE(wire::Read(reply.data(), reply.size(), result));
    // A session of nine players.
    wire::SearchAnswer answer;
    // One more than the 8 players the round trip above accepts.
    answer.desc.maxPlayers = 9;
    const std::vector<uint8_t> nine = wire::Write(answer);
    EXPECT_FALSE(wire::Read(nine.data(), nine.size(), answer));
    // The player id 0.
    wire::MemberLeft left;
    const std::vector<uint8_t> zero = wire::Write(wire::MemberLeft{0, 1});
    EXPECT_FALSE(wire::Read(zero.data(), zero.size(), left));
}

TEST(SessionWire, ThePasswordProofDependsOnPasswordAndBothNonces)
{
    wire::Nonce host = {};
    wire::Nonce joiner = {};
    RandomBytes(host.data(), host.size());
    RandomBytes(joiner.data(), joiner.size());
    const wire::Proof proof = MakePasswordProof("open sesame", host, joiner);
    EXPECT_TRUE(ProofsEqual(proof, MakePasswordProof("open sesame", host, joiner)));
    EXPECT_FALSE(ProofsEqual(proof, MakePasswordProof("open sesamE", host, joiner)));
    // The order of the nonces counts: the host's and the joiner's cannot be exchanged.
    EXPECT_FALSE(ProofsEqual(proof, MakePasswordProof("open sesame", joiner, host)));
    wire::Nonce other = host;
    // A flipped bit makes the nonce certainly different, where a second random one would be so
    // only in all likelihood.
    other[0] ^= 1;
    EXPECT_FALSE(ProofsEqual(proof, MakePasswordProof("open sesame", other, joiner)));
}

} // namespace
} // namespace peersessiontest
