#include "core/CSWDFile.h"
#include "core/ConsoleParsing.h"
#include "core/TraceLog.h"
#include "graphics/camera/CProjection.h"
#include "graphics/camera/ProjectionState.h"

#include <cstdlib>
#include <cstring>

namespace
{

// At most 259 characters a line.
constexpr int32_t LineSize = 260;

struct SettingsKey
{
    const char* name;
    float CCameraSettings::*value;
};

// Longer keys first, so that "FrictionH" is not taken for "Friction".
const SettingsKey Keys[] = {
    {"FrictionH", &CCameraSettings::frictionH},
    {"ForceH", &CCameraSettings::forceH},
    {"Friction", &CCameraSettings::friction},
    {"Force", &CCameraSettings::force},
    {"ViewAngleMax", &CCameraSettings::viewAngleMax},
    {"ViewAngleMin", &CCameraSettings::viewAngleMin},
    {"ViewAngleAuto", &CCameraSettings::viewAngleAuto},
    {"ZoomMax", &CCameraSettings::zoomMax},
    {"ZoomMin", &CCameraSettings::zoomMin},
    {"Perspective", &CCameraSettings::perspective},
};

// The next line that holds more than blanks and control characters, trimmed of them at both ends; false at the
// end of the file.
bool ReadSettingsLine(CStream& stream, char (&line)[LineSize])
{
    for (;;)
    {
        stream.ReadLogicalLine(line, LineSize - 1, CStream::LineComments); // room for the zero byte
        if (line[0] == '\0')
            return false;
        size_t end = std::strlen(line);
        while (end > 0 && static_cast<unsigned char>(line[end - 1]) <= 32)
            --end;
        line[end] = '\0';
        size_t start = 0;
        while (static_cast<unsigned char>(line[start]) <= 32 && line[start] != '\0')
            ++start;
        if (line[start] == '\0')
            continue;
        std::memmove(line, line + start, end - start + 1);
        return true;
    }
}

bool StartsWithNoCase(const char* line, const char* prefix)
{
    return CompareNoCaseN(line, prefix, std::strlen(prefix)) == 0;
}

// Sets the value of a key line; false when the line begins with no key.
bool ReadKeyLine(const char* line, CCameraSettings& set)
{
    for (const SettingsKey& key : Keys)
    {
        if (!StartsWithNoCase(line, key.name))
            continue;
        const char* number = line + std::strlen(key.name);
        while (*number == ' ' || *number == '\t')
            ++number;
        set.*key.value = static_cast<float>(std::strtod(number, nullptr));
        return true;
    }
    return false;
}

CCameraSettings FromActive(const CActiveCameraSettings& active)
{
    CCameraSettings set;
    set.friction = active.friction;
    set.force = active.force;
    set.frictionH = active.frictionH;
    set.forceH = active.forceH;
    set.viewAngleMax = active.viewAngleMax;
    set.viewAngleMin = active.viewAngleMin;
    set.zoomMax = active.zoomMax;
    set.zoomMin = active.zoomMin;
    set.viewAngleAuto = static_cast<float>(active.viewAngleAuto);
    set.perspective = active.perspective;
    return set;
}

} // namespace

int32_t CProjection::GetSettingsCount()
{
    return static_cast<int32_t>(Projection().settingsSets.size());
}

int32_t CProjection::SelectSettings(int32_t set)
{
    ProjectionState& s = Projection();
    if (set < 0 || set >= static_cast<int32_t>(s.settingsSets.size()))
        return 0;
    const CCameraSettings& chosen = s.settingsSets[set];
    CActiveCameraSettings& active = s.active;
    active.friction = chosen.friction;
    active.force = chosen.force;
    active.frictionH = chosen.frictionH;
    active.forceH = chosen.forceH;
    active.viewAngleMax = chosen.viewAngleMax;
    active.viewAngleMin = chosen.viewAngleMin;
    active.zoomMax = chosen.zoomMax;
    active.zoomMin = chosen.zoomMin;
    // Whole numbers only; a value beyond them counts as on.
    active.viewAngleAuto = chosen.viewAngleAuto >= -2.0e9f && chosen.viewAngleAuto <= 2.0e9f
                               ? static_cast<int32_t>(chosen.viewAngleAuto)
                               : 1;
    active.perspective = chosen.perspective;
    for (CCamera& camera : s.cameras)
        camera.perspective = chosen.perspective;
    return 1;
}

// The file holds blocks of key lines:
//   Camera
//   {
//   ZoomMax 30
//   }
// Each block starts from the settings in force and becomes one settings set.
int32_t CProjection::ReadSettings(CStream& stream)
{
    ProjectionState& s = Projection();
    s.settingsSets.clear();
    char line[LineSize];
    bool haveLine = ReadSettingsLine(stream, line);
    while (haveLine && StartsWithNoCase(line, "Camera"))
    {
        if (!ReadSettingsLine(stream, line))
            break;
        if (CompareNoCase(line, "{") != 0)
        {
            haveLine = ReadSettingsLine(stream, line);
            continue;
        }
        CCameraSettings set = FromActive(s.active);
        for (;;)
        {
            // A file that ends inside a block ends the reading like any other stray line.
            if (!ReadSettingsLine(stream, line) || (!ReadKeyLine(line, set) && CompareNoCase(line, "}") != 0))
                return 0;
            if (line[0] == '}')
                break;
        }
        s.settingsSets.push_back(set);
        haveLine = ReadSettingsLine(stream, line);
    }
    return SelectSettings(0);
}

int32_t CProjection::LoadSettings(const char* name)
{
    CSWDFile file;
    int32_t result = 0;
    if (name == nullptr || !file.open(name, CStream::ModeRead | CStream::ModeText))
        Projection().settingsSets.clear();
    else
        result = ReadSettings(file);
    if (result != 0)
        TraceLog("Camera settings: %d sets from %s\n", GetSettingsCount(), name);
    else
        TraceLog("Camera settings: no complete set in %s; the settings in force stay\n", name != nullptr ? name : "");
    return result;
}
