#pragma once

#include <cstdint>

class CMesh;
class CTexture;

// One counted reference to a texture or a mesh of the frame module; a new one replaces and releases the old.
template <class T, int32_t (*ReleaseOf)(T*)>
class TFrameResource
{
public:
    TFrameResource() = default;
    ~TFrameResource() { Clear(); }
    TFrameResource(const TFrameResource&) = delete;
    TFrameResource& operator=(const TFrameResource&) = delete;

    // Takes over the caller's reference.
    void Adopt(T* resource)
    {
        T* const previous = m_resource;
        m_resource = resource;
        if (previous != nullptr)
            ReleaseOf(previous);
    }
    void Clear() { Adopt(nullptr); }
    T* Get() const { return m_resource; }

private:
    T* m_resource = nullptr;
};

int32_t ReleaseFrameTexture(CTexture* texture);
int32_t ReleaseFrameMesh(CMesh* mesh);

using FrameTexture = TFrameResource<CTexture, &ReleaseFrameTexture>;
using FrameMesh = TFrameResource<CMesh, &ReleaseFrameMesh>;

inline constexpr int32_t StatusMeshCount = 5;
inline constexpr int32_t ShadowTextureCount = 5;

// What the graphics start loads for the frame and its passes.
struct FrameResources
{
    FrameTexture cursor;    // the software cursor's shapes
    FrameTexture sideColor; // the player colours of the static objects
    FrameMesh statusMeshes[StatusMeshCount];
    // Held so that the game option "ShinningSideColor" can flag both.
    FrameTexture sideColorOption[2];
    FrameTexture leader;
    FrameTexture selection; // selection frame edges and status bars
    FrameTexture shadows[ShadowTextureCount];
    FrameTexture banner; // 16 images of 32 x 32, one per player
};

FrameResources& GetFrameResources();
