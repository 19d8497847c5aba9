// Inspects binary mesh files (.msh), packs static mesh definitions (.aod) into them, converts Wavefront OBJ models
// into definitions and writes procedural test models.
//   meshtool info FILE              prints the header (kind, number, footprint, frame counts, used slots, lights,
//                                   extents) and, for a static mesh, its objects with flags, levels of detail,
//                                   vertex, face and group counts, keys and textures, and its materials.
//   meshtool pack IN.aod OUT.msh    reads the definition through the game's own loader and writes it with the
//                                   game's own writer; prints the archive type word for the wdtool manifest.
//                                   Static mesh and effect ("Dynamic") definitions; info shows an effect's tree.
//   meshtool obj IN.obj OUT.aod     converts an OBJ model (and the MTL library it names) into a definition.
//   meshtool gen MODEL OUT.aod      writes a procedural model: box, cylinder, patch-sphere or tube2; or an
//                                   emitter definition (fire, sparks) whose curves hold their declared samples.
// Emitter meshes ("ParticlesEmiter" texts) pack the same way; info lists their emitters, particles and pairs.
#include "core/CFileStream.h"
#include "core/CSWDFileSystem.h"
#include "core/TraceLog.h"
#include "graphics/effects/CMeshEffect.h"
#include "graphics/meshes/CMeshCache.h"
#include "graphics/meshes/CStaticMesh.h"
#include "graphics/meshes/MeshBinary.h"
#include "graphics/meshes/MeshFactory.h"
#include "graphics/particles/CParticlesEmiter.h"
#include "graphics/services/CTexture.h"
#include "graphics/services/CTextureService.h"
#include "tools/meshtext/EmiterGenerators.h"
#include "tools/meshtext/MeshGenerators.h"
#include "tools/meshtext/MeshPack.h"
#include "tools/meshtext/ObjImport.h"
#include "tools/support/FileBytes.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace
{

// Goes to standard error with exit code 2, both when main matches no command and when Gen does not
// know the kind. A command that fails at its work returns 1 instead.
const char* const Usage =
    "usage: meshtool info FILE.msh\n"
    "       meshtool pack IN.aod OUT.msh\n"
    "       meshtool obj IN.obj OUT.aod [--y-up]\n"
    "       meshtool gen box|cylinder|patch-sphere|tube2|fire|sparks OUT.aod\n"
    "\n"
    "pack reads a static mesh, effect or particle emitter definition as the game does and prints the type word its\n"
    "archive entry takes in a wdtool manifest. obj keeps the model's coordinates and texture coordinates\n"
    "(the game turns y and v its way when it reads the definition); --y-up turns a model made\n"
    "with y pointing up so that it stands on the ground. Textures are named by their pictures.\n";

// A kind outside the three cases gives "unknown" and is no error: Info still prints the header of
// such a mesh and leaves out the part for its kind.
const char* KindName(uint32_t kind)
{
    switch (kind)
    {
        case CMesh::KindStatic:
            return "static mesh";
        case CMesh::KindEffect:
            return "effect";
        case CMesh::KindEmitter:
            return "particle emitter";
        default:
            return "unknown";
    }
}

// The text opens with the number held in the PopCountMask bits, so it is never empty, even when no
// flag is set. Each flag then brings its own leading comma.
std::string FlagNames(uint32_t flags)
{
    std::string text = "pops " + std::to_string(flags & CMeshObject::PopCountMask);
    if ((flags & CMeshObject::FlagChild) != 0)
        text += ", child";
    if ((flags & CMeshObject::FlagViewerFaced) != 0)
        text += ", viewer-faced";
    if ((flags & CMeshObject::FlagBarrel) != 0)
        text += ", barrel";
    if ((flags & CMeshObject::FlagRotor) != 0)
        text += ", rotor";
    // Groups 1 to 8 sit in bits 12 to 19, so group 1 is 0x1000 and group 8 is 0x80000. The shift
    // binds tighter than the "&", which makes this a test of one bit.
    for (int32_t group = 1; group <= 8; ++group)
    {
        if ((flags >> (11 + group) & 1) != 0)
            text += ", group " + std::to_string(group);
    }
    if ((flags & CMeshObject::FlagSkinned) != 0)
        text += ", skinned";
    return text;
}

// Objects, effects and materials may have no texture. The null test has to come before the name is
// asked for, and "(none)" keeps the printed line complete.
std::string TextureText(const CTexture* texture)
{
    return texture != nullptr ? TextureNameWithoutFolder(texture) : "(none)";
}

// A record is in use when at least one of its words is not zero. The test looks at raw bits, so a
// float of -0.0 counts as used too.
bool LightUsed(const uint32_t* words, int32_t count)
{
    for (int32_t i = 0; i < count; ++i)
    {
        if (words[i] != 0)
            return true;
    }
    return false;
}

// The records lie one after another, wordsPerLight words apart. Unused ones are skipped but keep
// their place in the numbering, which starts at 1: if only the third record is filled, the output
// says "light 3".
void PrintLights(const char* kind, const uint32_t* words, int32_t lights, int32_t wordsPerLight)
{
    for (int32_t light = 0; light < lights; ++light)
    {
        const uint32_t* record = words + light * wordsPerLight;
        if (!LightUsed(record, wordsPerLight))
            continue;
        float position[3];
        // The first three words are the bits of three floats. Copying them keeps the bits as they
        // are, where assigning the integers would convert their values and reading through a float
        // pointer would break the aliasing rules.
        std::memcpy(position, record, sizeof position);
        std::printf("  %s light %d: position %g %g %g\n", kind, light + 1, position[0], position[1], position[2]);
    }
}

// Works on the base class alone, so Info can call it for a mesh of whatever kind before it casts
// to the derived class.
void PrintHeader(const CMesh& mesh)
{
    std::printf("kind %u (%s)\n", mesh.GetKind(), KindName(mesh.GetKind()));
    std::printf("number %d\n", mesh.m_nNumber);
    std::printf("footprint 0x%04X, cells", mesh.m_dwFootprint);
    // The cell arrays run against the bit numbers: bit 15 belongs to entry 0 and bit 0 to entry
    // 15. A footprint of 0x8001 therefore prints cell 15 with entry 0, then cell 0 with entry 15.
    for (int32_t cell = 15; cell >= 0; --cell)
    {
        if ((mesh.m_dwFootprint >> cell & 1) != 0)
            std::printf(" %d (height %d, flags %u)", cell, mesh.m_anCellHeights[15 - cell],
                        mesh.m_abyCellFlags[15 - cell]);
    }
    std::printf("\nfootprint words 0x%08X 0x%08X 0x%08X 0x%08X\n", mesh.m_adwFootprints[0], mesh.m_adwFootprints[1],
                mesh.m_adwFootprints[2], mesh.m_adwFootprints[3]);
    std::printf("frame counts %u %u %u %u\n", mesh.m_awFrameCounts[0], mesh.m_awFrameCounts[1], mesh.m_awFrameCounts[2],
                mesh.m_awFrameCounts[3]);
    // Counted in a pass of its own because the total is printed ahead of the list. Both passes use
    // IsUsed, so the total agrees with the lines that follow.
    int32_t used = 0;
    for (const CMeshSlot& slot : mesh.m_aSlots)
        used += slot.IsUsed() ? 1 : 0;
    std::printf("slots %d used\n", used);
    for (int32_t index = 0; index < CMesh::SlotCount; ++index)
    {
        const CMeshSlot& slot = mesh.m_aSlots[index];
        if (!slot.IsUsed())
            continue;
        std::printf("  slot %d: position %d %d %d, direction %u, elevation %u", index, slot.m_ptPos.x, slot.m_ptPos.y,
                    slot.m_ptPos.z, slot.m_byDirection, slot.m_byElevation);
        if (slot.m_byParamCount > 0)
        {
            std::printf(", parameters");
            // Prints at most four parameters, whatever the count read from the file says, so that
            // a larger count does not lead the loop past the fourth entry.
            for (int32_t p = 0; p < slot.m_byParamCount && p < 4; ++p)
                std::printf(" %u", slot.m_adwParams[p]);
        }
        std::printf("\n");
    }
    std::printf("lights\n");
    // Both tables are handed over as flat words, four rows of 12 for the spots and four rows of 7
    // for the omnis. The last argument has to equal the row length, or later lights would be read
    // from the middle of a row.
    PrintLights("spot", &mesh.m_adwSpotLights[0][0], 4, 12);
    PrintLights("omni", &mesh.m_adwOmniLights[0][0], 4, 7);
    std::printf("extents %u %u %u %u (minimum y, maximum y, maximum x, minimum x)\n", mesh.m_awExtents[0],
                mesh.m_awExtents[1], mesh.m_awExtents[2], mesh.m_awExtents[3]);
}

void PrintStaticMesh(const CStaticMesh& mesh)
{
    std::printf("trailing pops %d\n", mesh.m_nTrailingPops);
    std::printf("objects %d\n", mesh.GetObjectCount());
    int32_t index = 0;
    // The first object is part of the mesh itself and the others hang from it through m_pNext, so
    // at least one object is printed. The index is only the position in this chain.
    for (const CMeshObject* object = &mesh.m_root; object != nullptr; object = object->m_pNext, ++index)
    {
        std::printf("  object %d: flags 0x%08X (%s), LODs %d, track %d, barrel %u\n", index, object->m_dwFlags,
                    FlagNames(object->m_dwFlags).c_str(), object->m_nLodCount, object->m_nTrack, object->m_nBarrel);
        std::printf("    vertices %d/%d/%d, faces %d/%d/%d, groups %d/%d/%d, weights %d/%d/%d\n",
                    object->m_aVertices[0].GetSize(), object->m_aVertices[1].GetSize(),
                    object->m_aVertices[2].GetSize(), object->m_aFaces[0].GetSize(), object->m_aFaces[1].GetSize(),
                    object->m_aFaces[2].GetSize(), object->m_aGroupFaceCounts[0].GetSize(),
                    object->m_aGroupFaceCounts[1].GetSize(), object->m_aGroupFaceCounts[2].GetSize(),
                    object->m_aBoneWeights[0].GetSize(), object->m_aBoneWeights[1].GetSize(),
                    object->m_aBoneWeights[2].GetSize());
        std::printf("    keys: scale %d, translation %d, rotation %d; pivot %g %g %g; texture %s\n",
                    object->m_aScaleKeys.GetSize(), object->m_aTranslationIndex.GetSize(),
                    object->m_aRotationIndex.GetSize(), object->m_vPivot.x, object->m_vPivot.y, object->m_vPivot.z,
                    TextureText(object->m_pTexture).c_str());
        for (int32_t lod = 0; lod < MeshLodCount; ++lod)
        {
            // The two arrays run in parallel, one entry per group, but their lengths are read
            // separately. A group without a material entry prints -1 instead of reading past the
            // end of the shorter array.
            const CIntArray& counts = object->m_aGroupFaceCounts[lod];
            const CIntArray& materials = object->m_aGroupMaterials[lod];
            for (int32_t group = 0; group < counts.GetSize(); ++group)
                std::printf("    LOD %d group %d: %d faces, material %d\n", lod, group, counts[group],
                            group < materials.GetSize() ? materials[group] : -1);
        }
    }
    std::printf("materials %d\n", mesh.m_aMaterials.GetSize());
    for (int32_t i = 0; i < mesh.m_aMaterials.GetSize(); ++i)
        std::printf("  %d: %s\n", i, TextureText(mesh.m_aMaterials[i]).c_str());
}

// The sample counts of a definition's curves that have samples, as "slot:count" pairs.
std::string SampleCounts(const CCurveSet& set)
{
    // Each pair brings its own leading space, which is why the callers' formats have none before
    // "%s". Five samples in slot 0 and two in slot 3 give " 0:5 3:2".
    std::string text;
    for (int32_t slot = 0; slot < CurveSlotCount; ++slot)
    {
        if (!set.samples[slot].samples.empty())
            text += " " + std::to_string(slot) + ":" + std::to_string(set.samples[slot].samples.size());
    }
    return text.empty() ? " none" : text;
}

// Pairs refer to emitters and particles by index. The indices are printed as stored and look
// nothing up here, so a pair with an index outside the lists still prints.
void PrintEmiter(const CParticlesEmiter& mesh)
{
    std::printf("game rate %d\n", mesh.gameRate);
    std::printf("emitters %zu\n", mesh.emitters.size());
    for (size_t i = 0; i < mesh.emitters.size(); ++i)
    {
        const CEmiterDef& def = *mesh.emitters[i];
        std::printf("  emitter %zu: time %g, coordinates %d, surface %d, budget type %d, light %d, mask points %zu\n",
                    i, static_cast<double>(def.time), def.coordinates, def.surface[0], def.budgetType, def.enableLight,
                    def.planeMaskPoints.size());
        std::printf("    samples (slot:count)%s\n", SampleCounts(def.curves).c_str());
    }
    std::printf("particles %zu\n", mesh.particles.size());
    for (size_t i = 0; i < mesh.particles.size(); ++i)
    {
        const CParticleDef& def = *mesh.particles[i];
        std::printf("  particle %zu: time %g, type %d, trajectory %d, layer %d, mesh \"%s\", texture \"%s\"\n", i,
                    static_cast<double>(def.time), def.type, def.trajectory, def.layer, def.mesh.c_str(),
                    def.texture.c_str());
        std::printf("    samples (slot:count)%s\n", SampleCounts(def.curves).c_str());
    }
    std::printf("pairs %zu\n", mesh.pairs.size());
    for (size_t i = 0; i < mesh.pairs.size(); ++i)
    {
        const CPairParticleEmiter& pair = *mesh.pairs[i];
        std::printf("  pair %zu: emitter %d, particle %d, start %g, loop mode %d, count %d, pause %g\n", i,
                    pair.EmiterIndex, pair.ParticleIndex, static_cast<double>(pair.time), pair.loopMode, pair.loopCount,
                    static_cast<double>(pair.loopPause));
    }
}

// Effect meshes: the tree of effect records, each indented under its parent.
void PrintEffect(const CMeshEffect& effect, int32_t depth)
{
    // Two spaces for each level. The depth must not be negative, since the cast to size_t would
    // turn it into a huge length.
    const std::string indent(static_cast<size_t>(2 * depth), ' ');
    std::printf("%seffect %s, layer %d, light type %d, texture %s\n", indent.c_str(),
                CMeshEffect::NameOfType(effect.m_nType), effect.m_nLayer, effect.m_nLightType,
                TextureText(effect.m_pTexture).c_str());
    // The end of the window is stored as a distance from 1000, so it is turned round for printing:
    // a margin of 250 shows as "to 750".
    std::printf("%s  frames %d from %d, period %d, atlas %d x %d; window %d to %d thousandths\n", indent.c_str(),
                effect.m_nFrameCount, effect.m_nFirstFrame, effect.m_nFramePeriod, effect.m_nColumns, effect.m_nRows,
                effect.m_nStart, 1000 - effect.m_nEndMargin);
    std::printf("%s  size %g %g %g %g to %g %g %g %g, depth %g, half width %g\n", indent.c_str(), effect.m_rcSize.x0,
                effect.m_rcSize.y0, effect.m_rcSize.x1, effect.m_rcSize.y1, effect.m_rcSize2.x0, effect.m_rcSize2.y0,
                effect.m_rcSize2.x1, effect.m_rcSize2.y1, effect.m_fDepth, effect.m_fHalfWidth);
    std::printf("%s  colour %g %g %g (scene %g), alpha %g to %g%s%s, light %g %g %g\n", indent.c_str(),
                effect.m_clColor[0], effect.m_clColor[1], effect.m_clColor[2], effect.m_fSceneLight,
                effect.m_fAlphaStart, effect.m_fAlphaEnd, effect.m_bAlphaByLife != 0 ? " over the life" : "",
                effect.m_bAdditive != 0 ? ", additive" : "", effect.m_clLight[0], effect.m_clLight[1],
                effect.m_clLight[2]);
    if (!effect.m_strMesh.IsEmpty())
        std::printf("%s  mesh %s, scale %g to %g\n", indent.c_str(), effect.m_strMesh.c_str(), effect.m_fScaleStart,
                    effect.m_fScaleEnd);
    // Info starts the tree at depth 0, so the root prints no position and each effect below it
    // does.
    if (depth > 0)
        std::printf("%s  position %g %g %g to %g %g %g\n", indent.c_str(), effect.m_ptPosition[0],
                    effect.m_ptPosition[1], effect.m_ptPosition[2], effect.m_ptPosition2[0], effect.m_ptPosition2[1],
                    effect.m_ptPosition2[2]);
    // The children follow their parent's own lines directly, one level deeper, so the output is
    // the tree in depth-first order.
    for (const CMeshEffect* child : effect.m_aChildren)
        PrintEffect(*child, depth + 1);
}

// Loads the file, prints the header shared by all kinds and then the part for the mesh's own kind.
// Returns 0 on success, and 1 when the file cannot be opened or holds no mesh the loader accepts.
int Info(const char* path)
{
    CFileStream file(path, CStream::ModeRead);
    if (!file.IsGood())
    {
        std::fprintf(stderr, "meshtool: cannot open %s\n", path);
        return 1;
    }
    CMesh* mesh = MeshLoadBinary(file, path, -1, nullptr, NoTypeWord);
    if (mesh == nullptr)
    {
        std::fprintf(stderr, "meshtool: %s is not a mesh this program reads\n", path);
        return 1;
    }
    std::printf("mesh %s\n", path);
    PrintHeader(*mesh);
    // The casts are not checked at run time; GetKind alone decides them. A kind number must
    // therefore go with exactly one class, and a new kind needs its own branch here as well as a
    // name in KindName.
    if (mesh->GetKind() == CMesh::KindStatic)
        PrintStaticMesh(static_cast<const CStaticMesh&>(*mesh));
    else if (mesh->GetKind() == CMesh::KindEmitter)
        PrintEmiter(static_cast<const CParticlesEmiter&>(*mesh));
    else if (mesh->GetKind() == CMesh::KindEffect)
        PrintEffect(static_cast<const CMeshEffect&>(*mesh), 0);
    // The mesh goes back through the cache, not through delete, and must not be touched
    // afterwards. Every print call therefore stands above this line.
    CMeshCache::Release(mesh);
    return 0;
}

// An empty string may also be the text of an empty file, so callers have to look at ok to learn
// whether the read worked. The bytes are copied one for one, without changing line ends.
std::string ReadText(const std::string& path, bool& ok)
{
    std::vector<uint8_t> bytes;
    ok = ReadWholeFile(path, bytes);
    return std::string(bytes.begin(), bytes.end());
}

bool WriteText(const std::string& path, const std::string& text)
{
    return WriteWholeFile(path, std::vector<uint8_t>(text.begin(), text.end()));
}

// Loads the definition, turns it into bytes and writes them. The type word is printed only once
// the file is written, so a failed run leaves standard output without a "type" line.
int PackEmiter(const std::string& text, const std::string& name, const char* in, const char* out)
{
    CParticlesEmiter* mesh = LoadEmiterText(text, name.c_str());
    if (mesh == nullptr)
    {
        std::fprintf(stderr, "meshtool: %s is not a particle emitter definition the game reads\n", in);
        return 1;
    }
    const std::vector<uint8_t> bytes = SaveEmiterMsh(*mesh);
    // The bytes are a copy of their own, so the mesh can go before the file is written. Releasing
    // it here covers both the failing and the successful way out with one call.
    CMeshCache::Release(mesh);
    // An empty result means there is nothing to store. It is tested first, so WriteWholeFile is
    // not called then and no empty output file is made.
    if (bytes.empty() || !WriteWholeFile(out, bytes))
    {
        std::fprintf(stderr, "meshtool: cannot write %s\n", out);
        return 1;
    }
    std::printf("type %X\n", EmiterMeshTypeWord);
    return 0;
}

// Takes the same steps in the same order as PackEmiter, with the effect loader, writer and type
// word. The effect is likewise released before the write, so both ways out are covered.
int PackEffect(const std::string& text, const std::string& name, const char* in, const char* out)
{
    CMeshEffect* effect = LoadEffectText(text, name.c_str());
    if (effect == nullptr)
    {
        std::fprintf(stderr, "meshtool: %s is not an effect definition the game reads\n", in);
        return 1;
    }
    const std::vector<uint8_t> bytes = SaveEffectMsh(*effect);
    CMeshCache::Release(effect);
    if (bytes.empty() || !WriteWholeFile(out, bytes))
    {
        std::fprintf(stderr, "meshtool: cannot write %s\n", out);
        return 1;
    }
    std::printf("type %X\n", EffectMeshTypeWord);
    return 0;
}

// The text decides which loader is used, not the file's extension. Emitters and effects are
// recognised first and all other text goes to the static mesh loader, so a file of no known sort
// is reported as not being a static mesh definition.
int Pack(const char* in, const char* out)
{
    bool ok = false;
    const std::string text = ReadText(in, ok);
    if (!ok)
    {
        std::fprintf(stderr, "meshtool: cannot read %s\n", in);
        return 1;
    }
    // The mesh is named after the file without folder and extension: "models/Tank.aod" loads as
    // "Tank".
    const std::string name = std::filesystem::path(in).stem().string();
    if (IsEmiterText(text))
        return PackEmiter(text, name, in, out);
    if (IsEffectDefinition(text))
        return PackEffect(text, name, in, out);
    // The result is held in a local until the function returns, so the mesh is still there when
    // SaveMsh reads it. Unlike the two helpers, this path makes no Release call.
    const PackedMesh mesh = LoadAodText(text, name.c_str());
    if (mesh == nullptr)
    {
        std::fprintf(stderr, "meshtool: %s is not a static mesh definition the game reads\n", in);
        return 1;
    }
    const std::vector<uint8_t> bytes = SaveMsh(*mesh);
    if (bytes.empty() || !WriteWholeFile(out, bytes))
    {
        std::fprintf(stderr, "meshtool: cannot write %s\n", out);
        return 1;
    }
    std::printf("type %X\n", StaticMeshTypeWord);
    return 0;
}

// Only an unreadable OBJ, a failed import or a failed write ends the conversion with 1. A missing
// material library is a warning, and the definition is still written.
int Obj(const char* in, const char* out, bool yUp)
{
    bool ok = false;
    const std::string text = ReadText(in, ok);
    if (!ok)
    {
        std::fprintf(stderr, "meshtool: cannot read %s\n", in);
        return 1;
    }
    std::string mtl;
    const std::string library = ObjMaterialLibrary(text);
    if (!library.empty())
    {
        // The library is looked for beside the OBJ, not in the working directory: "models/a.obj"
        // naming "a.mtl" reads "models/a.mtl". An absolute library name replaces the folder, as
        // path joining does.
        const std::string path = (std::filesystem::path(in).parent_path() / library).string();
        // Reuses ok, whose first result has already been dealt with. A failure here only prints
        // the warning below.
        mtl = ReadText(path, ok);
        if (!ok)
            std::fprintf(stderr,
                         "meshtool: cannot read the material library %s; materials are named after the "
                         "OBJ's material names\n",
                         path.c_str());
    }
    AodModel model;
    std::string error;
    ObjImportOptions options;
    options.yUp = yUp;
    if (!ImportObj(text, mtl, options, model, error))
    {
        std::fprintf(stderr, "meshtool: %s: %s\n", in, error.c_str());
        return 1;
    }
    if (!WriteText(out, WriteAod(model)))
    {
        std::fprintf(stderr, "meshtool: cannot write %s\n", out);
        return 1;
    }
    return 0;
}

// The four model kinds fill the model and share the write at the end, while emitter kinds come as
// finished text. The kinds are matched exactly, including case.
int Gen(const std::string& kind, const char* out)
{
    AodModel model;
    if (kind == "box")
        model = MakeBoxModel("Box.bmp");
    else if (kind == "cylinder")
        model = MakeCylinderModel("Cylinder.bmp");
    else if (kind == "patch-sphere")
        model = MakePatchSphereModel("Sphere.bmp");
    else if (kind == "tube2")
        model = MakeTube2Model("Tube.bmp");
    else if (const std::string emiter = MakeEmiterText(kind); !emiter.empty())
    {
        // The emitter text is already a whole definition, so it is written without WriteAod.
        // Returning from this branch keeps the untouched model from being written over it below.
        if (!WriteText(out, emiter))
        {
            std::fprintf(stderr, "meshtool: cannot write %s\n", out);
            return 1;
        }
        return 0;
    }
    else
    {
        // Reached when MakeEmiterText gives no text either, which marks the kind as unknown.
        // Nothing has been written by then.
        std::fputs(Usage, stderr);
        return 2;
    }
    if (!WriteText(out, WriteAod(model)))
    {
        std::fprintf(stderr, "meshtool: cannot write %s\n", out);
        return 1;
    }
    return 0;
}

} // namespace

// Sets up what the loaders rely on, then picks the command by its name and exact argument count. A
// known command with too few or too many arguments falls through to the usage text.
int main(int argc, char** argv)
{
    // What the loaders refuse goes to standard error; the tool writes no log file.
    TraceLogToStandardError();
    // The file system and the texture service are locals registered by address. They live in main,
    // so they outlast the command that uses them.
    CSWDFileSystem noData;
    CSWDFileSystem::SetInstance(&noData);
    NamedTextures textures;
    // Declared after the textures it points to, so it is destroyed first, while they still exist.
    // Keep this order.
    TServiceInstall<CTextureService> install(&textures);
    CMeshCache::SetPreload(0);
    if (argc == 3 && std::strcmp(argv[1], "info") == 0)
        return Info(argv[2]);
    if (argc == 4 && std::strcmp(argv[1], "pack") == 0)
        return Pack(argv[2], argv[3]);
    // The fifth argument is read only when argc is 5, since the "&&" stops before it otherwise.
    // Past this test an argc of 5 can only mean "--y-up", which is why the call passes just that
    // comparison.
    if ((argc == 4 || (argc == 5 && std::strcmp(argv[4], "--y-up") == 0)) && std::strcmp(argv[1], "obj") == 0)
        return Obj(argv[2], argv[3], argc == 5);
    if (argc == 4 && std::strcmp(argv[1], "gen") == 0)
        return Gen(argv[2], argv[3]);
    std::fputs(Usage, stderr);
    return 2;
}
