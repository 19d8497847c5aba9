#pragma once

#include <cstdint>
#include <string>

class CStream;

// The lights of the interface panels: light 0 and 1 with a colour and a position (x and y in fractions of the
// screen, the third value the radius), light 2 a colour that lights everything alike. The file keeps eight rows per
// light; row 0 becomes the lights of lit rectangles.
struct InterfaceLightTables
{
    static constexpr int32_t Rows = 8;
    float color0[Rows][3] = {};
    float position0[Rows][3] = {};
    float color1[Rows][3] = {};
    float position1[Rows][3] = {};
    float color2[Rows][3] = {};
};

InterfaceLightTables& GetInterfaceLights();

// Reads an interface set's lights file ("%s.ild"); no name resets the lights. Always 1.
int32_t LoadLights(const char* name);
// The same over an open stream (null: none), which the caller closes; name is the file's name for the trace log.
int32_t LoadLightsFrom(CStream* stream, const char* name);
// The text of a lights file holding the tables (every row of the three lights).
std::string WriteLightsText(const InterfaceLightTables& tables);
