/*
 * Translates instruction names into the emitter's numbers and back. Plain instructions stand in
 * one table, while the conditional jumps, sets and moves are composed from a stem and a condition
 * suffix, their number being the group's base plus the condition code. Both directions search the
 * table first and the groups after it. Several names may share a number, and then the first one in
 * the table is the name given back. The tables are constant and the composed names are built on
 * first use, so calls need no particular order.
 */
#include "script/runtime/X86Mnemonics.h"

#include <cstring>
#include <iterator>

namespace
{

// A name with its number. In kMnemonics that is an instruction number, in kConditionAliases a
// condition code from 0 to 15.
struct Mnemonic
{
    const char* name;
    int32_t number;
};

// Every instruction of the emitter but the condition-code groups, then the usual second names.
// clang-format off
constexpr Mnemonic kMnemonics[] = {
    {"daa", 0x100},     {"das", 0x101},      {"aaa", 0x102},      {"aas", 0x103},      {"pushaw", 0x104},
    {"pushad", 0x105},  {"popaw", 0x106},    {"popad", 0x107},    {"outsb", 0x108},    {"outsw", 0x109},
    {"outsd", 0x10A},   {"nop", 0x10B},      {"cwde", 0x10C},     {"cbw", 0x10D},      {"cdq", 0x10E},
    {"cwd", 0x10F},     {"wait", 0x110},     {"pushfw", 0x111},   {"pushfd", 0x112},   {"popfw", 0x113},
    {"popfd", 0x114},   {"lahf", 0x115},     {"movsb", 0x116},    {"movsw", 0x117},    {"movsd", 0x118},
    {"cmpsb", 0x119},   {"cmpsw", 0x11A},    {"cmpsd", 0x11B},    {"stosb", 0x11C},    {"stosw", 0x11D},
    {"stosd", 0x11E},   {"lodsb", 0x11F},    {"lodsw", 0x120},    {"lodsd", 0x121},    {"scasb", 0x122},
    {"scasw", 0x123},   {"scasd", 0x124},    {"leavew", 0x125},   {"leave", 0x126},    {"into", 0x127},
    {"iretw", 0x128},   {"iretd", 0x129},    {"xlatb", 0x12A},    {"lock", 0x12B},     {"repne", 0x12C},
    {"rep", 0x12D},     {"hlt", 0x12E},      {"cmc", 0x12F},      {"clc", 0x130},      {"stc", 0x131},
    {"cli", 0x132},     {"sti", 0x133},      {"cld", 0x134},      {"std", 0x135},      {"aad", 0x200},
    {"aam", 0x201},     {"clts", 0x202},     {"invd", 0x203},     {"wbinvd", 0x204},   {"emms", 0x205},
    {"add", 0x300},     {"or", 0x301},       {"adc", 0x302},      {"sbb", 0x303},      {"and", 0x304},
    {"sub", 0x305},     {"xor", 0x306},      {"cmp", 0x307},      {"arpl", 0x400},     {"lar", 0x600},
    {"lsl", 0x601},     {"bsf", 0x602},      {"bsr", 0x603},      {"lea", 0x604},      {"bt", 0x700},
    {"bts", 0x701},     {"btr", 0x702},      {"btc", 0x703},      {"cmpxchg", 0x800},  {"xadd", 0x801},
    {"inc", 0x900},     {"dec", 0x901},      {"not", 0xA00},      {"neg", 0xA01},      {"mul", 0xA02},
    {"div", 0xA03},     {"idiv", 0xA04},     {"enter", 0xB00},    {"bswap", 0xC00},    {"imul", 0xD00},
    {"in", 0xE00},      {"out", 0xF00},      {"int", 0x1000},     {"jcxz", 0x1200},    {"jecxz", 0x1201},
    {"call", 0x1300},   {"jmp", 0x1400},     {"loopne", 0x1500},  {"loope", 0x1501},   {"loop", 0x1502},
    {"mov", 0x1600},    {"movzx", 0x1700},   {"movsx", 0x1701},   {"pop", 0x1800},     {"push", 0x1900},
    {"rol", 0x1A00},    {"ror", 0x1A01},     {"rcl", 0x1A02},     {"rcr", 0x1A03},     {"shl", 0x1A04},
    {"shr", 0x1A05},    {"sar", 0x1A06},     {"ret", 0x1B00},     {"retf", 0x1B01},    {"shld", 0x1D00},
    {"shrd", 0x1D01},   {"test", 0x1E00},    {"xchg", 0x1F00},    {"umov", 0x2000},    {"punpcklbw", 0x2200},
    {"punpcklwd", 0x2201}, {"punpckldq", 0x2202}, {"packsswb", 0x2300}, {"pcmpgtb", 0x2301}, {"pcmpgtw", 0x2302},
    {"pcmpgtd", 0x2303}, {"packuswb", 0x2304}, {"punpckhbw", 0x2305}, {"punpckhwd", 0x2306}, {"punpckhdq", 0x2307},
    {"packssdw", 0x2308}, {"pcmpeqb", 0x2309}, {"pcmpeqw", 0x230A}, {"pcmpeqd", 0x230B}, {"pmullw", 0x230C},
    {"psubusb", 0x230D}, {"psubusw", 0x230E}, {"pand", 0x230F},   {"paddusb", 0x2310}, {"paddusw", 0x2311},
    {"pandn", 0x2312},  {"pmulhw", 0x2313},  {"psubsb", 0x2314},  {"psubsw", 0x2315},  {"por", 0x2316},
    {"paddsb", 0x2317}, {"paddsw", 0x2318},  {"pxor", 0x2319},    {"pmaddwd", 0x231A}, {"psubb", 0x231B},
    {"psubw", 0x231C},  {"psubd", 0x231D},   {"paddb", 0x231E},   {"paddw", 0x231F},   {"paddd", 0x2320},
    {"movq", 0x2400},   {"movd", 0x2500},    {"psrlw", 0x2600},   {"psrld", 0x2601},   {"psrlq", 0x2602},
    {"psraw", 0x2603},  {"psrad", 0x2604},   {"psllw", 0x2605},   {"pslld", 0x2606},   {"psllq", 0x2607},
    // Second names.
    {"pusha", 0x105},   {"popa", 0x107},     {"pushf", 0x112},    {"popf", 0x114},     {"iret", 0x129},
    {"xlat", 0x12A},    {"repnz", 0x12C},    {"repe", 0x12D},     {"repz", 0x12D},     {"sal", 0x1A04},
    {"loopnz", 0x1500}, {"loopz", 0x1501},
};
// clang-format on

// Condition codes in the processor's order, then their second names with their codes.
constexpr const char* kConditions[16] = {"o", "no", "b", "ae", "e", "ne", "be", "a",
                                         "s", "ns", "p", "np", "l", "ge", "le", "g"};
// Each number is an index into kConditions, so "nz" with 5 means the same as "ne". Changing the
// order there would break these.
constexpr Mnemonic kConditionAliases[] = {{"c", 2},    {"nae", 2}, {"nb", 3},  {"nc", 3},  {"z", 4},
                                          {"nz", 5},   {"na", 6},  {"nbe", 7}, {"pe", 10}, {"po", 11},
                                          {"nge", 12}, {"nl", 13}, {"ng", 14}, {"nle", 15}};

// A family of instructions that differ only in their condition. It takes the sixteen numbers from
// base on, so no entry of kMnemonics and no other group may use them.
struct ConditionGroup
{
    const char* stem;
    int32_t base;
};
constexpr ConditionGroup kConditionGroups[] = {{"j", 0x1100}, {"set", 0x1C00}, {"cmov", 0x2100}};

// Returns the condition code for a whole suffix, or -1. The suffix must match completely, so an
// empty one finds nothing and a bare "j" or "set" is no instruction.
int32_t FindCondition(const char* suffix)
{
    for (int32_t i = 0; i < 16; ++i)
    {
        if (std::strcmp(suffix, kConditions[i]) == 0)
        {
            // The place in kConditions is the code itself.
            return i;
        }
    }
    for (const Mnemonic& alias : kConditionAliases)
    {
        if (std::strcmp(suffix, alias.name) == 0)
        {
            return alias.number;
        }
    }
    return -1;
}

} // namespace

namespace x86
{

// Returns the number for a name, or -1 when the name is null or unknown. Case counts, so names
// must come in lower case, and surrounding blanks are not skipped.
int32_t FindInstruction(const char* name)
{
    // strcmp and strncmp may not be given a null pointer.
    if (name == nullptr)
    {
        return -1;
    }
    for (const Mnemonic& mnemonic : kMnemonics)
    {
        if (std::strcmp(name, mnemonic.name) == 0)
        {
            return mnemonic.number;
        }
    }
    for (const ConditionGroup& group : kConditionGroups)
    {
        const size_t stem = std::strlen(group.stem);
        if (std::strncmp(name, group.stem, stem) == 0)
        {
            // The rest after the stem is the condition: "setnz" leaves "nz", which is 5, so the
            // result is 0x1C00 + 5 = 0x1C05. If the rest is no condition, the search goes on with
            // the next group.
            const int32_t condition = FindCondition(name + stem);
            if (condition >= 0)
            {
                return group.base + condition;
            }
        }
    }
    return -1;
}

// Returns the name for a number, or nullptr when there is none, so a caller must check before
// using it. The strings live as long as the program and are not to be freed.
const char* InstructionName(int32_t number)
{
    for (const Mnemonic& mnemonic : kMnemonics)
    {
        // The first match wins, which is why the second names stand at the end of the table: 0x105
        // gives "pushad" and not "pusha".
        if (mnemonic.number == number)
        {
            return mnemonic.name;
        }
    }
    // Condition-code groups: every name is built once.
    struct Names
    {
        // Eight bytes hold the longest name, such as "cmovne" with six letters and its terminator.
        // A longer stem or suffix needs more room, as strcpy and strcat below do not check.
        char text[std::size(kConditionGroups)][16][8] = {};
    };
    // Initialised once, when a number not found in the table first gets here; the language makes
    // this hold for several threads too. Only kConditions is used, so code 5 comes back as "jne"
    // and never as "jnz".
    static const Names names = []
    {
        Names built;
        for (size_t g = 0; g < std::size(kConditionGroups); ++g)
        {
            for (int32_t condition = 0; condition < 16; ++condition)
            {
                std::strcpy(built.text[g][condition], kConditionGroups[g].stem);
                std::strcat(built.text[g][condition], kConditions[condition]);
            }
        }
        return built;
    }();
    for (size_t g = 0; g < std::size(kConditionGroups); ++g)
    {
        const int32_t condition = number - kConditionGroups[g].base;
        // A number below the base gives a negative difference and one past the group gives 16 or
        // more. For 0x1C05 the jump group yields 0xB05 and is passed over, then the set group
        // yields 5, "setne".
        if (condition >= 0 && condition < 16)
        {
            return names.text[g][condition];
        }
    }
    return nullptr;
}

// The numbers are those of lock, repne and rep in kMnemonics and must change along with them. The
// second names repnz, repe and repz share these numbers and so count as prefixes too.
bool IsPrefix(int32_t number)
{
    return number == 0x12B || number == 0x12C || number == 0x12D;
}

} // namespace x86
