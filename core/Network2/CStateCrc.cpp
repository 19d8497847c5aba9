/*
 * Sums up the game world in a CRC at regular checkpoints and compares it with the host's, to
 * notice peers whose worlds have drifted apart. TurnCheck drives it: ComputeStateCrc chains the
 * parameter file, objects, heights and cells into one value, which goes into the client table, and
 * CheckSync then compares an older pair. The host's values come in through OfferServerCrc, and a
 * pair is judged if both halves are there when its turn comes. Both tables share one mutex that is
 * not recursive, so code holding it must not call another function that locks it. The trace file
 * has its own mutex.
 */
#include "core/Network2/CStateCrc.h"

#include "app/state/CGame.h"
#include "core/CConsole.h"
#include "core/CConsoleVar.h"
#include "core/CTimerTable.h"
#include "core/ConsoleNames.h"
#include "core/INTERFACE3/CIfControl.h"
#include "core/Network2/CDPNetBase.h"
#include "core/Network2/services/DPNetTraceLog2.h"
#include "core/TraceLog.h"
#include "objects/CGeneric.h"
#include "objects/ClassIds.h"
#include "platform/ComputerName.h"
#include "ui/InterfaceWindows.h"
#include "ui/ScreenMessages.h"
#include "world/CW.h"
#include "world/CellLayers.h"
#include "world/ObjectGrid.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

namespace
{

// The byte table of the reflected polynomial (slice 0) and the fifteen tables that let a pass take 16 bytes in one
// step (slice k: the effect of a byte followed by k zero bytes). The result is that of the byte-wise update.
constexpr int32_t CrcSlices = 16;
using CrcSliceTables = std::array<std::array<uint32_t, 256>, CrcSlices>;

constexpr CrcSliceTables MakeCrcTables()
{
    CrcSliceTables tables = {};
    for (uint32_t n = 0; n < 256; ++n)
    {
        uint32_t c = n;
        for (int bit = 0; bit < 8; ++bit)
            c = (c & 1) != 0 ? (c >> 1) ^ 0xEDB88320u : c >> 1;
        tables[0][n] = c;
    }
    for (int32_t k = 1; k < CrcSlices; ++k)
    {
        for (uint32_t n = 0; n < 256; ++n)
            tables[k][n] = (tables[k - 1][n] >> 8) ^ tables[0][tables[k - 1][n] & 0xFF];
    }
    return tables;
}

constexpr CrcSliceTables CrcTables = MakeCrcTables();
constexpr const std::array<uint32_t, 256>& CrcTable = CrcTables[0];

// Builds the value from single bytes, so the sum is the same on machines of either byte order and
// the data needs no alignment.
uint32_t ReadLittle32(const uint8_t* p)
{
    return p[0] | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

// Sixteen bytes, given as four 32-bit values whose bytes come lowest first.
uint32_t CrcStep16(uint32_t crc, uint32_t one, uint32_t two, uint32_t three, uint32_t four)
{
    const auto& t = CrcTables;
    // The running value is mixed into the first four bytes only, since four byte-wise steps would
    // shift it out completely. The first byte has fifteen more after it and so uses t[15]; the
    // last has none and uses t[0].
    one ^= crc;
    return t[0][four >> 24] ^ t[1][(four >> 16) & 0xFF] ^ t[2][(four >> 8) & 0xFF] ^ t[3][four & 0xFF] ^
           t[4][three >> 24] ^ t[5][(three >> 16) & 0xFF] ^ t[6][(three >> 8) & 0xFF] ^ t[7][three & 0xFF] ^
           t[8][two >> 24] ^ t[9][(two >> 16) & 0xFF] ^ t[10][(two >> 8) & 0xFF] ^ t[11][two & 0xFF] ^
           t[12][one >> 24] ^ t[13][(one >> 16) & 0xFF] ^ t[14][(one >> 8) & 0xFF] ^ t[15][one & 0xFF];
}

// The cells of a row go through a buffer of the values they give: at most a full row of three values a cell.
constexpr int32_t RowBufferSize = CCellLayers::Size * 3;

// The objects' position block and the cell layers hold exactly what the peers compare, masked as follows.
constexpr int32_t HeightBias = 2048;
// Bits above these masks do not enter the sum, so peers may differ in them: flags of 0x85 count as
// 0x05.
constexpr uint32_t PresenceMaskBits = 0x7FFF;
constexpr uint32_t CellWordBits = 0xFFFFF;
constexpr uint32_t FlagByteBits = 0x7F;
constexpr int32_t EquipmentSlots = 4;
// The parameter file whose identity seeds the checksum, as the shell names it at start-up.
constexpr char ParameterFile[] = "PARAMETERS\\Tarnhelve.par";

struct SStateCrcTables
{
    std::mutex lock;
    // Checkpoint key -> this peer's checksum, and the host's.
    std::map<int32_t, uint32_t> client;
    std::map<int32_t, uint32_t> server;
    bool skip = false;
};

SStateCrcTables& Tables()
{
    static SStateCrcTables tables;
    return tables;
}

// The console variable's value; read on other threads than the console's.
int32_t g_checkSync = 1;
std::atomic<uint32_t> g_currentCrc{0};

uint64_t g_timerCrc = 0;
uint64_t g_timerCrc1 = 0;
uint64_t g_timerCrc2 = 0;
uint64_t g_timerCrc3 = 0;

std::mutex g_crcTraceMutex;
std::FILE* g_crcTraceFile = nullptr;
std::string g_crcTraceName;

void ShowCrcErrorOnScreen(const CWStr& text)
{
    AddScreenMessageLine(text);
    if (CIfControl* control = GetInterfaceButton(9))
        control->SetText(text);
}

std::atomic<StateCrcErrorDisplay> g_errorDisplay{&ShowCrcErrorOnScreen};

bool IsCheckpoint(int32_t turn)
{
    return turn % StateCrcInterval == 0;
}

// Adds eight bytes in a fixed order: x and y low byte first, two bytes of z, then the direction's
// x and y. A change of order or width changes the sum, so peers that compare must agree on it.
uint32_t PositionBytes(uint32_t crc, const CGeneric& object)
{
    const CShort3& position = object.GetPosition();
    const CByte3& direction = object.GetDirection();
    crc = StateCrcWord(crc, position.GetUX() | static_cast<uint32_t>(position.GetUY()) << 16);
    crc = StateCrcByte(crc, static_cast<uint8_t>(position.GetUZ()));
    crc = StateCrcByte(crc, static_cast<uint8_t>(position.GetUZ() >> 8));
    crc = StateCrcByte(crc, direction.x);
    return StateCrcByte(crc, direction.y);
}

// The world's cells row by row: fill writes a cell's WordsPerCell values, and each row goes into the sum at once.
template <int32_t WordsPerCell, class Fill>
uint32_t StateCrcCellRows(const CW& world, uint32_t crc, Fill fill)
{
    static_assert(WordsPerCell * CCellLayers::Size <= RowBufferSize);
    const CInt4 rect = world.GetCellRect();
    uint32_t row[RowBufferSize];
    for (int32_t y = rect.top; y < rect.bottom; ++y)
    {
        uint32_t* out = row;
        for (int32_t x = rect.left; x < rect.right; ++x, out += WordsPerCell)
            fill(CellIndex(x, y), out);
        crc = StateCrcWords(crc, row, static_cast<size_t>(out - row));
    }
    return crc;
}

} // namespace

uint32_t StateCrcByte(uint32_t crc, uint8_t byte)
{
    return CrcTable[(crc ^ byte) & 0xFF] ^ (crc >> 8);
}

uint32_t StateCrcBytes(uint32_t crc, const uint8_t* data, size_t size)
{
    for (; size >= CrcSlices; size -= CrcSlices, data += CrcSlices)
        crc =
            CrcStep16(crc, ReadLittle32(data), ReadLittle32(data + 4), ReadLittle32(data + 8), ReadLittle32(data + 12));
    for (; size > 0; --size, ++data)
        crc = StateCrcByte(crc, *data);
    return crc;
}

uint32_t StateCrcWords(uint32_t crc, const uint32_t* words, size_t count)
{
    // Four words are the sixteen bytes of one step: ten words take two steps and then two single
    // words. The result equals StateCrcWord on each word in turn.
    for (; count >= 4; count -= 4, words += 4)
        crc = CrcStep16(crc, words[0], words[1], words[2], words[3]);
    for (; count > 0; --count, ++words)
        crc = StateCrcWord(crc, *words);
    return crc;
}

uint32_t StateCrcWord(uint32_t crc, uint32_t value)
{
    // Low byte first whatever the machine's order: 0x11223344 goes in as 44, 33, 22, 11.
    crc = StateCrcByte(crc, static_cast<uint8_t>(value));
    crc = StateCrcByte(crc, static_cast<uint8_t>(value >> 8));
    crc = StateCrcByte(crc, static_cast<uint8_t>(value >> 16));
    return StateCrcByte(crc, static_cast<uint8_t>(value >> 24));
}

// Adds the objects bucket by bucket, a bucket covering 4 by 4 cells. A CRC depends on order, so
// the entries within a bucket must also come in the same order on peers that are to agree. An
// object with a holder is left out of the walk; equipment enters through the object that carries
// it.
uint32_t StateCrcObjects(CW& world, uint32_t crc)
{
    const CInt4 rect = world.GetCellRect();
    CRefArray dropped;
    for (int32_t by = rect.top / 4; by < rect.bottom / 4; ++by)
    {
        for (int32_t bx = rect.left / 4; bx < rect.right / 4; ++bx)
        {
            CGridBucket* bucket = GridBucket(bx, by);
            if (bucket == nullptr)
                continue;
            // Dead entries leave the bucket here; their references go after the walk.
            objectgrid::PruneGridBucket(bx, by, dropped);
            for (CRefObject* entry : *bucket)
            {
                auto* object = static_cast<CGeneric*>(entry);
                if (object->GetHolder() != nullptr)
                    continue;
                crc = PositionBytes(crc, *object);
                if ((object->GetClassId() & ClassIds::Active) != ClassIds::Active)
                    continue;
                for (int32_t i = 0; i < EquipmentSlots; ++i)
                {
                    const CGeneric* equipment = object->GetEquipment(i);
                    if (equipment == nullptr || (equipment->GetClassId() & ClassIds::Equipment) != ClassIds::Equipment)
                        continue;
                    const CByte3& direction = equipment->GetDirection();
                    // The two direction bytes fill the upper half of the word: x 3 and y 5 give
                    // 0x05030000.
                    crc = StateCrcWord(crc, (direction.x | static_cast<uint32_t>(direction.y) << 8) << 16);
                }
            }
        }
    }
    return crc;
}

uint32_t StateCrcHeights(const CW& world, uint32_t crc)
{
    const CCellLayers& layers = CellLayers();
    return StateCrcCellRows<2>(world, crc,
                               [&layers](int32_t i, uint32_t* out)
                               {
                                   out[0] = static_cast<uint32_t>(layers.height[i] + HeightBias);
                                   // Just the sum of the two layers is compared, so 5 and 3 count
                                   // the same as 6 and 2.
                                   out[1] = static_cast<uint32_t>(layers.referenceHeight[i] + layers.tunnelHeight[i]);
                               });
}

uint32_t StateCrcCells(const CW& world, uint32_t crc)
{
    const CCellLayers& layers = CellLayers();
    return StateCrcCellRows<3>(world, crc,
                               [&layers](int32_t i, uint32_t* out)
                               {
                                   out[0] = layers.presenceMask[i] & PresenceMaskBits;
                                   out[1] = layers.cellWord[i] & CellWordBits;
                                   out[2] = layers.flags[i] & FlagByteBits;
                               });
}

// Runs the stages in a fixed order, each starting from the value of the one before. The parameter
// file's checksum is the seed, so peers with equal worlds but different seeds get different
// values. With checks off or no world the outcome is StateCrcNone.
uint32_t ComputeStateCrc()
{
    CTimerLaps laps(g_timerCrc);
    CW* world = CGame::GetCurrentWorld();
    const bool on = IsCheckSyncOn() && world != nullptr;
    uint32_t crc = CDPNetBase::GetPeerChecksum(ParameterFile);
    laps.Next(g_timerCrc1);
    crc = on ? StateCrcObjects(*world, crc) : StateCrcNone;
    laps.Next(g_timerCrc2);
    crc = on ? StateCrcHeights(*world, crc) : StateCrcNone;
    laps.Next(g_timerCrc3);
    crc = on ? StateCrcCells(*world, crc) : StateCrcNone;
    g_currentCrc = crc;
    return crc;
}

uint32_t GetCurrentStateCrc()
{
    return g_currentCrc;
}

// Takes the host's checksum for a checkpoint. The first value for a key stays; a repeat is ignored
// and cannot replace it.
void OfferServerCrc(int32_t turn, uint32_t checksum)
{
    if (!IsCheckSyncOn() || !IsCheckpoint(turn))
        return;
    SStateCrcTables& tables = Tables();
    const std::lock_guard lock(tables.lock);
    if (tables.server.contains(turn))
        return;
    CrcTrace("ServerCRC Update(%d, %08X)\n", turn, checksum);
    tables.server[turn] = checksum;
}

// Returns 0 only for a pair that differs; 1 also covers checks off, a turn between checkpoints and
// a value that has not come. With an interval of 16, turn 48 looks at key 32, which TurnCheck
// filed from the world at turn 16.
int32_t CheckSync(int32_t turn)
{
    if (!IsCheckSyncOn() || turn == 0 || !IsCheckpoint(turn))
        return 1;
    const int32_t key = turn - StateCrcInterval;
    SStateCrcTables& tables = Tables();
    const std::lock_guard lock(tables.lock);
    const auto own = tables.client.find(key);
    const auto host = tables.server.find(key);
    if (own == tables.client.end() || host == tables.server.end())
        return 1;
    // The skip lets one pair through uncompared and is then used up. It is tested after both
    // values were found, so a missing one does not spend it.
    if (tables.skip)
    {
        tables.skip = false;
        tables.client.erase(own);
        tables.server.erase(host);
        return 1;
    }
    if (own->second != host->second)
    {
        // The differing pair stays in the tables, unlike a matching one, because TurnCheck reads
        // the host's value from there.
        CrcTrace("Check sync failed at turn : %d, %d\n", key, static_cast<int32_t>(CGame::GetStepCounter()));
        return 0;
    }
    CrcTrace("Check sync OK at turn : %d\n", key);
    tables.client.erase(own);
    tables.server.erase(host);
    return 1;
}

void TurnCheck(int32_t turn)
{
    const bool on = IsCheckSyncOn();
    if (on && IsCheckpoint(turn))
    {
        // Computed before the lock is taken, so threads that offer or look up values do not wait
        // for the walk over the world. The lock's scope ends before CheckSync, which takes the
        // same mutex.
        const uint32_t crc = ComputeStateCrc();
        SStateCrcTables& tables = Tables();
        const std::lock_guard lock(tables.lock);
        if (!tables.client.contains(turn + StateCrcInterval))
        {
            CrcTrace("ClientCRC Update(%d, %08X)\n", turn + StateCrcInterval, crc);
            tables.client[turn + StateCrcInterval] = crc;
        }
    }
    if (CheckSync(turn) != 0 || !on || turn == 0 || !IsCheckpoint(turn))
        return;
    // The host's value of the checkpoint that failed; a host that had its checksums off sent -1 and is not blamed.
    uint32_t host = StateCrcNone;
    if (FindServerCrc(turn - StateCrcInterval, host) == 0 || host == StateCrcNone)
        return;
    const CWStr text = WStrFormat(u"<l3,1><0xFF0000FF>CRC ERROR !!!!!!!!!(%08x)", host);
    g_errorDisplay.load()(text);
}

void SetStateCrcSkip(bool skip)
{
    SStateCrcTables& tables = Tables();
    const std::lock_guard lock(tables.lock);
    tables.skip = skip;
}

bool GetStateCrcSkip()
{
    SStateCrcTables& tables = Tables();
    const std::lock_guard lock(tables.lock);
    return tables.skip;
}

bool IsCheckSyncOn()
{
    // The flag is a plain int because the console variable is given its address, so access here
    // goes through atomic_ref. Relaxed order is enough, as no other data is published through it.
    return std::atomic_ref<int32_t>(g_checkSync).load(std::memory_order_relaxed) != 0;
}

void SetCheckSync(bool on)
{
    std::atomic_ref<int32_t>(g_checkSync).store(on ? 1 : 0, std::memory_order_relaxed);
}

// Drops both tables and a pending skip together. Values left from an earlier run would block new
// ones, since OfferServerCrc and TurnCheck keep what a key already holds.
void ResetStateCrc()
{
    SStateCrcTables& tables = Tables();
    const std::lock_guard lock(tables.lock);
    tables.client.clear();
    tables.server.clear();
    tables.skip = false;
    g_currentCrc = 0;
}

// When the key is missing, the result is 0 and checksum is left as the caller set it.
int32_t FindClientCrc(int32_t key, uint32_t& checksum)
{
    SStateCrcTables& tables = Tables();
    const std::lock_guard lock(tables.lock);
    const auto found = tables.client.find(key);
    if (found == tables.client.end())
        return 0;
    checksum = found->second;
    return 1;
}

int32_t FindServerCrc(int32_t key, uint32_t& checksum)
{
    SStateCrcTables& tables = Tables();
    const std::lock_guard lock(tables.lock);
    const auto found = tables.server.find(key);
    if (found == tables.server.end())
        return 0;
    checksum = found->second;
    return 1;
}

void SetStateCrcErrorDisplay(StateCrcErrorDisplay display)
{
    // Null restores the screen display, so TurnCheck can call the stored pointer without a test.
    g_errorDisplay = display != nullptr ? display : &ShowCrcErrorOnScreen;
}

void RegisterStateCrcEntries()
{
    RegisterConsoleVar(CConsoleVar()
                           .InitInt(ConsoleNames::NetCheckSync, &g_checkSync)
                           .SetRange(0, 1)
                           .SetDefault(1)
                           .SetHelp("Net.CheckSync 0|1: network peers compare game state checksums every 16 turns."));
    CTimerTable& table = CTimerTable::Instance();
    // Keeps a repeated call from registering the timers twice.
    if (table.Find("Network_CRC") >= 0)
        return;
    table.Register("Network_CRC", &g_timerCrc);
    table.RegisterWithParent("Network_CRC1", &g_timerCrc1, &g_timerCrc);
    table.RegisterWithParent("Network_CRC2", &g_timerCrc2, &g_timerCrc);
    table.RegisterWithParent("Network_CRC3", &g_timerCrc3, &g_timerCrc);
}

std::string CrcTracePath()
{
    return GetLogFolder() + platform::GetComputerName() + "-TraceCRC.txt";
}

// Writes the text as it is, without reading format marks, and cuts it at NetTraceLineLimit. If the
// file cannot be opened, the line is dropped and the next call tries again.
void CrcTrace(const char* text)
{
    if (text == nullptr)
        return;
    const std::lock_guard lock(g_crcTraceMutex);
    // The file follows the log folder: when the folder changes, the new file starts empty.
    const std::string path = CrcTracePath();
    if (g_crcTraceFile != nullptr && path != g_crcTraceName)
    {
        std::fclose(g_crcTraceFile);
        g_crcTraceFile = nullptr;
    }
    if (g_crcTraceFile == nullptr)
    {
        g_crcTraceFile = std::fopen(path.c_str(), "w+b");
        g_crcTraceName = path;
    }
    if (g_crcTraceFile == nullptr)
        return;
    std::fwrite(text, 1, std::min(std::strlen(text), NetTraceLineLimit), g_crcTraceFile);
    // Flushed per call, so the last lines before a crash are not lost in the buffer.
    std::fflush(g_crcTraceFile);
}

void CloseCrcTrace()
{
    const std::lock_guard lock(g_crcTraceMutex);
    if (g_crcTraceFile != nullptr)
        std::fclose(g_crcTraceFile);
    // With the pointer cleared, a later CrcTrace opens the file again and, through its w+b mode,
    // starts it empty.
    g_crcTraceFile = nullptr;
}
