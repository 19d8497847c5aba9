#pragma once

#include <cstdint>

// Class ids of the registered classes. A derived class's id holds every bit of its base's id plus bits of its own
// that its siblings do not use, so "is a" is one AND and one compare. 0 means "not registered".
namespace ClassIds
{

inline constexpr uint32_t None = 0x0;

// Root of every game object; every game-object id carries bit 0.
inline constexpr uint32_t Generic = 0x1;
// Bit 1 marks shared objects that are not game objects (players, worlds, commands, script modules). No class has
// the id 2 itself.
inline constexpr uint32_t SharedObject = 0x2;

inline constexpr uint32_t MapObject = 0x11;
inline constexpr uint32_t Equipment = 0x21;
inline constexpr uint32_t Active = 0x111;
inline constexpr uint32_t C411 = 0x411;
inline constexpr uint32_t C80111 = 0x80111;
inline constexpr uint32_t C40111 = 0x40111;
inline constexpr uint32_t ScriptedActive = 0x100111;
inline constexpr uint32_t LocalPlayer = 0x102;
inline constexpr uint32_t AIW = 0x2002;
inline constexpr uint32_t W = 0x4002;
inline constexpr uint32_t GamePlayerRef = 0x1002;
inline constexpr uint32_t GamePlayer = 0x402;
inline constexpr uint32_t AIPlayer = 0x802;
inline constexpr uint32_t Player = 0x202;
inline constexpr uint32_t C1040211 = 0x1040211;
inline constexpr uint32_t C14040211 = 0x14040211;
inline constexpr uint32_t Command = 0x8002;
inline constexpr uint32_t CompiledScript = 0x20002;
inline constexpr uint32_t GhostObject = 0x1011;
inline constexpr uint32_t AIPlatoon = 0x20111;
inline constexpr uint32_t C1040111 = 0x1040111;
inline constexpr uint32_t ArtefactHolder = 0x44040211;
inline constexpr uint32_t RPGUnit = 0x4300111;
inline constexpr uint32_t ShopUnit = 0x8300111;
inline constexpr uint32_t LookRoundEquipment = 0x221;
inline constexpr uint32_t C2040111 = 0x2040111;
inline constexpr uint32_t C2040211 = 0x2040211;
inline constexpr uint32_t C34040211 = 0x34040211;
inline constexpr uint32_t C10421 = 0x10421;
inline constexpr uint32_t C11300111 = 0x11300111;
inline constexpr uint32_t Builder = 0x1300111;
inline constexpr uint32_t Artefact = 0x40211;
inline constexpr uint32_t Passive = 0x211;
inline constexpr uint32_t Magic = 0x821;
inline constexpr uint32_t C8040211 = 0x8040211;
// Derives from CGeneric but carries only its own bit: the CGeneric test is false for it.
inline constexpr uint32_t C80000000 = 0x80000000;
inline constexpr uint32_t Building = 0x10111;
inline constexpr uint32_t C10211 = 0x10211;
inline constexpr uint32_t Harvester = 0x2300111;
inline constexpr uint32_t Moveable = 0x300111;
inline constexpr uint32_t C421 = 0x421;
inline constexpr uint32_t C121 = 0x121;
inline constexpr uint32_t ExplosionSequence = 0x10002;
inline constexpr uint32_t C4040211 = 0x4040211;
inline constexpr uint32_t C1021 = 0x1021;
inline constexpr uint32_t SmokeFire = 0x1080411;
inline constexpr uint32_t C40411 = 0x40411;
inline constexpr uint32_t C1020411 = 0x1020411;
inline constexpr uint32_t Expl = 0x20411;
inline constexpr uint32_t Smoke = 0x80411;
inline constexpr uint32_t Missile = 0x10411;

} // namespace ClassIds

// True when a class with the id classId is baseId or derives from it.
constexpr bool IsA(uint32_t classId, uint32_t baseId)
{
    return (classId & baseId) == baseId;
}
