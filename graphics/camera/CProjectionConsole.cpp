/*
 * Makes the camera's settings and actions available in the console. Variables are bound to the
 * addresses of fields in the shared projection state, so that state must outlive them and a
 * console change is seen wherever the field is next read. Commands work on the camera of the
 * current view, which they ask for with view -1. They check their text and the camera before they
 * change anything, and give 0 if either is lacking.
 */
#include "core/CConsole.h"
#include "core/CConsoleVar.h"
#include "core/ConsoleNames.h"
#include "core/ConsoleParsing.h"
#include "core/TraceLog.h"
#include "graphics/camera/CProjection.h"
#include "graphics/camera/CameraWorld.h"
#include "graphics/camera/ProjectionState.h"

#include <cstring>

namespace
{

constexpr float ByteUnit = 3.14159265f / 128.0f; // one of 256 steps of a turn, in radians
constexpr int32_t LongestName = 259;

// Large values are in 1/256 cell.
float CellsOf(float value)
{
    // 512 becomes 2 cells and 255 stays 255, but 256 becomes 1. A place at cell 300 must therefore
    // be given as 76800. Negative values pass unchanged.
    return value >= 256.0f ? value / 256.0f : value;
}

struct ViewValues
{
    float x = 0.0f;
    float y = 0.0f;
    float distance = 0.0f;
    int32_t yaw = 0;
    int32_t pitch = 0;
};

bool ReadViewValues(CConsoleNumberList& list, ViewValues& v)
{
    // Evaluated from left to right, which is the order of the numbers in the text; the first one
    // that fails ends the reading.
    return list.Float(v.x) && list.Float(v.y) && list.Float(v.distance) && list.Int(v.yaw) && list.Int(v.pitch);
}

int32_t LoadSettingsCommand(const char* name)
{
    // The null test must come before strlen. A name refused here leaves the loaded sets alone,
    // whereas LoadSettings clears them when it cannot open the file.
    if (name == nullptr || std::strlen(name) > LongestName)
        return 0;
    return CProjection::LoadSettings(name);
}

int32_t SelectSettingsCommand(int32_t set)
{
    // An index outside the loaded sets gives 0 and changes nothing. A valid one also overwrites
    // the perspective of every camera, including one set by PerspectiveCommand.
    return CProjection::SelectSettings(set);
}

// Changes this one camera and leaves the default in the active settings as it is. The result 0 can
// mean either that no camera was there or that 0 was set.
float PerspectiveCommand(float value)
{
    CCamera* camera = CProjection::GetViewCamera(-1);
    if (camera == nullptr)
        return 0.0f;
    camera->perspective = value;
    return value;
}

int32_t SetCommand(const char* text)
{
    CConsoleNumberList list(text);
    ViewValues v;
    if (!ReadViewValues(list, v))
        return 0;
    CCamera* camera = CProjection::GetViewCamera(-1);
    if (camera == nullptr)
        return 0;
    // Angles arrive in whole steps and leave in radians: a yaw of 64 is a quarter turn, about
    // 1.5708.
    camera->SetView(CellsOf(v.x), CellsOf(v.y), CellsOf(v.distance), static_cast<float>(v.yaw) * ByteUnit,
                    static_cast<float>(v.pitch) * ByteUnit, 1);
    return 1;
}

int32_t TransitionCommand(const char* text)
{
    CConsoleNumberList list(text);
    ViewValues v;
    int32_t ticks = 0;
    int32_t positive = 0;
    // All seven numbers must be there; a text with only the five view values starts no transition.
    if (!ReadViewValues(list, v) || !list.Int(ticks) || !list.Int(positive))
        return 0;
    // Tested only so that the command can report 0; StartTransition finds the camera again through
    // its own -1.
    if (CProjection::GetViewCamera(-1) == nullptr)
        return 0;
    CProjection::StartTransition(ticks, CellsOf(v.x), CellsOf(v.y), CellsOf(v.distance),
                                 static_cast<float>(v.yaw) * ByteUnit, static_cast<float>(v.pitch) * ByteUnit, positive,
                                 -1);
    return 1;
}

// Shared by both follow commands. Without a selected object the camera goes on following what it
// followed before.
int32_t Follow(int32_t withDirection)
{
    CCamera* camera = CProjection::GetViewCamera(-1);
    CRefObject* object = CameraWorld().FirstLiveSelectedObject();
    if (camera == nullptr || object == nullptr)
        return 0;
    camera->SetFollowed(object);
    // Written after SetFollowed, so this value stands whatever that call does to the camera.
    camera->followDirection = withDirection;
    return 1;
}

int32_t FollowCommand()
{
    return Follow(0);
}

int32_t FollowDirectionCommand()
{
    return Follow(1);
}

// The current view's camera into the trace log (scripted runs check the camera with it).
int32_t PrintCommand()
{
    const CCamera* camera = CProjection::GetViewCamera(-1);
    if (camera == nullptr)
    {
        TraceLog("Camera: no current view\n");
        return 0;
    }
    // Angles are printed in radians, so they must be turned into 256ths of a turn before they go
    // into SetCommand: 1.5708 is 64.
    TraceLog("Camera: x=%.3f y=%.3f distance=%.3f yaw=%.4f pitch=%.4f\n", static_cast<double>(camera->x),
             static_cast<double>(camera->y), static_cast<double>(camera->distance), static_cast<double>(camera->yaw),
             static_cast<double>(camera->pitch));
    return 1;
}

// Gives the entry neither a range nor a default; variables that need one are built by hand below.
void RegisterFloat(const char* name, float* value, const char* help)
{
    CConsoleVar entry;
    entry.InitFloat(name, value).SetHelp(help);
    RegisterConsoleVar(entry);
}

// For fields that are either 0 or 1. The initial value is only handed on as the entry's default,
// so it should agree with what the field starts with.
void RegisterSwitch(const char* name, int32_t* value, int32_t initial, const char* help)
{
    CConsoleVar entry;
    entry.InitInt(name, value).SetRange(0, 1).SetDefault(initial).SetHelp(help);
    RegisterConsoleVar(entry);
}

} // namespace

// The settings entries point at the active copy, not at a loaded set. SelectSettings therefore
// overwrites console changes, while ReadSettings uses them as the starting values of each block it
// reads.
void RegisterCameraConsoleEntries()
{
    ProjectionState& s = Projection();
    CActiveCameraSettings& a = s.active;
    RegisterFloat(ConsoleNames::CameraFriction, &a.friction, "How fast pushed cameras slow down.");
    RegisterFloat(ConsoleNames::CameraForce, &a.force, "How fast pushes speed cameras up.");
    RegisterFloat(ConsoleNames::CameraFrictionH, &a.frictionH, "How fast camera heights settle.");
    RegisterFloat(ConsoleNames::CameraForceH, &a.forceH, "How fast camera heights follow the ground.");
    RegisterFloat(ConsoleNames::CameraViewAngleMax, &a.viewAngleMax, "The highest camera tilt in radians.");
    RegisterFloat(ConsoleNames::CameraViewAngleMin, &a.viewAngleMin, "The lowest camera tilt in radians.");
    RegisterFloat(ConsoleNames::CameraZoomMax, &a.zoomMax, "The farthest camera distance in cells.");
    RegisterFloat(ConsoleNames::CameraZoomMin, &a.zoomMin, "The nearest camera distance in cells.");
    // Not registered as a switch, because SelectSettings can store whole numbers other than 0 and
    // 1 here.
    CConsoleVar automatic;
    automatic.InitInt(ConsoleNames::CameraViewAngleAuto, &a.viewAngleAuto)
        .SetHelp("Not 0: the camera distance follows the tilt.");
    RegisterConsoleVar(automatic);
    // Besides being a default, this value decides in BuildMatrices whether the projection matrix
    // is rebuilt: at 0 the last one stays.
    RegisterFloat(ConsoleNames::CameraDefaultPerspective, &a.perspective, "The perspective of placed cameras.");
    RegisterSwitch(ConsoleNames::CameraPitchLimit, &s.switches.pitchLimit, 1,
                   "Camera tilts stay between the lowest and the highest.");
    RegisterSwitch(ConsoleNames::CameraBorder, &s.switches.border, 1, "Cameras keep off the map's border.");
    RegisterSwitch(ConsoleNames::CameraDebug, &s.switches.debug, 0, "Shows the first camera's values.");

    // The range must include negative values, because the sign holds the channel swap: 0.1 is
    // swapped, -0.1 is not.
    CConsoleVar earOffset;
    earOffset.InitFloat(ConsoleNames::CameraEarOffset, &s.earOffset)
        .SetRange(-100.0f, 100.0f)
        .SetHelp("Distance of the ears from the eye in cells; positive swaps the stereo channels.");
    RegisterConsoleVar(earOffset);
    // The lower bound of 0 matters to EarVolume, which divides by the distance only when it is
    // greater than this value.
    CConsoleVar earDistance;
    earDistance.InitFloat(ConsoleNames::CameraEarDistance, &s.earDistance)
        .SetRange(0.0f, 100.0f)
        .SetHelp("Sounds within this distance of an ear play at full volume.");
    RegisterConsoleVar(earDistance);

    // The Init method chosen must match the function's result and argument: here an int from a
    // string.
    CConsoleVar load;
    load.InitCommandRetIntStr(ConsoleNames::CameraLoadSettings, LoadSettingsCommand)
        .SetHelp("Reads a camera settings file and selects its first set.");
    RegisterConsoleVar(load);
    CConsoleVar select;
    select.InitCommandRetIntInt(ConsoleNames::CameraSelectSettings, SelectSettingsCommand)
        .SetHelp("Makes a camera settings set active.");
    RegisterConsoleVar(select);
    CConsoleVar perspective;
    perspective.InitCommandRetFloatFloat(ConsoleNames::CameraPerspective, PerspectiveCommand)
        .SetHelp("Sets the perspective of the current view's camera.");
    RegisterConsoleVar(perspective);
    // Several numbers come in as one string, which the command splits itself.
    CConsoleVar set;
    set.InitCommandRetIntStr(ConsoleNames::CameraSet, SetCommand)
        .SetHelp("x,y,distance,yaw,pitch: places the current view's camera (angles in 256ths of a turn).");
    RegisterConsoleVar(set);
    CConsoleVar transition;
    transition.InitCommandRetIntStr(ConsoleNames::CameraTransition, TransitionCommand)
        .SetHelp("x,y,distance,yaw,pitch,ticks,positive: moves the current view's camera there over ticks.");
    RegisterConsoleVar(transition);
    CConsoleVar follow;
    follow.InitCommandRetInt(ConsoleNames::CameraFollow, FollowCommand)
        .SetHelp("The current view's camera follows the first selected object.");
    RegisterConsoleVar(follow);
    CConsoleVar followDirection;
    followDirection.InitCommandRetInt(ConsoleNames::CameraFollowDirection, FollowDirectionCommand)
        .SetHelp("The current view's camera follows the first selected object and turns with it.");
    RegisterConsoleVar(followDirection);
    CConsoleVar print;
    print.InitCommandRetInt(ConsoleNames::CameraPrint, PrintCommand)
        .SetHelp("Writes the current view's camera (place, distance, yaw, pitch) into the trace log.");
    RegisterConsoleVar(print);
}
