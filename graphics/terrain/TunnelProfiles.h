#pragma once

#include <array>
#include <cstdint>
#include <string>

class CStream;

// The cross-section of the tunnels: per tunnel number six profile points that shape its walls and two optional wall
// lights, read from "Terrains\Tunnels.atd".
struct TunnelPoint
{
    float offset = 0.0f;     // outwards from the cell edge, in cells
    float height = 0.0f;     // above the tunnel floor
    float row = 0.0f;        // the wall texture's v is 1 - row
    float brightness = 0.0f; // factor on the vertex colour
    float unused = 0.0f;
    float extra = 0.0f; // 0..255: the translucent walls' alpha
};

struct TunnelLight
{
    int32_t present = 0;
    // The last three are the colour (red, green, blue, 0..1).
    float values[5] = {};
};

inline constexpr int32_t TunnelCount = 64;
inline constexpr int32_t TunnelPointCount = 6;

struct TunnelRecord
{
    TunnelPoint points[TunnelPointCount];
    TunnelLight light1; // the first end of each wall side, clockwise round the cell
    TunnelLight light2; // the second end
};

using TunnelProfileTable = std::array<TunnelRecord, TunnelCount>;

// The table the tunnel passes draw with; zero at start.
TunnelProfileTable& TunnelProfiles();

// Reads "Terrains\Tunnels.atd" into the table: 1 when it was read to its closing line, else 0 (the tunnels read so
// far stay).
int32_t LoadTunnelProfiles();
// The same over an open stream.
int32_t ReadTunnelProfiles(CStream& stream);
// The text of a table as LoadTunnelProfiles reads it: every tunnel with its six points and its lights.
std::string TunnelProfilesText(const TunnelProfileTable& table);
// The console command: reads the file again; 1 on success.
int32_t ReloadTunnelProfiles();
// The tunnel number a cell's byte draws with: 0 for the bytes above 63 (forbidden cells, damaged levels).
inline int32_t TunnelNumberOf(uint8_t byte)
{
    return byte < TunnelCount ? byte : 0;
}
