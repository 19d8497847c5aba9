#pragma once

#include "graphics/services/CMeshRegistry.h"
#include "graphics/services/CMeshService.h"

#include <string>

namespace testsupport
{

// Stands in for the mesh cache while it lives: answers only the records the test registers (names without regard to
// case, a number appended as MeshGet does) and counts their references.
class FakeMeshes : public CMeshService
{
public:
    FakeMeshes();
    ~FakeMeshes() override;

    // Registers a record under its name; answers the fake's copy.
    CMeshInfo* Register(const CMeshInfo& mesh) { return m_registry.Register(mesh); }
    // References held on a registered record (-1 when none is registered under the name).
    int32_t References(const std::string& name) { return m_registry.References(name.c_str()); }

    CMeshInfo* Get(const char* name, int32_t number) override { return m_registry.Get(name, number); }
    int32_t Release(CMeshInfo* mesh) override { return m_registry.Release(mesh); }
    int32_t AddRef(CMeshInfo* mesh) override { return m_registry.AddRef(mesh); }

private:
    CMeshService* m_previous;
    CMeshRegistry m_registry{false};
};

} // namespace testsupport
