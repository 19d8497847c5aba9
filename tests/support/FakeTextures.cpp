/*
 * Installs itself as the texture service while it lives and puts the previous service back at the
 * end. AddFile and AddPicture register paths under lower-case keys, Load looks names up there, and
 * Share hands out the one texture kept per key. A picture must be added before the first load of
 * its path, because its pixels are copied only when the texture is created.
 */
#include "tests/support/FakeTextures.h"

#include "graphics/services/CTexture.h"
#include "graphics/services/CTextureFrame.h"

#include <algorithm>
#include <cctype>

namespace testsupport
{

namespace
{

std::string Lower(std::string text)
{
    // The cast is needed because std::tolower is undefined for the negative values a plain char
    // may hold.
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

} // namespace

FakeTextures::FakeTextures() : m_previous(TService<CTextureService>::Install(this)) {}

FakeTextures::~FakeTextures()
{
    TService<CTextureService>::Install(m_previous);
    // Textures that still have references are deleted too, so no pointer from Load may be used
    // after this.
    for (auto& [key, texture] : m_textures)
        delete texture;
}

void FakeTextures::AddFile(const std::string& path)
{
    m_files.push_back(Lower(path));
}

void FakeTextures::AddPicture(const std::string& path, int32_t width, int32_t height, std::vector<uint32_t> pixels)
{
    AddFile(path);
    m_pictures[Lower(path)] = SPicture{width, height, std::move(pixels)};
}

CTexture* FakeTextures::Share(const std::string& path)
{
    // The reference is into the map: a missing key is entered as null and then filled in place.
    CTexture*& texture = m_textures[Lower(path)];
    if (texture == nullptr)
    {
        texture = new CTexture;
        texture->m_name = path.c_str();
        if (auto it = m_pictures.find(Lower(path)); it != m_pictures.end())
        {
            auto* frame = new CTextureFrame;
            frame->m_width = it->second.width;
            frame->m_height = it->second.height;
            frame->AllocatePixels(static_cast<int32_t>(it->second.pixels.size()));
            std::copy(it->second.pixels.begin(), it->second.pixels.end(), frame->GetPixels());
            texture->AddFrame(frame);
        }
    }
    else
        ++texture->m_refs;
    return texture;
}

CTexture* FakeTextures::Load(const char* name, int32_t useDefault, const char*, int32_t)
{
    const std::string path = name != nullptr ? name : "";
    m_loads.push_back(path);
    if (std::find(m_files.begin(), m_files.end(), Lower(path)) != m_files.end())
        return Share(path);
    return useDefault != 0 ? Share(DefaultName) : nullptr;
}

int32_t FakeTextures::Release(CTexture* texture)
{
    if (texture == nullptr)
        return 0;
    ++m_releases;
    if (--texture->m_refs > 0)
        return texture->m_refs;
    // The entry goes first, or a later load would hand out the deleted texture.
    for (auto it = m_textures.begin(); it != m_textures.end(); ++it)
    {
        if (it->second == texture)
        {
            m_textures.erase(it);
            break;
        }
    }
    delete texture;
    return 0;
}

void FakeTextures::UpdateRect(CTextureFrame&, int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    m_uploads.push_back("UpdateRect " + std::to_string(left) + " " + std::to_string(top) + " " + std::to_string(right) +
                        " " + std::to_string(bottom));
}

void FakeTextures::Unload(CTextureFrame&)
{
    m_uploads.emplace_back("Unload");
}

} // namespace testsupport
