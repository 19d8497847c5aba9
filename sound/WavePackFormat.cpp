/*
 * Converts wave packs between three forms: the binary file image, the SWavePackFile structure and
 * an editable text. Both parsers reset their output first and fill it as they go, so after a
 * failure it may hold the records read up to that point. They rely on the same order, group 0
 * before group 1, with the two counts marking where one ends and the other begins. The writers
 * check nothing and expect counts that add up to the number of records.
 */
#include "sound/WavePackFormat.h"

#include <cstdio>
#include <cstring>
#include <sstream>

namespace
{

constexpr uint8_t Magic[4] = {'W', 'P', 'K', 0};
// Bytes before the name: three 32-bit fields, two single bytes and the flags make 12 + 2 + 4 = 18;
// version 1 adds two more 32-bit fields for 26.
constexpr size_t FixedBytesV0 = 18;
constexpr size_t FixedBytesV1 = 26;

// Assembles the value byte by byte, because record fields may lie at unaligned addresses. The
// casts come before the shifts so that a high top byte is not shifted into the sign of an int.
uint32_t Get32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

void Put32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int32_t i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// Returns false in every case, so a caller can set the reason and leave in one statement.
bool Fail(const char** why, const char* reason)
{
    if (why != nullptr)
        *why = reason;
    return false;
}

} // namespace

bool ParseWavePack(const uint8_t* bytes, size_t size, SWavePackFile& out, const char** why)
{
    out = SWavePackFile();
    if (bytes == nullptr || size < SWavePackFile::HeaderBytes)
        return Fail(why, "shorter than its header");
    if (std::memcmp(bytes, Magic, sizeof(Magic)) != 0)
        return Fail(why, "not a wave pack");
    out.version = Get32(bytes + 4);
    if (out.version > 1)
        return Fail(why, "unknown version");
    out.group0 = Get32(bytes + 8);
    out.group1 = Get32(bytes + 12);
    const uint32_t dataBytes = Get32(bytes + 16);
    // Compares by subtraction so that huge counts cannot wrap their sum past the limit. With 4000
    // records in group 0, group 1 may have at most 96; the first test keeps the subtraction from
    // going below zero.
    if (out.group0 > SWavePackFile::MaxRecords || out.group1 > SWavePackFile::MaxRecords - out.group0)
        return Fail(why, "too many records");
    if (dataBytes > SWavePackFile::MaxDataBytes)
        return Fail(why, "record data too large");
    // The size check above guarantees that this subtraction does not wrap. Bytes after the record
    // data are ignored.
    if (dataBytes > size - SWavePackFile::HeaderBytes)
        return Fail(why, "record data cut short");
    const uint8_t* data = bytes + SWavePackFile::HeaderBytes;
    const size_t fixed = out.version == 0 ? FixedBytesV0 : FixedBytesV1;
    const uint32_t count = out.group0 + out.group1;
    out.records.reserve(count);
    size_t at = 0;
    for (uint32_t i = 0; i < count; ++i)
    {
        // at never exceeds dataBytes, so the remainder is not negative.
        if (dataBytes - at < fixed)
            return Fail(why, "a record runs past the data");
        const uint8_t* p = data + at;
        SWavePackRecord record;
        record.volume = Get32(p);
        record.minDistance = Get32(p + 4);
        record.maxDistance = Get32(p + 8);
        record.priority = p[12];
        record.extra = p[13];
        record.flags = Get32(p + 14);
        if (out.version == 1)
        {
            record.loadFlags = Get32(p + 18);
            record.user = Get32(p + 22);
        }
        at += fixed;
        // The search stops at the end of the record data, so a terminator further on in the image
        // does not count. An empty name passes here, while the text parser refuses one.
        const void* end = std::memchr(data + at, 0, dataBytes - at);
        if (end == nullptr)
            return Fail(why, "a wave name runs past the data");
        const size_t length = static_cast<size_t>(static_cast<const uint8_t*>(end) - (data + at));
        if (length > SWavePackFile::MaxNameLength)
            return Fail(why, "a wave name is too long");
        record.wave.assign(reinterpret_cast<const char*>(data + at), length);
        at += length + 1;
        out.records.push_back(std::move(record));
    }
    return true;
}

std::vector<uint8_t> WriteWavePack(const SWavePackFile& pack)
{
    // The records are packed first because the header needs their total size.
    std::vector<uint8_t> data;
    for (const SWavePackRecord& record : pack.records)
    {
        Put32(data, record.volume);
        Put32(data, record.minDistance);
        Put32(data, record.maxDistance);
        data.push_back(record.priority);
        data.push_back(record.extra);
        Put32(data, record.flags);
        if (pack.version == 1)
        {
            Put32(data, record.loadFlags);
            Put32(data, record.user);
        }
        data.insert(data.end(), record.wave.begin(), record.wave.end());
        data.push_back(0);
    }
    std::vector<uint8_t> out(Magic, Magic + sizeof(Magic));
    Put32(out, pack.version);
    Put32(out, pack.group0);
    Put32(out, pack.group1);
    Put32(out, static_cast<uint32_t>(data.size()));
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

// Goes line by line, trying a version line, then a group line, then a record. Blank and comment
// lines are skipped but still counted, so the reported line number is the one an editor shows,
// starting at 1.
bool ParseWavePackText(const std::string& text, SWavePackFile& out, int32_t* badLine)
{
    out = SWavePackFile();
    std::istringstream lines(text);
    std::string line;
    int32_t number = 0;
    bool inGroup1 = false;
    const auto bad = [&]
    {
        if (badLine != nullptr)
            *badLine = number;
        return false;
    };
    while (std::getline(lines, line))
    {
        ++number;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos || line[first] == '#')
            continue;
        unsigned version = 0;
        unsigned group = 0;
        char tail = 0;
        // The extra %c detects trailing text: a clean line converts one value, while "version 1 x"
        // converts two, falls through to the record parser and fails there.
        if (std::sscanf(line.c_str(), " version %u %c", &version, &tail) == 1)
        {
            if (version > 1)
                return bad();
            out.version = version;
            continue;
        }
        if (std::sscanf(line.c_str(), " group %u %c", &group, &tail) == 1)
        {
            // Going back to group 0 is refused, since its records would land behind those of group
            // 1.
            if (group > 1 || (group == 0 && inGroup1))
                return bad();
            inGroup1 = group == 1;
            continue;
        }
        SWavePackRecord record;
        long long v[8] = {};
        int consumed = 0;
        // %lli takes decimal, 0x hexadecimal and octal with a leading 0, so 010 means 8. %n does
        // not add to the result of 8; it stores the offset after the blanks, where the name
        // starts.
        if (std::sscanf(line.c_str(), " %lli %lli %lli %lli %lli %lli %lli %lli %n", &v[0], &v[1], &v[2], &v[3], &v[4],
                        &v[5], &v[6], &v[7], &consumed) != 8)
            return bad();
        for (int32_t i = 0; i < 8; ++i)
        {
            // Checked in 64 bits before narrowing: priority and extra (3 and 4) must fit in a
            // byte, the others in 32 bits, so 256 fails for priority instead of becoming 0.
            if (v[i] < 0 || v[i] > (i == 3 || i == 4 ? 255LL : 0xFFFFFFFFLL))
                return bad();
        }
        record.volume = static_cast<uint32_t>(v[0]);
        record.minDistance = static_cast<uint32_t>(v[1]);
        record.maxDistance = static_cast<uint32_t>(v[2]);
        const auto priority = static_cast<uint32_t>(v[3]);
        const auto extra = static_cast<uint32_t>(v[4]);
        record.flags = static_cast<uint32_t>(v[5]);
        record.loadFlags = static_cast<uint32_t>(v[6]);
        record.user = static_cast<uint32_t>(v[7]);
        record.priority = static_cast<uint8_t>(priority);
        record.extra = static_cast<uint8_t>(extra);
        record.wave = line.substr(static_cast<size_t>(consumed));
        if (record.wave.empty() || record.wave.size() > SWavePackFile::MaxNameLength ||
            out.records.size() >= SWavePackFile::MaxRecords)
            return bad();
        out.records.push_back(std::move(record));
        ++(inGroup1 ? out.group1 : out.group0);
    }
    return true;
}

std::string WriteWavePackText(const SWavePackFile& pack)
{
    std::string out =
        "# volume min max priority extra flags loadflags user wave\nversion " + std::to_string(pack.version) + "\n";
    for (size_t i = 0; i < pack.records.size(); ++i)
    {
        // Written just before the first record of group 1; with no such record the line is left
        // out.
        if (i == pack.group0)
            out += "group 1\n";
        const SWavePackRecord& r = pack.records[i];
        char numbers[160];
        std::snprintf(numbers, sizeof(numbers), "%u %u %u %u %u 0x%X 0x%X 0x%X ", r.volume, r.minDistance,
                      r.maxDistance, r.priority, r.extra, r.flags, r.loadFlags, r.user);
        out += numbers;
        out += r.wave;
        out += '\n';
    }
    return out;
}
