// The role-playing screens' commands: each leaves the controller for the selection through the player command
// exchange, so every peer's units act on it alike.
#include "players/CLocalPlayer.h"

#include "core/CByte3.h"
#include "objects/CCommand.h"

#include <cstdint>

namespace
{

uint8_t Byte(int32_t value)
{
    // Keeps the low eight bits: 300 becomes 44 and -1 becomes 255.
    return static_cast<uint8_t>(value & 0xFF);
}

// Two 16-bit values in one 32-bit word, the first in the high half.
uint32_t Pair(int32_t first, int32_t second)
{
    // The second value is masked before the halves are joined; otherwise the sign bits of a
    // negative one would overwrite the first. Pair(2, -1) gives 0x0002FFFF.
    return (static_cast<uint32_t>(first & 0xFFFF) << 16) | static_cast<uint32_t>(second & 0xFFFF);
}

} // namespace

// Common path of the senders below: which of position, param, type and partner carry meaning
// depends on the number. Senders without a type pass -1, and those without a partner pass null,
// which leaves the command's target unset.
void CLocalPlayer::SendRPGCommand(int32_t number, const CByte3& position, uint32_t param, int32_t type,
                                  CGeneric* partner)
{
    auto* command = new CCommand(static_cast<uint16_t>(number));
    command->m_pos1 = position;
    command->m_dwParam = param;
    command->m_dwObjID = type;
    if (partner != nullptr)
        command->SetTarget(partner);
    SendCommand(command, nullptr);
    // Gives up the reference held here, so the command must not be touched after this line.
    command->Release();
}

void CLocalPlayer::SendCommand34(int32_t a, int32_t b, int32_t c, int32_t type)
{
    // The three values travel as the bytes of the position, so each one keeps only its range of 0
    // to 255.
    SendRPGCommand(34, CByte3(Byte(a), Byte(b), Byte(c)), 0, type, nullptr);
}

void CLocalPlayer::SendCommand35(int32_t a, int32_t b)
{
    SendRPGCommand(35, CByte3(Byte(a), Byte(b), 0), 0, -1, nullptr);
}

void CLocalPlayer::SendCommand36(int32_t type)
{
    SendRPGCommand(36, CByte3(), 0, type, nullptr);
}

void CLocalPlayer::SendCommand37(int32_t type, int32_t amount)
{
    // A negative amount is sent as its unsigned bit pattern, so -1 travels as 0xFFFFFFFF.
    SendRPGCommand(37, CByte3(), static_cast<uint32_t>(amount), type, nullptr);
}

void CLocalPlayer::SendCommand38(int32_t index)
{
    SendRPGCommand(38, CByte3(Byte(index), 0, 0), 0, -1, nullptr);
}

void CLocalPlayer::SendCommand24(int32_t index)
{
    // The payload has the same form as that of command 38; only the number tells the two apart.
    SendRPGCommand(24, CByte3(Byte(index), 0, 0), 0, -1, nullptr);
}

void CLocalPlayer::SendCommand39(CGeneric* partner, int32_t count, int32_t type)
{
    SendRPGCommand(39, CByte3(), static_cast<uint32_t>(count), type, partner);
}

void CLocalPlayer::SendCommand40(CGeneric* partner, int32_t first, int32_t second)
{
    // Both values share the one parameter word, which limits each to 16 bits.
    SendRPGCommand(40, CByte3(), Pair(first, second), -1, partner);
}

void CLocalPlayer::SendCommand41(CGeneric* partner, int32_t count, int32_t type)
{
    SendRPGCommand(41, CByte3(), static_cast<uint32_t>(count), type, partner);
}

void CLocalPlayer::SendCommand188(CGeneric* partner, int32_t count, int32_t type)
{
    SendRPGCommand(188, CByte3(), static_cast<uint32_t>(count), type, partner);
}

void CLocalPlayer::SendCommand189(CGeneric* partner, int32_t first, int32_t second)
{
    SendRPGCommand(189, CByte3(), Pair(first, second), -1, partner);
}

void CLocalPlayer::SendCommand190(CGeneric* partner, int32_t count, int32_t type)
{
    SendRPGCommand(190, CByte3(), static_cast<uint32_t>(count), type, partner);
}

void CLocalPlayer::SendCommand42(CGeneric* other)
{
    SendRPGCommand(42, CByte3(), 0, -1, other);
}
