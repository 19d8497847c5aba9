#pragma once

#include "core/CSerializable.h"
#include "core/CShort3.h"
#include "core/CStr.h"
#include "graphics/device/Math3D.h"
#include "graphics/meshes/CMeshSlot.h"
#include "graphics/services/CMeshInfo.h"

#include <cstdint>

class CGeneric;
class CStream;

// Every model the game shows, shared by name through the mesh cache: a static mesh, a dynamic effect or a particle
// emitter. The fields from the kind to the extents are the base header of a .msh file (except the text version and
// the wall word); each kind reads and writes the header first and its own data after it.
class CMesh : public CSerializable
{
public:
    enum : uint32_t
    {
        KindStatic = 0,
        KindEffect = 1,
        KindEmitter = 2,
    };
    static constexpr uint32_t Magic = 0x4853454D; // "MESH" in file order
    static constexpr int32_t Version = 1;
    static constexpr int32_t HeaderSize = 4024; // with magic and version
    static constexpr int32_t SlotCount = 77;
    static constexpr int32_t CellCount = 16;       // the 4 x 4 footprint grid
    static constexpr uint32_t SingleCell = 0x8000; // cell 15: the footprint of a mesh without boxes

    // What the game logic reads of this mesh, kept equal to the header by UpdateInfo. The mesh service hands it out.
    class CInfo : public CMeshInfo
    {
    public:
        explicit CInfo(CMesh* mesh) : m_pMesh(mesh) {}
        CMesh* GetMesh() const { return m_pMesh; }
        int32_t GetPoint(int32_t slot, int32_t frame, CShort3& out) const override;

    private:
        CMesh* m_pMesh;
    };

    explicit CMesh(uint32_t kind);
    ~CMesh() override;
    CMesh(const CMesh&) = delete;
    CMesh& operator=(const CMesh&) = delete;

    // The kind's own operations; the bases here do what every kind shares.
    virtual int LoadBinary(CStream& stream);
    virtual int SaveBinary(CStream& stream);
    virtual int32_t Draw(CGeneric* object, int32_t drawType, uint32_t flags);
    // The mesh's lights on the ground around the object, while the frame collects its objects.
    virtual void AddLights(CGeneric* object);
    // The beams of head lights and the glows of lights, drawn by the frame's beams pass with the object's placement.
    virtual void DrawSpotBeams(CGeneric* object);
    virtual void DrawLampGlows(CGeneric* object);
    virtual void StaticPass1(CGeneric* object);
    virtual void StaticPass2(CGeneric* object);
    virtual void StaticPass3(CGeneric* object);
    // Reloads the mesh in place from its files: the cache key without the number goes back through the factory.
    virtual void Reload();
    virtual void ReleaseDeviceBuffers();
    virtual void RestoreDeviceBuffers();
    // Points the mesh's textures at the current mesh texture folders.
    virtual void ResolveTextures();
    virtual int32_t HitTest(CGeneric* object);
    // A slot's position at an animation frame; the base answers the slot's own position (0 when it is empty).
    virtual int32_t GetPoint(int32_t slot, int32_t frame, CShort3& out);

    uint32_t GetKind() const { return m_dwKind & 0xFF; }
    const CInfo& GetInfo() const { return m_info; }
    CInfo& GetInfo() { return m_info; }
    // Copies the header into the record the game logic reads; every load calls it.
    void UpdateInfo();

    // A slot's offset turned by a direction 0..255; 0, with the empty position passed through, for an empty slot.
    int32_t GetSlotPos(int32_t slot, int32_t direction, CShort3& out) const;
    // The same for the directions 0, 64, 128 and 192 without tables.
    int32_t GetSlotPosQuarter(int32_t slot, int32_t direction, CShort3& out) const;

    // Reads a "Boxes" section whose first line is the current text line: footprint bits, cell heights and flags.
    int ReadBoxes(CStream& stream);
    // Derives the four turned footprint words and cell-flag words from the footprint and the cell flags.
    void RotateFootprint();

    // The header fields after magic and version, field by field.
    int ReadHeader(CStream& stream);
    int WriteHeader(CStream& stream) const;

    int32_t m_nRefCount = 1;
    CStr m_strName;
    uint32_t m_dwKind;
    int32_t m_nNumber = -1;
    uint32_t m_dwFootprint = 0; // bit c for each occupied cell of the 4 x 4 grid
    uint16_t m_awFrameCounts[4] = {};
    uint16_t m_awCurrentFrames[4] = {};
    uint16_t m_wTextVersion = 0; // the "PlugIn" number of a text definition; not in the file
    Vec3 m_avPointsA[8];
    Vec3 m_avPointsB[8];
    uint32_t m_adwSpotLights[4][12] = {};
    uint32_t m_adwOmniLights[4][7] = {};
    int16_t m_anCellHeights[CellCount] = {}; // 1/256 cell; cell c at index 15 - c
    uint8_t m_abyCellFlags[CellCount] = {};  // four flag bits per cell; cell c at index 15 - c
    // The footprint turned by 0 to 3 quarter turns: mask in the low 16 bits, placement offsets in the top byte.
    uint32_t m_adwFootprints[4] = {};
    uint32_t m_dwWallWord = 0; // not in the file
    uint64_t m_aqwRotatedFlags[4] = {};
    CMeshSlot m_aSlots[SlotCount];
    // Ground extents in 1/256 cell as absolute values: minimum y, maximum y, maximum x, minimum x.
    uint16_t m_awExtents[4] = {};

private:
    CInfo m_info{this};
};
