#pragma once

#include <cstdint>

// The words of an RPG unit's type record (181 words: the unit's 135, then these). Types named by a record are link
// pairs: the name in one word, the object-type id in the next; these are the id words. A level category is named by
// its first record: the levels are that record and the ones after it in its category.
namespace RPGTypeFields
{
inline constexpr int32_t MaxHitPoints = 23;
inline constexpr int32_t FirstArmour = 25;
inline constexpr int32_t MaxMagic = 38;
inline constexpr int32_t ViewRange = 60;
inline constexpr int32_t Strength = 135;
inline constexpr int32_t InitialStatusPoints = 136;
inline constexpr int32_t InitialSkillPoints = 137;
inline constexpr int32_t CapacityBase = 138;
inline constexpr int32_t MaxSwitchedOnSkills = 139;
// Hiring: its length in ticks (0: the unit cannot be hired), the base price and the percent of the carried goods'
// prices added to it.
inline constexpr int32_t HireLength = 140;
inline constexpr int32_t HireBasePrice = 141;
inline constexpr int32_t HirePricePercent = 142;
inline constexpr int32_t StartingHolderType = 144;
inline constexpr int32_t StartingHolderCount = 145;
// Bit 0: selectable as a player's character; bit 0x20: may lay holders of kind 3.
inline constexpr int32_t Options = 146;
inline constexpr uint32_t OptionSelectable = 0x1;
inline constexpr uint32_t OptionHoldersKind3 = 0x20;
inline constexpr int32_t MoneyArtefactType = 149;
inline constexpr int32_t ExperienceLevels = 152;
// The first records of the four status-level categories (154, 156, 158, 160) and the ten skill-level categories
// (162 ... 180).
inline constexpr int32_t FirstStatusLevels = 154;
inline constexpr int32_t FirstSkillLevels = 162;
inline constexpr int32_t Statuses = 4;
inline constexpr int32_t Skills = 10;
} // namespace RPGTypeFields

// The words of a traded artefact's type record (consumables 0x14040211 and holders 0x44040211): its price, its price
// class (which shop modifier applies) and its weight in an inventory.
namespace TradedItemFields
{
inline constexpr int32_t Price = 61;
inline constexpr int32_t PriceClass = 62;
inline constexpr int32_t Weight = 63;
} // namespace TradedItemFields

// An experience-level record: the experience needed, the status and skill points it gives, the hire price added.
// A status-level record: its cost, then its amounts (one; five for armour). A skill-level record: its kind, its cost.
namespace RPGLevelRecordFields
{
inline constexpr int32_t ExperienceNeeded = 0;
inline constexpr int32_t StatusPoints = 1;
inline constexpr int32_t SkillPoints = 2;
inline constexpr int32_t StatusCost = 0;
inline constexpr int32_t StatusAmount = 1;
inline constexpr int32_t HirePriceAddition = 3;
inline constexpr int32_t SkillKind = 0;
inline constexpr int32_t SkillCost = 1;
// A skill level's granted equipment (-1 none), visual-state bits, range addition (kind 2), unit-flag value (the
// charge time, which puts the skill in effect) and camouflage value: the words of SkillLevelFields below.
inline constexpr int32_t SkillEquipment = 8;
inline constexpr int32_t SkillVisualBits = 9;
inline constexpr int32_t SkillRangeAddition = 5;
inline constexpr int32_t SkillUnitFlag = 11;
inline constexpr int32_t SkillCamouflage = 61;
// Skill kinds: switchable, always active, switchable range skill.
inline constexpr int32_t SkillKindSwitchable = 0;
inline constexpr int32_t SkillKindAlways = 1;
inline constexpr int32_t SkillKindRange = 2;
} // namespace RPGLevelRecordFields

// The words of a magic item's type record that buying its levels reads: the character level a step needs and its
// cost in skill points.
namespace RPGMagicFields
{
inline constexpr int32_t RequiredLevel = 95;
inline constexpr int32_t SkillCost = 96;
} // namespace RPGMagicFields

// The further words of a carried artefact's type record (class 0x14040211 and its teaching class) that the
// inventory reads: the use effect (an effect type run when the artefact is used), the three requirements, and the
// flag bits of its flag word (C14040211::FieldArtefactFlags). The heal or restore value (C14040211::FieldValue)
// ranks the partial restores against each other.
namespace CarriedItemFields
{
inline constexpr int32_t UseEffectType = 60;
inline constexpr int32_t RequiredLevel = 64;
inline constexpr int32_t RequiredMagic = 65;
inline constexpr int32_t RequiredStrength = 66;
inline constexpr uint32_t FlagRPGMoney = 0x200;
inline constexpr uint32_t FlagStaysInLevel = 0x20000;
inline constexpr uint32_t FlagNotTraded = 0x40000;
inline constexpr uint32_t FlagDropNeedsArgument = 0x80000;
inline constexpr uint32_t FlagNotUsable = 0x100000;
inline constexpr uint32_t FlagNoInventoryMark = 0x1000000;
// Restores: full hit points, full magic, partial hit points, partial magic.
inline constexpr uint32_t FlagHealFull = 0x1;
inline constexpr uint32_t FlagMagicFull = 0x2;
inline constexpr uint32_t FlagHealPartial = 0x20;
inline constexpr uint32_t FlagMagicPartial = 0x40;
} // namespace CarriedItemFields

// The words of an equipment type (class 0x21) that the inventory reads: the set it belongs to, the set whose bonus
// it is (0: none) and the artefact it becomes when taken off (the id word of a link pair; -1 none).
namespace CarriedEquipmentFields
{
inline constexpr int32_t SetId = 32;
inline constexpr int32_t SetBonusId = 33;
inline constexpr int32_t ArtefactForm = 36;
// A set's bonus piece comes with more than this many worn pieces.
inline constexpr int32_t SetPiecesBeforeBonus = 2;
} // namespace CarriedEquipmentFields

// A depot is a passive object whose type names a capacity in this word (past the passive object's own words).
namespace DepotFields
{
inline constexpr int32_t Capacity = 50;
} // namespace DepotFields

// The words of a skill-level record (63 words). Kinds 0 and 1 (auras) use the first group; the words past 12 that
// no name here takes are the modifier values handed to the units the aura reaches (the aura record layout). Kind 2
// (fight skills) uses the second group on the shots the unit fires.
namespace SkillLevelFields
{
inline constexpr int32_t Kind = 0;
inline constexpr int32_t IconOff = 2;
inline constexpr int32_t IconOn = 3;
inline constexpr int32_t PanelCost = 4;
inline constexpr int32_t RangeAddition = 5;
// Kinds 0 and 1: bit 0 own side, bit 1 allies, bit 2 enemies, bit 3 neutral side, bit 4 the unit itself; bits 8 to
// 15 the unit classes reached. Kind 2: the chance in percent.
inline constexpr int32_t Targets = 6;
inline constexpr uint32_t TargetOwn = 0x1;
inline constexpr uint32_t TargetAllied = 0x2;
inline constexpr uint32_t TargetHostile = 0x4;
inline constexpr uint32_t TargetNeutral = 0x8;
inline constexpr uint32_t TargetSelf = 0x10;
inline constexpr int32_t TargetClassShift = 8;
inline constexpr int32_t FightChance = 6;
inline constexpr int32_t FightMagicCost = 7;
inline constexpr int32_t Equipment = 8;
inline constexpr int32_t LookBits = 9;
inline constexpr int32_t FightEffectType = 9;
// A float: the magic points each action of an aura costs.
inline constexpr int32_t MagicCost = 10;
inline constexpr int32_t ChargeTicks = 11;
inline constexpr int32_t Range = 12;
inline constexpr int32_t ConversionFactor = 43;
inline constexpr int32_t ConversionClasses = 44;
inline constexpr int32_t ConversionTicks = 45;
inline constexpr int32_t ConversionEffect = 47;
inline constexpr int32_t FrenzyChance = 48;
inline constexpr int32_t FrenzyTicks = 49;
inline constexpr int32_t FrenzyEffect = 51;
inline constexpr int32_t Camouflage = 61;
inline constexpr int32_t Words = 63;
// Kind 2, summed over the skills that fire: damage percent per class, poison, shot values, class modifiers.
inline constexpr int32_t FightDamagePercent = 11;
inline constexpr int32_t FightPoison = 16;
// The smallest non-zero value of the firing skills.
inline constexpr int32_t FightPoisonTicksLimit = 17;
inline constexpr int32_t FightBlastRadius = 18;
inline constexpr int32_t FightClassModifiers = 19;
inline constexpr int32_t FightPendingValue = 23;
inline constexpr int32_t FightTimedArmour = 24;
inline constexpr int32_t FightTimedArmourTicks = 29;
inline constexpr int32_t FightCaptureChance = 30;
inline constexpr int32_t FightCaptureClasses = 31;
inline constexpr int32_t FightCaptureKinds = 32;
inline constexpr int32_t FightCaptureTicks = 33;
// The last firing skill's value that is not -1.
inline constexpr int32_t FightCaptureEffect = 35;
inline constexpr int32_t FightFreezeClasses = 36;
inline constexpr int32_t FightFreezeTicks = 37;
inline constexpr int32_t FightFreezeEffect = 39;
// Kinds: switchable aura, always-active aura, fight skill.
inline constexpr int32_t KindSwitchable = 0;
inline constexpr int32_t KindAlways = 1;
inline constexpr int32_t KindFight = 2;
} // namespace SkillLevelFields
