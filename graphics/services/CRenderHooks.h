#pragma once

#include "core/CShort3.h"
#include "core/TService.h"

#include <cstdint>
#include <vector>

class CGamePlayer;
class CGeneric;
class CMeshInfo;
class CObjectArchive;
class CTexture;
class CTextureFrame;
class CW;

// The rectangle of cells drawn in the current frame (x and y, inclusive).
struct CVisibleCells
{
    int32_t xMin = 0;
    int32_t xMax = -1;
    int32_t yMin = 0;
    int32_t yMax = -1;
};

// A camera as the logic sees it: the world it shows (an index of the world table, -1 for none), the point it looks at
// (cells), its distance and angles, its heading (256 steps a turn).
struct CCameraView
{
    int32_t world = -1;
    float x = 0.0f;
    float y = 0.0f;
    float distance = 0.0f;
    float angleX = 0.0f;
    float angleY = 0.0f;
    uint8_t heading = 0;
};

// What the game logic asks of the terrain renderer and the views. The graphics subsystem installs its renderer; this
// interface's own bodies stand for a program without a screen: nothing is drawn, no view has a camera, the screen
// is 640 x 480 and reads back black.
class CRenderHooks
{
public:
    static constexpr int32_t ViewCount = 3;
    // Bits 1 and 2 of a vertex visibility byte: the vertex is in view.
    static constexpr uint8_t VertexInView = 0x06;

    virtual ~CRenderHooks() = default;

    // Sets the environment defaults and reads the level environment file; non-zero on success.
    virtual int32_t LoadEnvironment(const char* path);
    // Draws the world's terrain into its overview texture (the whole texture, or one rectangle of cells).
    virtual void BuildTerrainOverview(CW* world, CTexture** holder, int32_t terrain);
    virtual void BuildTerrainOverviewRect(CW* world, int32_t left, int32_t top, int32_t right, int32_t bottom);
    // Clears the renderer's per-cell data of a rectangle of one level, so that it is rebuilt.
    virtual void TerrainResetRect(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t level);
    // Rebuilds the water texture of the whole map.
    virtual void WaterRebuildTexture();
    // The cells of the current frame, and the visibility byte of vertex (x, y).
    virtual CVisibleCells GetVisibleCells();
    virtual uint8_t GetVertexVisibility(int32_t x, int32_t y);

    // The current view (0..2, -1 when none) and a view's camera; false when the view has none. View -1 is the
    // current one.
    virtual int32_t GetCurrentView();
    virtual bool GetCameraView(int32_t view, CCameraView& camera);
    // Turns a view's camera by ax and ay.
    virtual void Push(int32_t view, float ax, float ay);
    virtual float GetScreenWidth();
    virtual float GetScreenHeight();
    // Reads a rectangle of the last frame's pixels (red-lowest 32-bit words, rows from the top); false when the
    // screen cannot be read.
    virtual bool ReadBack(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t* pixels);
    // Places a view's camera (view -1: the current one); with force even while it follows something.
    virtual void SetCameraView(int32_t view, const CCameraView& camera, int32_t force);
    // The object a view's camera follows (view -1: the current one; null: none), and a new one to follow (null:
    // stop following); the camera holds its own reference.
    virtual CGeneric* GetFollowedObject(int32_t view);
    virtual void SetFollowedObject(int32_t view, CGeneric* object);
    // Writes a region of the screen (in percent of its width and height) as a JPEG picture of the output folder
    // (MakeScreenShot); 0 without the JPEG library, for a blank screen or a region outside 0-100.
    virtual int32_t WriteScreenshotJpeg(const char* name, int32_t left, int32_t top, int32_t right, int32_t bottom);
    // Writes pixels (red-lowest words, rows from the top) as a JPEG picture of that quality (0-100) into the output
    // folder, where the game's file system finds it; 0 when it is not written (here: no picture writer).
    virtual int32_t SavePictureJpeg(const char* name, const uint32_t* pixels, int32_t width, int32_t height,
                                    int32_t quality);
    // Reads a JPEG picture of the game's file system into a texture frame; the picture's size goes to width and
    // height. 0 when it is not read (here: no picture reader).
    virtual int32_t ReadPictureJpeg(const char* name, CTextureFrame& frame, int32_t& width, int32_t& height);

    // The game flow's notifications: a game-state change for the cameras, the renderer's defaults, the caches the
    // front end empties, worlds and players entering and leaving, the frame renderer's effect lists.
    virtual void SetGameState(int32_t state);
    // The renderer's per-game defaults, set once at game initialisation.
    virtual void GraphResetDefaults();
    virtual void TerrainReleaseTextures();
    virtual void ReleaseCachedTextures();
    virtual void ForgetWorld(CW* world);
    virtual void AddPlayer(CGamePlayer* player);
    // The frame renderer's per-game state goes: its effect lists, the selection frame's objects, the placement
    // previews (a game load, a new world).
    virtual void ResetEffects();
    // Restarts the frame renderer's click effect of that number at the cursor (32 select, 33 move, 34 attack, 35 any
    // other command).
    virtual void StartCursorEffect(int32_t effect) { (void)effect; }
    // The renderer's record at the end of a saved game, and its load, which lets go of every object it reads (0 for
    // a damaged record). These bodies write and read the record with nothing in it.
    virtual void RendererEffectsSave(CObjectArchive& archive);
    virtual int32_t RendererEffectsLoad(CObjectArchive& archive);
    // Copies a 32 x 32 picture (a full path of the game's file system) into the banner image of a player number; 1
    // when copied (here: no banners).
    virtual int32_t LoadBanner(const char* path, int32_t player)
    {
        (void)path, (void)player;
        return 0;
    }
    // The objects the last frame found inside the selection rectangle, in its order (no references added).
    virtual std::vector<CGeneric*> GetObjectsInSelectionFrame() { return {}; }
    // A placement preview of kind 4 (an area mesh at the cursor); its id, -1 when none was made. Deleting an id
    // that is gone does nothing.
    virtual int32_t CreateAreaPreview(void* mesh, void* wrapper, int32_t angle)
    {
        (void)mesh, (void)wrapper, (void)angle;
        return -1;
    }
    virtual void DeletePreview(int32_t id) { (void)id; }
    // Moves an area preview to a map position and turns it to an angle (256 steps a turn).
    virtual void MoveAreaPreview(int32_t id, const CShort3& position, int32_t angle)
    {
        (void)id, (void)position, (void)angle;
    }
    // Loads the colour variants of the colours in use of the textures that have them.
    virtual void LoadColourVariantTextures();
    // Drops the reference the developer console keeps to the object picked under the cursor (before a save, so that
    // the saved reference counts hold only the game's own references).
    virtual void ReleaseConsoleSelection() {}
    // The frame rate the renderer measured, in frames per second (0 without a screen).
    virtual float GetFrameRate() { return 0.0f; }

    // ---- Scripted cameras (view -1: the current one; a view without a camera ignores them) --------------------------
    // Copies a view's camera into its backup copy, and the backup back into the camera.
    virtual void StoreCameraCopy(int32_t view) { (void)view; }
    virtual void RestoreCameraCopy(int32_t view) { (void)view; }
    // The view-mode word of a view's camera (0 the surface, 1 the tunnels); -1 when the view has no camera.
    virtual int32_t GetCameraViewMode(int32_t view)
    {
        (void)view;
        return -1;
    }
    // The camera takes the ground height anew at its next placing, and a move under way stops where it is.
    virtual void StopCameraMove(int32_t view) { (void)view; }
    // Moves a view's camera to the target over ticks (1 or more): x, y, distance, angleX (the alpha) and angleY (the
    // view angle); a negative target value keeps the present one. With direction non-zero the alpha turns upwards
    // to its target, else downwards, passing through 0 when that is the way.
    virtual void MoveCameraView(int32_t view, const CCameraView& target, int32_t ticks, int32_t direction)
    {
        (void)view, (void)target, (void)ticks, (void)direction;
    }
    // The nearest and farthest distance a placed camera may take (cells); false when cameras know no limits.
    virtual bool GetCameraDistanceLimits(float& nearest, float& farthest)
    {
        nearest = farthest = 0.0f;
        return false;
    }

    // Rises once per pass of the renderer over the objects; map objects stamp it to be drawn once a pass.
    int32_t m_passCounter = 0;
};

inline CRenderHooks& RenderHooks()
{
    return TService<CRenderHooks>::Get();
}

inline int32_t LoadEnvironment(const char* path)
{
    return RenderHooks().LoadEnvironment(path);
}

// A placement preview: up to three meshes (the first mesh set; the second set shows as the particle or marker
// twin), a look (state), a map position, an orientation (direction, pitch, roll in 1/256 turn), the particle object
// shown with it, the meshes of the building part slots and the frames shown by the parts.
struct CPreview
{
    static constexpr int32_t PartSlots = 8;
    // Looks: valid, invalid, a neutral marker.
    static constexpr int32_t StateValid = 1;
    static constexpr int32_t StateInvalid = 2;
    static constexpr int32_t StateMarker = 3;

    int32_t id = -1;
    CMeshInfo* meshes[3] = {};
    CMeshInfo* secondMeshes[3] = {};
    int32_t state = 0;
    CShort3 position;
    uint8_t orientation[3] = {};
    void* particles = nullptr;
    CMeshInfo* parts[PartSlots] = {};
    bool hasParts = false;
    int32_t frames[3] = {-1, -1, -1};
    // The particle object shown with the second meshes (not counted), and the object the preview stands on when it
    // follows one (the table holds its own reference; null: the preview keeps its position).
    void* secondParticles = nullptr;
    CGeneric* followed = nullptr;
};

// The frame renderer's table of placement previews, as the logic places and moves them. This interface's own body
// keeps the previews in a list and draws nothing; the renderer installs its table. Operations on an id that is not
// in the table do nothing.
class CPreviewTable
{
public:
    virtual ~CPreviewTable() = default;

    // Makes a preview (its id is ignored) and answers its id.
    virtual int32_t PreviewCreate(const CPreview& preview);
    virtual void PreviewDelete(int32_t id);
    virtual void PreviewSetPos(int32_t id, const CShort3& position, const uint8_t orientation[3], int32_t state);
    virtual void PreviewSetPosState(int32_t id, const CShort3& position, int32_t state);
    virtual void PreviewSetState(int32_t id, int32_t state);
    virtual void PreviewSetMeshes(int32_t id, CMeshInfo* first, CMeshInfo* second, CMeshInfo* third);
    // The preview's first mesh, null when none.
    virtual CMeshInfo* PreviewGetMesh(int32_t id);
    virtual void PreviewSetParticles(int32_t id, void* particles);
    // The frame a part (0..2) of the preview shows.
    virtual void PreviewSetFrame(int32_t id, int32_t part, int32_t frame);
    // Replaces both mesh triples and both particle objects with those of a record (its id, look, place and frames
    // are not read); its building part meshes replace the preview's when it has them, else the preview keeps its
    // old ones hidden.
    virtual void PreviewSetMeshes(int32_t id, const CPreview& meshes);
    virtual void PreviewSetPosAngles(int32_t id, const CShort3& position, const uint8_t orientation[3]);
    virtual void PreviewMove(int32_t id, const CShort3& position);
    // The colour word of the player whose colours the preview shows.
    virtual void PreviewSetPlayerColour(int32_t id, uint32_t colour);
    // Makes the preview stand on an object (a null object is ignored).
    virtual void PreviewAttachObject(int32_t id, CGeneric* object);
    // Advances the previews' animations by one game tick (the game thread, once a tick).
    virtual void PreviewStepFrames() {}

    // The preview of an id, null when there is none.
    CPreview* Find(int32_t id);
    const std::vector<CPreview>& GetPreviews() const { return m_previews; }
    // Counts of the operations since construction.
    int32_t m_created = 0;
    int32_t m_deleted = 0;
    int32_t m_moved = 0;

private:
    std::vector<CPreview> m_previews;
    int32_t m_nextId = 1;
};

inline CPreviewTable& PreviewTable()
{
    return TService<CPreviewTable>::Get();
}

