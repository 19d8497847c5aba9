#pragma once

#include "graphics/resources/TextureFile.h"
#include "graphics/services/CTextureService.h"

#include <cstdint>
#include <memory>
#include <vector>

struct MeshTextureHooks;

// The texture manager: every texture in one list sorted by name (case-insensitive), loaded from texture files on
// first request and shared by name afterwards; frames made resident on the device when selected, at the detail asked
// for, and evicted least recently used first when the device runs out of room; side-colour images of colours no
// player uses left out and loaded when a player takes the colour. A manager installs itself as the texture service
// for its lifetime (the program makes one at start, tests one each) and puts back what it found. It runs on the
// thread that holds the frame semaphore and takes no locks of its own.
class CTextureManager : public CTextureService
{
public:
    static constexpr const char* DefaultName = "Textures\\Default.tex";
    static constexpr const char* BannerName = "Textures\\Banner.tex";
    static constexpr uint32_t FrameLimit = 1024;

    CTextureManager();
    ~CTextureManager() override;
    CTextureManager(const CTextureManager&) = delete;
    CTextureManager& operator=(const CTextureManager&) = delete;

    // The manager installed last (null without one).
    static CTextureManager* Current();

    CTexture* Create(int32_t width, int32_t height, int32_t frameCount, uint32_t flags, const char* name,
                     int32_t bufferSize) override;
    CTexture* Load(const char* name, int32_t useDefault, const char* requestName, int32_t maxFrames) override;
    CTexture* LoadFromFile(const char* path) override;
    int32_t Release(CTexture* texture) override;
    void Select(CTexture* texture, uint32_t selector, int32_t detail) override;
    int32_t SaveBitmap(CTexture* texture, const char* path) override;
    void UpdateRect(CTextureFrame& frame, int32_t left, int32_t top, int32_t right, int32_t bottom) override;
    void Unload(CTextureFrame& frame) override;

    // A BMP picture as a one-frame texture, shared by name; square and colourKey as for TextureFrameLoadBmp.
    CTexture* LoadBitmap(const char* name, bool square, bool colourKey, int32_t& width, int32_t& height);
    // Index in the list, or -1.
    int32_t Find(const char* name) const;
    // Keeps a reference for the interface (each texture once) until Purge finds nothing else holds it.
    void Hold(CTexture* texture);
    void Purge();

    // Points the texture at another file and reads it; with the same name, frames and no force nothing is read and
    // the answer is whether the file exists. 1 or 0.
    int32_t SetFile(CTexture& texture, const char* name, int32_t force);
    // Reads the texture again with the skipped side colours of the mask forced in (nothing when none is skipped).
    int32_t Reload(CTexture& texture, uint32_t sideColourMask);
    // Drops the device copies of every frame (not for device-only frames, whose pixels are gone).
    void UnloadTexture(CTexture& texture);
    // Rereads every texture file (all but those whose name begins with "Teren"); 1, or 0 at the first failure.
    int32_t ReloadAll(bool butTerrain);
    // Reads the side colours that came into use; 1, or 0 at the first failure.
    int32_t ReloadSideColors();
    // Drops every device copy before the device goes and flags textures whose pixels went with it; answers the
    // number of listed textures.
    int32_t UnloadAll();
    // Reads the flagged textures again; answers the number of listed textures.
    int32_t ReloadFlagged();
    // Bytes of pixels in memory of all file textures.
    int64_t MemoryTotal() const;

    // Makes the frame resident and binds it; untextured when textures are off or the frame cannot be made resident.
    void SelectFrame(CTextureFrame& frame, int32_t detail);
    void MakeResident(CTextureFrame& frame, int32_t detail);
    void UnloadFrame(CTextureFrame& frame);

    // The frame renderer's count of frames (what selections record) and the bytes of device copies selected in the
    // current frame.
    void StartFrame();
    uint32_t GetFrameNumber() const { return m_frameNumber; }
    int64_t GetFrameTextureBytes() const { return m_frameBytes; }
    // While set, Select does nothing.
    void SetFrozen(bool frozen) { m_frozen = frozen; }

    const std::vector<CTexture*>& GetList() const { return m_list; }
    const std::vector<CTextureFrame*>& GetResident() const { return m_resident; }
    CTexture* GetCurrent() const { return m_current; }
    uint32_t GetCurrentSelector() const { return m_selector; }

    // The console switches: textures on (off draws untextured) and reports of reloads on the debug screen.
    static int32_t& TexturesOn();
    static int32_t& ReportReloads();

private:
    // Reads a texture file into the texture; its frames are replaced only when the whole file reads.
    static int32_t ReadInto(CTexture& texture, const char* name, TextureFileInfo& info, uint32_t limit,
                            uint32_t forced);
    static void ApplyInfo(CTexture& texture, const TextureFileInfo& info);
    // Device-only frames become resident at full detail once the device can take them.
    void UploadDeviceOnly(CTexture& texture);
    size_t LowerBound(const char* name) const;
    void Insert(CTexture* texture);
    void Remove(CTexture* texture);
    void Destroy(CTexture* texture);

    CTextureService* m_previousService = nullptr;
    CTextureManager* m_previousManager = nullptr;
    std::unique_ptr<MeshTextureHooks> m_previousMeshHooks;
    std::vector<CTexture*> m_list;
    std::vector<CTexture*> m_held;
    std::vector<CTextureFrame*> m_resident;
    CTexture* m_current = nullptr;
    uint32_t m_selector = 0;
    bool m_frozen = false;
    uint32_t m_frameNumber = 0;
    int64_t m_frameBytes = 0;
};

// The manager's operations for the rest of graphics (each does nothing without a manager).
CTexture* TextureLoadBitmap(const char* name, bool square, bool colourKey, int32_t& width, int32_t& height);
int32_t TextureFind(const char* name);
int32_t TextureReloadAll();
int32_t TextureReloadAllButTerrain();
int32_t TextureReloadSideColors();
int32_t TextureUnloadAll();
int32_t TextureReloadFlagged();
int64_t TextureMemoryTotal();
// Registers the console entries of the textures.
void RegisterTextureConsoleEntries();
