#pragma once

#include "core/CStr.h"
#include "graphics/meshes/CMesh.h"

#include <cstdint>
#include <vector>

class CGeneric;
class CStream;
class CTexture;
struct EffectNode;

// A dynamic special effect (mesh kind 1): a beam from a missile to its target, a bolt, an explosion sprite, tracks
// or blood on the ground, smoke, a scaled copy of another mesh. It holds no triangles of its own; it is drawn for an
// owner object every frame from the owner's life, position and target. An effect may own child effects (not in the
// mesh cache) drawn relative to it, so a definition is a tree.
class CMeshEffect : public CMesh
{
public:
    // Effect kinds (the "Type" line).
    enum : int32_t
    {
        TypeNone = 0,
        TypeExplosion = 1,
        TypeTrack = 2,
        TypeScaleableObject = 3,
        TypeMappedExplosion = 4,
        TypeFlatExplosion = 5,
        TypeLaser = 6,
        TypeLaserWall = 7,
        TypeShockwave = 8,
        TypeLine = 9,
        TypeElectricalCannon = 10,
        TypeLighting = 11,
        TypeSmoke = 12,
        TypeKilwater = 13,
        TypeBlood = 14,
        TypeCount = 15,
    };
    // How the light follows the owner's life (the "LightType" line).
    enum : int32_t
    {
        LightNone = 0,
        LightConst = 1,
        LightPyramid = 2,
        LightTrapezium = 3,
        LightRandom = 4,
    };
    // Draw flags: no terrain fog; either of the two others draws nothing.
    static constexpr uint32_t FlagNoFog = 0x01;
    static constexpr uint32_t FlagsHidden = 0x0C;
    // The effect block of the binary form, between the mesh header and the names.
    static constexpr int32_t BlockSize = 164;
    // Limits of the binary form's tree: children per effect and levels below the top.
    static constexpr int32_t MaxChildren = 256;
    static constexpr int32_t MaxDepth = 16;

    struct Rect
    {
        float x0 = -0.25f;
        float y0 = 0.25f;
        float x1 = 0.25f;
        float y1 = -0.25f;
    };

    CMeshEffect();
    ~CMeshEffect() override;

    int LoadBinary(CStream& stream) override;
    int SaveBinary(CStream& stream) override;
    int32_t Draw(CGeneric* object, int32_t drawType, uint32_t flags) override;
    void AddLights(CGeneric* object) override;
    void StaticPass1(CGeneric*) override {}
    void StaticPass2(CGeneric*) override {}
    void StaticPass3(CGeneric*) override {}
    void ReleaseDeviceBuffers() override {}
    void RestoreDeviceBuffers() override {}
    void ResolveTextures() override;
    int32_t HitTest(CGeneric*) override { return 0; }
    int32_t GetPoint(int32_t, int32_t, CShort3&) override { return 0; }

    // The definition text after its first line "Dynamic": 1, or 0 at the first bad line (with a trace line).
    int ReadText(CStream& stream);
    // An object block whose "Object" line is the current text line (without one the effect only takes its
    // defaults and the answer is 1).
    int ReadObject(CStream& stream);
    // An effect attached to a map object, with the world matrix already at the node.
    int32_t DrawAttached(const EffectNode* node);

    // The frame of the owner's life (-1 while the visible window hides the effect), with the fraction f of the
    // animation and 1 - f.
    int32_t GetFrame(CGeneric* owner, float& f, float& g) const;
    // The atlas cell of that frame: 1, or -1 while hidden.
    int32_t GetFrameCell(CGeneric* owner, int32_t& column, int32_t& row, float& f, float& g) const;
    // Alpha 0..255 over the owner's whole life.
    float GetLifeAlpha(CGeneric* owner) const;
    // The light factor of the owner's life.
    float GetLightFactor(CGeneric* owner) const;

    // Finds a texture by file name in the mesh texture folders (the default texture when neither has it) and holds
    // it in place of the texture held before.
    void SetTextureByName(const char* name);
    // The kind of a "Type" value, -1 for an unknown one.
    static int32_t TypeOfName(const char* name);
    static const char* NameOfType(int32_t type);
    static int32_t DefaultLayer(int32_t type);
    // The texture frame a blood effect keeps for a random draw r (0..32767) among n frames: trunc(r / 32767 x n),
    // the last frame for the largest draw.
    static int32_t BloodFrame(int32_t r, int32_t n);

    int32_t m_nType = 0;
    int32_t m_nLightType = 0;
    int32_t m_nFirstFrame = 0;
    int32_t m_nFrameCount = 0;
    int32_t m_nColumns = 0;
    int32_t m_nRows = 0;
    int32_t m_nFramePeriod = 0;
    int32_t m_nStart = 0;
    int32_t m_nEndMargin = 0;
    float m_fColumnStep = 0.0f;
    float m_fRowStep = 0.0f;
    Rect m_rcSize;
    Rect m_rcSize2;
    float m_fDepth = 0.25f;
    float m_fHalfWidth = 0.25f;
    int32_t m_nReserved = 0;
    int32_t m_bAdditive = 0;
    float m_clLight[3] = {};
    float m_clColor[3] = {1.0f, 1.0f, 1.0f};
    float m_fSceneLight = 1.0f;
    int32_t m_bAlphaByLife = 0;
    float m_fAlphaEnd = 1.0f;
    float m_fAlphaStart = 1.0f;
    float m_fScaleEnd = 0.0f;
    float m_fScaleStart = 0.0f;
    float m_ptPosition[3] = {};
    float m_ptPosition2[3] = {};
    // The mesh a ScaleableObject draws, taken at its first draw (one reference).
    CMesh* m_pMesh = nullptr;
    CStr m_strMesh;
    CTexture* m_pTexture = nullptr;
    // Owned children, drawn in order.
    std::vector<CMeshEffect*> m_aChildren;
    // Drawing layer (0..11 among the dynamic objects); -1 while reading becomes the kind's default.
    int32_t m_nLayer = -1;

    // Reported once per mesh: a layer outside the lists; children beyond the matrix stack; a named mesh that is not
    // a static mesh.
    bool m_bLayerReported = false;
    bool m_bDepthReported = false;
    bool m_bMeshKindReported = false;

private:
    int LoadBinaryAt(CStream& stream, int32_t depth);
    void Defaults();
    void DeleteChildren();
    void AddOwnLights(CGeneric* owner, float factor);
    int32_t DrawChildren(CGeneric* owner, int32_t detail, uint32_t flags);

    // Drawing of the kinds.
    int32_t DrawLaser(CGeneric* owner, uint32_t flags);
    int32_t DrawQuad(CGeneric* owner, uint32_t flags);
    int32_t DrawLighting(CGeneric* owner, uint32_t flags);
    int32_t DrawElectricalCannon(CGeneric* owner, uint32_t flags);
    int32_t DrawMappedExplosion(CGeneric* owner);
    int32_t DrawTrack(CGeneric* owner);
    int32_t DrawBlood(CGeneric* owner);
    int32_t DrawScaleableObject(CGeneric* owner, int32_t detail);
    int32_t DrawKilwater(const EffectNode* node);
    // The window and frame for a life of total and left ticks (looping frames use the phase).
    int32_t FrameOf(bool hasOwner, int32_t total, int32_t left, int32_t phase, float& f) const;
    // Selects the texture frame, or turns texturing off for an effect without texture.
    void SelectTexture(uint32_t selector) const;
    void RestoreTexturing() const;
    float AlphaOf(CGeneric* owner, float f) const;
};

// The height above the ground of a track's quad in the tunnel view (cells; a developer variable).
float& EffectTrackTunnelHeight();
