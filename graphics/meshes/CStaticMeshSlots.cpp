// The "Slots" and "Lights" blocks of static mesh definitions, in the older syntax (versions up to 132) and the
// newer one (133 on).
#include "graphics/meshes/CStaticMesh.h"
#include "graphics/meshes/MeshTextLists.h"
#include "graphics/meshes/MeshTextLoad.h"
#include "graphics/meshes/MeshTextScan.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>

namespace
{

// Reads the slot and light lines of a mesh definition and turns them into fixed records of the
// mesh. Both readers check the block's count and opening, take one line per entry from the load,
// and pick the syntax by m_wTextVersion, which therefore has to be set before either runs. Values
// are first gathered as floats in the file's coordinates, then converted, with y negated on the
// way. Lights also write the position of a slot in the same table that slot lines fill. A bad line
// ends the read with 0 through load.Fail, and entries stored before it stay.
constexpr uint16_t NewerSyntaxVersion = 133;
// Spot lights use slots 24 to 27 and omni lights 28 to 31. SlotTable leaves this range free, so a
// slot line cannot overwrite the position of a light.
constexpr int32_t FirstSpotSlot = 24;
constexpr int32_t FirstOmniSlot = 28;
constexpr int32_t LightsOfAKind = 4;
// Used in SlotTable and again as a test in ReadSlots, where this slot gets its two extra values
// packed into one word as well.
constexpr int32_t ValueWordSlot = 75;
// Shifted left by n - 1, so the eight groups take the bits 0x1000 to 0x80000.
constexpr uint32_t FirstGroupFlag = 0x1000;

enum class SlotEffect
{
    None,
    Vector1, // the first set of base vectors
    Vector2, // the second set
    Group,   // the object's attachment group flag
};

// One row per pair of letters. The place in m_aSlots is first + n - 1, so MI with number 3 lands
// in slot 10.
struct SlotEntry
{
    // Has to be in capitals, because SameLetters raises only the letters of the file.
    char letters[3];
    // The highest number allowed. With a count of 1 the older syntax may leave the number out, and
    // the newer one takes no digit at all.
    int32_t count;
    int32_t first;
    uint32_t kind; // 1 position, 3 with a target point, 7 with a pitch angle as well
    // Values that follow the position, target and pitch. They are kept as float bits in
    // m_adwParams.
    int32_t extras;
    SlotEffect effect;
};

// BC and SC share slots 0 to 7, so a later line of either replaces an earlier one with the same
// number.
constexpr SlotEntry SlotTable[] = {
    {"PR", 1, 72, 3, 0, SlotEffect::None},
    {"MV", 1, 73, 3, 0, SlotEffect::None},
    {"LN", 1, 74, 3, 0, SlotEffect::None},
    {"BC", 8, 0, 7, 0, SlotEffect::Vector1},
    {"SC", 8, 0, 7, 0, SlotEffect::Vector1},
    {"MI", 8, 8, 3, 0, SlotEffect::Group},
    {"SS", 8, 16, 3, 0, SlotEffect::Vector2},
    {"TR", 4, 32, 3, 0, SlotEffect::None},
    {"HT", 4, 36, 1, 1, SlotEffect::None},
    {"SM", 4, 40, 1, 0, SlotEffect::None},
    {"WT", 4, 44, 1, 0, SlotEffect::None},
    {"CH", 8, 48, 1, 0, SlotEffect::None},
    {"FR", 8, 56, 1, 0, SlotEffect::None},
    {"ST", 2, 64, 1, 0, SlotEffect::None},
    {"SE", 2, 66, 1, 0, SlotEffect::None},
    {"SK", 2, 68, 1, 0, SlotEffect::None},
    {"IN", 1, 70, 1, 0, SlotEffect::None},
    {"CE", 1, 71, 1, 0, SlotEffect::None},
    {"SL", 1, ValueWordSlot, 1, 2, SlotEffect::None},
    {"TL", 1, 76, 1, 0, SlotEffect::None},
};

bool SameLetters(const SlotEntry& entry, const char* letters)
{
    // Reads two characters without a length check, so the caller has to make sure they exist. The
    // casts matter because toupper is undefined for negative char values.
    return std::toupper(static_cast<unsigned char>(letters[0])) == entry.letters[0] &&
           std::toupper(static_cast<unsigned char>(letters[1])) == entry.letters[1];
}

// A scaled coordinate truncated as the processor converts it and kept to 16 bits.
int16_t SlotCoordinate(float scaled)
{
    // Going through unsigned types drops the upper bits instead of clamping: 200 cells scale to
    // 51200, which is kept as -14336.
    return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(TruncMeshFloat(scaled))));
}

// A position of the file in 1/256 cell, y turned the game's way.
CShort3 SlotPosition(float x, float y, float z)
{
    // For example (1.5, 2, 0.25) becomes (384, -512, 64).
    return {SlotCoordinate(x * 256.0f), SlotCoordinate(y * -256.0f), SlotCoordinate(z * 256.0f)};
}

// Angles wrap here instead of being clamped: -64 becomes 192.
uint8_t LowByte(int32_t value)
{
    return static_cast<uint8_t>(static_cast<uint32_t>(value));
}

// The heading byte of the direction from (x, y) to (tx, ty) in the file's coordinates.
uint8_t SlotHeading(float x, float y, float tx, float ty)
{
    // A full turn is 256 steps, and the minus sign follows the turned y. A target straight along
    // +y gives -64, stored as 192.
    return LowByte(TruncMeshFloat(std::atan2(ty - y, tx - x) * -128.0f / 3.14159f));
}

// Two numbers in 1/256 steps, the first in the lower half and the second in the upper: 1.5 and 2
// give 0x02000180.
uint32_t PackValueWord(float a, float b)
{
    return static_cast<uint32_t>(TruncMeshFloat(a * 256.0f)) +
           (static_cast<uint32_t>(TruncMeshFloat(b * 256.0f)) << 16);
}

uint32_t FloatBits(float value)
{
    // Copying the bytes keeps the exact bit pattern without reading a float through a pointer of
    // another type; 1.0 gives 0x3F800000.
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// Expects n already checked against the entry's count, since it indexes the vector arrays with n -
// 1. The vectors keep the unscaled floats, unlike the slot's own position.
void ApplyEffect(CStaticMesh& mesh, CMeshObject& object, const SlotEntry& entry, int32_t n, float x, float y, float z)
{
    switch (entry.effect)
    {
        case SlotEffect::Vector1:
            mesh.m_avPointsA[n - 1] = {x, -y, z};
            break;
        case SlotEffect::Vector2:
            mesh.m_avPointsB[n - 1] = {x, -y, z};
            break;
        case SlotEffect::Group:
            // Flags are only added, and they go to the object whose block holds the slot line;
            // number 3 sets 0x4000.
            object.m_dwFlags |= FirstGroupFlag << (n - 1);
            break;
        case SlotEffect::None:
            break;
    }
}

// The largest difference plus half the middle one plus a quarter of the smallest.
float DistanceEstimate(float dx, float dy, float dz)
{
    // Sorting puts the largest difference last, which avoids a square root: (3, 4, 0) gives 4 +
    // 1.5 + 0 = 5.5, where the exact length is 5.
    float d[3] = {std::fabs(dx), std::fabs(dy), std::fabs(dz)};
    std::sort(d, d + 3);
    return d[2] + d[1] * 0.5f + d[0] * 0.25f;
}

// Common form of a spot light for both syntaxes, still in the file's coordinates. The callers fill
// it by position, so the order of the fields must match their lists.
struct SpotLight
{
    float x, y, z, tx, ty, tz, red, green, blue, angle, spread, last;
};

// The index counts from 0 and is not checked here; ReadLights keeps it below LightsOfAKind.
void SetSpotLight(CStaticMesh& mesh, int32_t index, const SpotLight& light, bool newer)
{
    const float dx = light.tx - light.x;
    const float dy = light.ty - light.y;
    const float dz = light.tz - light.z;
    const float distance = DistanceEstimate(dx, dy, dz);
    float slope = 0.0f;
    if (dx * dx + dy * dy < 0.001f)
        slope = dy * 10000.0f;
    else
        slope = dz / (std::max(std::fabs(dx), std::fabs(dy)) + std::min(std::fabs(dx), std::fabs(dy)) * 0.5f);
    uint32_t* words = mesh.m_adwSpotLights[index];
    words[0] = FloatBits(light.x);
    words[1] = FloatBits(-light.y);
    words[2] = FloatBits(light.z);
    words[3] = FloatBits(light.red);
    words[4] = FloatBits(light.green);
    words[5] = FloatBits(light.blue);
    words[6] = FloatBits(distance);
    // 40.7437 is 128 divided by pi, so a full turn is again 256 steps, and a light aimed along +y
    // gets 64.
    words[7] = LowByte(TruncMeshFloat(std::atan2(dy, dx) * 40.7437f));
    words[8] = FloatBits(std::tan(light.angle / 2.0f));
    // Half the distance times an angle value, which is the light's own angle in the newer syntax
    // and the separate spread in the older one. A distance of 10 and a value of 0.8 give 4.
    words[9] = FloatBits(distance * (newer ? light.angle : light.spread) * 0.5f);
    words[10] = FloatBits(slope);
    words[11] = FloatBits(light.last);
    // Only the position of the light's slot is written; its other members stay as they are.
    mesh.m_aSlots[FirstSpotSlot + index].m_ptPos = SlotPosition(light.x, light.y, light.z);
}

// The array reference admits exactly seven floats: position, three more values and the one the
// record keeps last. Only y changes sign.
void SetOmniLight(CStaticMesh& mesh, int32_t index, const float (&v)[7])
{
    uint32_t* words = mesh.m_adwOmniLights[index];
    words[0] = FloatBits(v[0]);
    words[1] = FloatBits(-v[1]);
    words[2] = FloatBits(v[2]);
    for (int32_t i = 3; i < 7; ++i)
        words[i] = FloatBits(v[i]);
    mesh.m_aSlots[FirstOmniSlot + index].m_ptPos = SlotPosition(v[0], v[1], v[2]);
}

// The four-character light name and its comma; the values after them, or null when the line has neither.
const char* AfterLightName(const char* values)
{
    // The length test comes first so that the fifth character exists. Null makes ReadLights pass
    // over the line.
    if (std::strlen(values) < 5 || values[4] != ',')
        return nullptr;
    return values + 5;
}

} // namespace

// Slots belong to the whole mesh; the object only receives group flags.
int CStaticMesh::ReadSlots(CMeshTextLoad& load, CMeshObject& object)
{
    int32_t count = 0;
    if (!ReadMeshListCount(load, "Slots", count) || !ReadMeshBlockOpen(load, "Slots"))
        return 0;
    const bool newer = m_wTextVersion >= NewerSyntaxVersion;
    for (int32_t i = 0; i < count; ++i)
    {
        const char* line = load.Next();
        if (!MeshKeyword(line, "Slot"))
            return load.Fail("\"Slot\" line %d of %d expected", i + 1, count);
        const char* text = MeshValues(line, "Slot");
        // Two characters make the letters readable, and text[2] is then at worst the terminating
        // zero.
        if (std::strlen(text) < 2)
            return load.Fail("slot line without a slot name");
        const SlotEntry* entry = nullptr;
        int32_t n = 0;
        CMeshSlot slot;
        if (newer)
        {
            // Two letters, then "," or " ", or two letters and a digit; the values follow.
            const char* values = nullptr;
            const bool digit = std::isdigit(static_cast<unsigned char>(text[2])) != 0;
            if (digit)
            {
                n = text[2] - '0';
                // The comma after the digit is optional, so "BC3,1" and "BC3 1" both reach the
                // first value.
                values = text[3] == ',' ? text + 4 : text + 3;
            }
            else if (text[2] == ',' || text[2] == ' ')
            {
                n = 1;
                values = text + 3;
            }
            for (const SlotEntry& candidate : SlotTable)
            {
                // A digit fits only kinds with several places, so "PR1" is unknown here. A wrong
                // third character leaves values null, matches no row and ends in the same failure.
                if (values != nullptr && SameLetters(candidate, text) &&
                    (!digit || (candidate.count > 1 && n >= 1 && n <= candidate.count)))
                {
                    entry = &candidate;
                    break;
                }
            }
            if (entry == nullptr)
                return load.Fail("unknown slot name \"%s\"", text);
            float v[9] = {};
            // Gives 3 to 7 values with the present table, for example 4 for HT and 5 for SL. A new
            // row must stay within the nine floats of v.
            const int32_t wanted = (entry->kind == 7 ? 7 : entry->kind == 3 ? 6 : 3) + entry->extras;
            ScanMeshFloats(values, v, wanted);
            slot.m_ptPos = SlotPosition(v[0], v[1], v[2]);
            slot.m_byElevation = 128;
            slot.m_dwValues = entry->kind;
            slot.m_byParamCount = static_cast<uint8_t>(entry->extras);
            // Index of the first extra value, moved on past the target and the pitch where the
            // kind has them.
            int32_t next = 3;
            if (entry->kind == 3 || entry->kind == 7)
            {
                slot.m_ptAim = SlotPosition(v[3], v[4], v[5]);
                slot.m_byDirection = SlotHeading(v[0], v[1], v[3], v[4]);
                next = 6;
            }
            if (entry->kind == 7)
            {
                // Whole degrees become 128 steps per half turn: 90 gives 64 and -90 gives 192. The
                // 64-bit product cannot overflow for large input.
                slot.m_byElevation =
                    LowByte(static_cast<int32_t>(static_cast<int64_t>(TruncMeshFloat(v[6])) * 128 / 180));
                next = 7;
            }
            for (int32_t e = 0; e < entry->extras; ++e)
                slot.m_adwParams[e] = FloatBits(v[next + e]);
            if (entry->first == ValueWordSlot)
                slot.m_dwPoint = PackValueWord(v[next], v[next + 1]);
            ApplyEffect(*this, object, *entry, n, v[0], v[1], v[2]);
            // A name that comes twice replaces the whole earlier slot.
            m_aSlots[entry->first + n - 1] = slot;
            continue;
        }

        // Older syntax: two letters, "," and a number, then six to eight values.
        const char* after = text + 2;
        float v[8] = {};
        int32_t floats = 0;
        if (*after == ',')
        {
            ++after;
            // The scan counts the leading number too, so one is taken off to leave the floats
            // alone. A line where nothing was read gives -1, which is raised to 0 below.
            floats = ScanMeshIntFloats(after, n, v, 8) - 1;
        }
        if (floats < 0)
            floats = 0;
        for (const SlotEntry& candidate : SlotTable)
        {
            // Number 0 stands for a missing number and is accepted only where the kind has a
            // single place; it becomes 1 before the index is formed.
            if (SameLetters(candidate, text) && ((n >= 1 && n <= candidate.count) || (n == 0 && candidate.count == 1)))
            {
                entry = &candidate;
                break;
            }
        }
        if (entry == nullptr)
            return load.Fail("unknown slot \"%s\"", text);
        if (n == 0)
            n = 1;
        slot.m_ptPos = SlotPosition(v[0], v[1], v[2]);
        // The target serves only for the heading in this syntax; the aim point itself is stored as
        // zero.
        slot.m_byDirection = SlotHeading(v[0], v[1], v[3], v[4]);
        slot.m_byElevation = 128;
        slot.m_ptAim = CShort3();
        // The count of values decides their meaning: eight end in a pair for the packed word,
        // while exactly seven end in a pitch in radians, where half of pi gives 64.
        if (floats >= 8)
            slot.m_dwPoint = PackValueWord(v[6], v[7]);
        else if (floats == 7)
            slot.m_byElevation = LowByte(TruncMeshFloat(v[6] * 128.0f / 3.1415927f));
        // The newer syntax stores its kind of 1, 3 or 7 here, so 0 marks a slot from the older
        // one.
        slot.m_dwValues = 0;
        ApplyEffect(*this, object, *entry, n, v[0], v[1], v[2]);
        m_aSlots[entry->first + n - 1] = slot;
    }
    return ReadMeshBlockClose(load, "Slots") ? 1 : 0;
}

int CStaticMesh::ReadLights(CMeshTextLoad& load)
{
    int32_t count = 0;
    if (!ReadMeshListCount(load, "Lights", count) || !ReadMeshBlockOpen(load, "Lights"))
        return 0;
    const bool newer = m_wTextVersion >= NewerSyntaxVersion;
    // These counters serve the newer syntax and start again with each block, so a second "Lights"
    // block writes over the lights of the first.
    int32_t spots = 0;
    int32_t omnis = 0;
    for (int32_t i = 0; i < count; ++i)
    {
        const char* line = load.Next();
        const bool spot = MeshKeyword(line, "Light");
        if (!spot && !MeshKeyword(line, "Omni"))
            return load.Fail("\"Light\" or \"Omni\" line %d of %d expected", i + 1, count);
        const char* values = MeshValues(line, spot ? "Light" : "Omni");
        if (newer)
        {
            // Lights count in the order they come, spot and omni lights apart; lines without all values are
            // skipped without taking a number.
            const char* numbers = AfterLightName(values);
            if (spot)
            {
                float v[11] = {};
                if (numbers == nullptr || ScanMeshFloats(numbers, v, 11) != 11)
                    continue;
                // Tested only for a complete line, so a fifth line that lacks values is skipped
                // and does not fail the load.
                if (spots >= LightsOfAKind)
                    return load.Fail("more than %d spot lights", LightsOfAKind);
                // The newer line has no spread, and SetSpotLight does not use it when the last
                // argument is true.
                SetSpotLight(*this, spots++, {v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9], 0.0f, v[10]},
                             true);
            }
            else
            {
                float v[7] = {};
                if (numbers == nullptr || ScanMeshFloats(numbers, v, 7) != 7)
                    continue;
                if (omnis >= LightsOfAKind)
                    return load.Fail("more than %d omni lights", LightsOfAKind);
                SetOmniLight(*this, omnis++, v);
            }
            continue;
        }

        // Older syntax: the line numbers its light 1 to 4.
        int32_t number = 0;
        if (spot)
        {
            float v[12] = {};
            // Thirteen is the light's number plus twelve floats; a shorter line is skipped but
            // still counts as one of the block's lines.
            if (ScanMeshIntFloats(values, number, v, 12) != 13)
                continue;
            if (number < 1 || number > LightsOfAKind)
                return load.Fail("spot light number %d outside 1 to %d", number, LightsOfAKind);
            // The older line has angle, spread and last value before the colour, hence the changed
            // order. A number used twice replaces the earlier light.
            SetSpotLight(*this, number - 1, {v[0], v[1], v[2], v[3], v[4], v[5], v[9], v[10], v[11], v[6], v[7], v[8]},
                         false);
        }
        else
        {
            float v[7] = {};
            if (ScanMeshIntFloats(values, number, v, 7) != 8)
                continue;
            if (number < 1 || number > LightsOfAKind)
                return load.Fail("omni light number %d outside 1 to %d", number, LightsOfAKind);
            // x, y, z, range, red, green, blue in the line; the record keeps the range last.
            const float record[7] = {v[0], v[1], v[2], v[4], v[5], v[6], v[3]};
            SetOmniLight(*this, number - 1, record);
        }
    }
    return ReadMeshBlockClose(load, "Lights") ? 1 : 0;
}
