#pragma once

#include "graphics/services/CTextureService.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace testsupport
{

// Stands in for the texture manager while it lives: loads the texture files it is told exist (one shared texture
// per name without regard to case, named with the path it was first asked for), answers the default texture
// "Textures\Default.tex" when a load asks for it, and counts references and releases.
class FakeTextures : public CTextureService
{
public:
    static constexpr char DefaultName[] = "Textures\\Default.tex";

    FakeTextures();
    ~FakeTextures() override;
    FakeTextures(const FakeTextures&) = delete;
    FakeTextures& operator=(const FakeTextures&) = delete;

    // A path the loader may load.
    void AddFile(const std::string& path);
    // A path the loader may load whose texture has one frame of width x height with these pixels.
    void AddPicture(const std::string& path, int32_t width, int32_t height, std::vector<uint32_t> pixels);

    CTexture* Load(const char* name, int32_t useDefault, const char* requestName, int32_t maxFrames) override;
    int32_t Release(CTexture* texture) override;
    // Recorded as "UpdateRect L T R B" and "Unload" lines.
    void UpdateRect(CTextureFrame& frame, int32_t left, int32_t top, int32_t right, int32_t bottom) override;
    void Unload(CTextureFrame& frame) override;
    const std::vector<std::string>& Uploads() const { return m_uploads; }
    void ClearUploads() { m_uploads.clear(); }

    // Every load asked for, in order, and the number of releases.
    const std::vector<std::string>& Loads() const { return m_loads; }
    int32_t Releases() const { return m_releases; }
    // Textures alive, the default one included.
    int32_t Live() const { return static_cast<int32_t>(m_textures.size()); }

private:
    CTexture* Share(const std::string& path);

    CTextureService* m_previous;
    struct SPicture
    {
        int32_t width;
        int32_t height;
        std::vector<uint32_t> pixels;
    };
    std::vector<std::string> m_files;
    std::map<std::string, SPicture> m_pictures; // by lower-case path
    std::vector<std::string> m_uploads;
    std::map<std::string, CTexture*> m_textures; // by lower-case path
    std::vector<std::string> m_loads;
    int32_t m_releases = 0;
};

} // namespace testsupport
