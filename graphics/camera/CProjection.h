#pragma once

#include "graphics/camera/CCamera.h"
#include "graphics/camera/CView.h"
#include "graphics/device/CWorldTransform.h"
#include "graphics/device/Math3D.h"
#include "graphics/device/ScreenVertex.h"

#include <cstdint>
#include <span>
#include <vector>

class CRefObject;
class CObjectArchive;
class CStream;

// One set of camera settings as the settings file gives it.
struct CCameraSettings
{
    float friction = 0.0f;
    float force = 0.0f;
    float frictionH = 0.0f;
    float forceH = 0.0f;
    float viewAngleMax = 0.0f;
    float viewAngleMin = 0.0f;
    float zoomMax = 0.0f;
    float zoomMin = 0.0f;
    float viewAngleAuto = 0.0f;
    float perspective = 0.0f;
};

// The settings in force.
struct CActiveCameraSettings
{
    float friction = 0.4f;  // push speeds die away by this part per frame
    float force = 0.12f;    // push acceleration
    float frictionH = 0.2f; // the same for the height smoothing
    float forceH = 0.07f;
    float viewAngleMax = 1.0f;
    float viewAngleMin = 0.34f;
    float zoomMax = 30.0f;
    float zoomMin = 7.0f;
    int32_t viewAngleAuto = 0; // the distance follows the pitch
    float perspective = 2.5f;  // perspective factor given to placed cameras
};

struct CProjectionSwitches
{
    int32_t pitchLimit = 1; // the pitch stays between ViewAngleMin and ViewAngleMax
    int32_t border = 1;     // cameras keep off the world's border strip
    float extendedMaxDistance = 0.0f;
    int32_t debug = 0;
};

// A triangle of three vertex indices for cursor picking.
struct PickTriangle
{
    uint16_t a = 0;
    uint16_t b = 0;
    uint16_t c = 0;
};

// A camera of a saved block, read and not yet applied: the camera it goes to (an index of the camera table) and
// its values. The followed object's saved count holds the reference the camera takes over when it is applied.
struct CSavedCamera
{
    int32_t camera = -1;
    int32_t tunnel = 0;
    float x = 0.0f;
    float y = 0.0f;
    float yaw = 0.0f;
    float distance = 0.0f;
    float heldPitch = 0.0f;
    CRefObject* followed = nullptr;
};
using CSavedCameras = std::vector<CSavedCamera>;

// The views and cameras of the game: moving the cameras, the current view and the transforms drawn through it.
// Views and cameras are addressed by index; a view argument of -1 means the current view.
class CProjection
{
public:
    // The per-frame camera step (main loop).
    static void Step();
    // The per-tick step (game thread): advances scripted transitions.
    static void TickCameras();
    // Told of every game-state change and game start; cameras step only below state 4.
    static void SetGameState(int32_t state);
    // Releases the picked object and every followed object (end of a game).
    static void ReleaseObjectReference();
    // Releases the picked object (before a game is saved).
    static void ReleasePickedObject();

    // Views and cameras come into being from the interface's game views.
    static int32_t AddCamera();
    static int32_t AddView();
    static int32_t GetCameraCount();
    static int32_t GetViewCount();
    // Removes camera record n: its followed object is let go and the later records move one place down (the
    // interface renumbers what names them). A number out of range does nothing.
    static void RemoveCamera(int32_t camera);
    // Grows the view table to at least count records (new views are empty and inactive).
    static void EnsureViewCount(int32_t count);
    // Empties the view table: no current view. The camera records stay.
    static void ClearViews();
    // Every camera record goes (their followed objects are let go).
    static void ClearCameras();
    // Cameras on or off: while off they neither step nor turn, and no view can be selected.
    static void SetCamerasActive(bool active);
    static bool AreCamerasActive();
    // How many views AddView has made since the program started (ResetProjection does not reset it).
    static uint32_t GetViewsAdded();
    // Null when the index is out of range.
    static CCamera* GetCamera(int32_t camera);
    static CView* GetView(int32_t view);
    // The camera of a view (-1: the current view); null when the view or its camera index is out of range.
    static CCamera* GetViewCamera(int32_t view);
    static bool IsFirstCamera(const CCamera* camera);

    static void Push(int32_t view, float ax, float ay);
    static void Zoom(int32_t view, float dz);
    static void Rotate(int32_t view, float r);
    static void Tilt(int32_t view, float t);
    // Places a camera on a world (-1 keeps it) at integer cells; a negative yaw or tunnel flag keeps its value.
    static void PlaceCamera(int32_t camera, int32_t world, int32_t x, int32_t y, float yaw, int32_t tunnel,
                            int32_t snap);
    static void SetCamera(int32_t camera, int32_t world, int32_t x, int32_t y, int32_t tunnel, int32_t snap);
    static void SetCameraView(float x, float y, float distance, float yaw, float pitch, int32_t view, int32_t force);
    // False, with the outputs untouched, when the view has no camera.
    static bool GetCameraView(float& x, float& y, float& distance, float& yaw, float& heldPitch, int32_t view);
    static float StartTransition(int32_t ticks, float x, float y, float distance, float yaw, float pitch,
                                 int32_t positive, int32_t view);
    static void SetViewRect(int32_t view, const CViewRect& rect, int32_t camera);
    static void SetViewCamera(int32_t view, int32_t camera);
    static void SetViewActive(int32_t view, int32_t active);
    static CRefObject* GetFollowObject();
    static void SetFollowObject(int32_t camera, CRefObject* object);
    static uint32_t GetViewYawByte(int32_t view);
    static void SaveCamera(int32_t view);
    static void RestoreCamera(int32_t view);
    static void Invalidate(int32_t view);

    static int32_t GetAutoViewAngle();
    static void SetAutoViewAngle(int32_t value);
    static CActiveCameraSettings& GetActiveSettings();
    static CProjectionSwitches& GetSwitches();
    // Makes a settings set active; 0 when there is no such set.
    static int32_t SelectSettings(int32_t set);
    static int32_t GetSettingsCount();
    // Reads the camera settings file of the file system and selects its first set; 0 when it holds no complete
    // set (the settings in force stay).
    static int32_t LoadSettings(const char* name);
    // The same over the text of a settings file.
    static int32_t ReadSettings(CStream& stream);

    // Every camera (or those of one world) in the saved-game form; 0 when the archive failed.
    static int32_t Save(CObjectArchive& archive);
    static int32_t SaveWorld(CObjectArchive& archive, int32_t world);
    // Reads what Save wrote into the cameras that match; 0, with no camera changed, for a damaged record.
    static int32_t Load(CObjectArchive& archive);
    static int32_t LoadWorld(CObjectArchive& archive, int32_t world);
    // The two halves of Load and LoadWorld, for a reader that applies the cameras only once the rest of its block
    // has been read: ReadSaved reads and checks every record and changes no camera (0 for damaged data, the archive
    // failed); ApplySaved sets the cameras it names, passing over any that no longer exist. Saved cameras that are
    // never applied give no reference to anyone.
    static int32_t ReadSaved(CObjectArchive& archive, CSavedCameras& out);
    static int32_t ReadSavedWorld(CObjectArchive& archive, int32_t world, CSavedCameras& out);
    static void ApplySaved(const CSavedCameras& cameras);

    // The current view: copies of a view and its camera that drawing reads.
    static int32_t SelectView(int32_t view);
    static int32_t GetCurrentViewIndex();
    static CView& GetCurrentView();
    static CCamera& GetCurrentCamera();
    // Model previews draw through a view of their own: it becomes the current view, with no current view index.
    static void SetPreviewView(const CView& view);
    static void SetViewport(const CViewRect& rect);
    static void SetupProjection();
    static void BuildMatrices();
    // The screen-vertex projection of the current view (the screen vertices' projection): world point
    // (px, py, pz, 1) to camera space (X, Y, Z); screen x = X x perspective / Z + centre x, likewise y; depth Z.
    static const ProjectionCoefficients& GetCoefficients();
    static const ViewportTransform& GetViewportTransform();
    static const Mat4& GetViewMatrix();
    static const Mat4& GetProjectionMatrix();
    static const Mat4& GetViewProjectionMatrix();
    // A world point through the screen-vertex projection of the current view.
    static ScreenPoint ProjectScreenVertex(float px, float py, float pz);
    static void GetEyePos(float& x, float& y, float& z);

    static int32_t IsChannelsSwapped(int32_t listener);
    static void SetChannelsSwapped(int32_t listener);
    static void ClearChannelsSwapped(int32_t listener);
    static float& EarOffset();
    static float& EarDistance();
    // Stereo volumes (0 .. 1) of a sound at a world position for the two ears of the current camera.
    static void GetEarVolumes(float x, float y, float z, float& volume1, float& volume2);

    // The mouse cursor in screen pixels (-10000: none) and the object under it, set by the frame renderer.
    static void SetCursorPos(float x, float y);
    static void SetPickedObject(CRefObject* object);
    static CRefObject* GetPickedObject();
    // The first triangle under the cursor among projected vertices (x, y in -100 .. 100, z); 1 with its mean
    // height, else 0 with the height untouched. Triangles naming a vertex outside the list are passed over.
    static int32_t PickCursorTriangle(std::span<const Vec3> vertices, std::span<const PickTriangle> triangles,
                                      int32_t frontFacing, float& height);
};

// Resets the camera system at program start: cameras inactive, no cursor, no cameras, no views.
void ResetProjection();
// Registers the camera console variables and commands.
void RegisterCameraConsoleEntries();
