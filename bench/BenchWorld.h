#pragma once

#include "app/state/CGame.h"
#include "app/state/LogicClasses.h"
#include "core/TService.h"
#include "graphics/services/CMeshInfo.h"
#include "graphics/services/CMeshService.h"
#include "objects/CClassRegistry.h"
#include "objects/CMapObject.h"
#include "objects/CParamDatabase.h"
#include "tools/partext/ParText.h"
#include "world/CW.h"
#include "world/CellLayers.h"

#include <cstdint>
#include <string>
#include <vector>

namespace benchworld
{

// A mesh service that knows one mesh by name, its ground extents reaching that far around the centre.
class OneMesh : public CMeshService
{
public:
    explicit OneMesh(const char* name, int16_t groundExtent = 0)
    {
        m_mesh.m_name = name;
        for (int16_t& extent : m_mesh.m_groundExtents)
            extent = groundExtent;
    }
    CMeshInfo* Get(const char* name, int32_t) override
    {
        if (name == nullptr || m_mesh.m_name != name)
            return nullptr;
        ++m_mesh.m_refs;
        return &m_mesh;
    }
    int32_t Release(CMeshInfo* mesh) override { return --mesh->m_refs; }
    // The mesh itself, for benchmarks that give it more (height, footprints, slots) before objects use it.
    CMeshInfo& Info() { return m_mesh; }

private:
    CMeshInfo m_mesh;
};

// A 256 x 256 world at (0, 0) on rolling ground (heights 2000 to 2384), made the current world, with the object
// types of a parameter text loaded (once per program) and the mesh service answering one mesh. The objects handed
// to Hold leave the map and are released before the world goes.
class RollingWorld
{
public:
    RollingWorld(const char* types, const char* mesh, int16_t groundExtent = 0) : m_meshes(mesh, groundExtent)
    {
        static const std::string loaded = [types]
        {
            RegisterLogicClasses(CClassRegistry::Program());
            LoadParTextIntoDatabase(types);
            return std::string(types);
        }();
        (void)loaded;
        ResetCellLayersForTests();
        CCellLayers& layers = CellLayers();
        for (int32_t y = 0; y < CCellLayers::Size; ++y)
            for (int32_t x = 0; x < CCellLayers::Size; ++x)
                layers.height[CellIndex(x, y)] = static_cast<uint16_t>(2000 + ((x * 53 + y * 31) % 97) * 4);
        m_world = new CW();
        m_world->CreateEmpty(256, 256, 0, 0);
        CGame::SetCurrentWorld(m_world);
    }
    ~RollingWorld()
    {
        for (CMapObject* object : m_objects)
        {
            object->UnregisterNet(0);
            object->Release();
        }
        CGame::SetCurrentWorld(nullptr);
        delete m_world;
        FreeObjectGrid();
        ResetCellLayersForTests();
    }
    RollingWorld(const RollingWorld&) = delete;
    RollingWorld& operator=(const RollingWorld&) = delete;

    template <class T>
    T* Hold(T* object)
    {
        m_objects.push_back(object);
        return object;
    }

private:
    OneMesh m_meshes;
    TServiceInstall<CMeshService> m_install{&m_meshes};
    CW* m_world = nullptr;
    std::vector<CMapObject*> m_objects;
};

} // namespace benchworld
