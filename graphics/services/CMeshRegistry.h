#pragma once

#include "core/CStr.h"
#include "graphics/services/CMeshInfo.h"

#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

// Mesh records by name, for a program without the mesh cache: the built-in placeholder meshes "Dev\..." of the
// development data, and whatever tests and tools register. Names are found without regard to case; a mesh asked for
// with a number n >= 0 is the record registered under the name followed by n.
class CMeshRegistry
{
public:
    // The program's registry, with the placeholders.
    static CMeshRegistry& Instance();
    // A registry of its own (tests), with or without the placeholders.
    explicit CMeshRegistry(bool placeholders);

    // Enters a record under its name and answers the registry's copy. A record of that name is replaced, so handles
    // to it must have been given back.
    CMeshInfo* Register(const CMeshInfo& mesh);
    void Unregister(const char* name);
    // The record with one more reference, or null.
    CMeshInfo* Get(const char* name, int32_t number);
    int32_t Release(CMeshInfo* mesh);
    // One more reference to a record Get answered; answers the references it has now (null: 0).
    int32_t AddRef(CMeshInfo* mesh);
    // References held on the record of a name (-1 when there is none).
    int32_t References(const char* name);
    // Back to the built-in placeholders only.
    void Reset();

private:
    static std::string Key(const char* name);
    void RegisterPlaceholders();
    void RegisterGatePlaceholders();

    std::mutex m_mutex;
    std::unordered_map<std::string, std::unique_ptr<CMeshInfo>> m_meshes;
    bool m_placeholders;
};
