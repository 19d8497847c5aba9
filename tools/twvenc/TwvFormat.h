#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The ".twv" video format's writer side: the 20-byte big-endian header ("TWV1", the picture count, width, height,
// pictures per second in 16.16) and MPEG-1 video of I and P pictures with shortened picture and slice headers and
// one slice per macroblock row.
namespace twv
{

constexpr int32_t HeaderBytes = 20;

// Bits written most significant first.
class CBitWriter
{
public:
    void Put(uint32_t bits, int32_t count);
    void PutStartCode(uint8_t code);
    // Zero bits up to the next byte boundary.
    void Align();
    int64_t BitCount() const { return static_cast<int64_t>(m_bytes.size()) * 8 - (m_nFree == 8 ? 0 : m_nFree); }
    std::vector<uint8_t>& Bytes() { return m_bytes; }

private:
    std::vector<uint8_t> m_bytes;
    int32_t m_nFree = 8; // free bits in the last byte
};

struct SHeader
{
    uint32_t pictures = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t frameRate = 25 << 16;
};

void WriteHeader(std::vector<uint8_t>& out, const SHeader& header);
bool ReadHeader(const std::vector<uint8_t>& file, SHeader& header);

// Rewrites an MPEG-1 elementary stream of I and P pictures with the default matrices into a ".twv" file: the picture
// and slice headers shortened, one slice per macroblock row (DC and motion vector differentials recomputed for the
// new slice starts, skipped macroblocks at a row's ends written as zero-vector ones). False with the reason.
bool RewriteToTwv(const std::vector<uint8_t>& m1v, uint32_t frameRate, std::vector<uint8_t>& twvFile,
                  std::string& problem);
// The inverse: a ".twv" file as an MPEG-1 elementary stream any decoder plays.
bool TwvToM1v(const std::vector<uint8_t>& twvFile, std::vector<uint8_t>& m1v, std::string& problem);

struct SSliceInfo
{
    uint8_t code = 0;
    int32_t quantiser = 0;
    int64_t bytes = 0;
};
struct SPictureInfo
{
    int32_t type = 0;
    int32_t fullPel = 0;
    int32_t fCode = 0;
    int64_t offset = 0;
    std::vector<SSliceInfo> slices;
};
// The pictures and slices of a ".twv" file.
bool DescribeTwv(const std::vector<uint8_t>& twvFile, SHeader& header, std::vector<SPictureInfo>& pictures,
                 std::string& problem);

} // namespace twv
