#pragma once

#include "core/CMemoryStream.h"
#include "graphics/meshes/CMeshCache.h"
#include "graphics/meshes/MeshFactory.h"
#include "graphics/particles/CParticlesEmiter.h"
#include "tests/graphics/meshes/MeshFixture.h"
#include "tools/meshtext/EmiterGenerators.h"

#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

// A small emitter text in parts that tests change: one point emitter, one face particle on a curve trajectory
// (oriented, so only rotationBeta of the rotations) and one pair, each with exactly the lines it requires.
struct EmiterTextParts
{
    // Curve and sample blocks (no points, samples 0 and 1) for curve names.
    static std::string Curves(std::initializer_list<const char*> names)
    {
        std::string text;
        for (const char* name : names)
        {
            text += std::string("curve 0 3 ") + name + "\n{\n}\n";
            text += std::string("teselate 2 0 0 ") + name + "\n{\n0\n1\n}\n";
        }
        return text;
    }

    std::string header = "ParticlesEmiter\n{\nversion 2\n}\nParticlesEmiter Test\n";
    std::string emiterHead = "time 1\ncoordinates 0\nbudgetType 0\nsurface 3, 0, 0\nenableLight 0\n"
                             "scales 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0\nlinkedMinMax 1, 2\n"
                             "allTeselateZeroMask 0\n";
    std::string emiterCurves =
        Curves({"trajectoryX", "trajectoryY", "trajectoryZ", "rotationAlpha", "rotationBeta", "rotationPhi", "countMin",
                "countMax", "speedMulMin", "speedMulMax", "sizeMulMin", "sizeMulMax", "timeMulMin", "timeMulMax"});
    std::string particleHead = "time 1\ncoordinates 0\ntype 1\nface 0, 0, 0, 0, 16\ntexture Soft.tex\n"
                               "texAnim 0, 0, 0, 0, 0, 0, 0, 0\ntrajectory 1, 1\nenableLight 0\n"
                               "disappearsOnGround 0\ncolorRandType 0\n"
                               "scales 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0\nlinkedMinMax 0\n"
                               "allTeselateZeroMask 0\nlayer 0\n";
    std::string particleCurves =
        Curves({"trajectoryXMin", "trajectoryXMax", "trajectoryYMin", "trajectoryYMax", "trajectoryZMin",
                "trajectoryZMax", "scaleX", "scaleY", "scaleZ", "colorRMin", "colorRMax", "colorGMin", "colorGMax",
                "colorBMin", "colorBMax", "colorAMin", "colorAMax", "rotationBeta"});
    std::string pairHead = "EmiterIndex 0\nEmiter E\nParticleIndex 0\nParticle P\ntime 0\nloopedEmission 0\n"
                           "drawParticleEmiter 1\n";
    std::string tail; // top-level lines after the pair
    std::string close = "}\n";
    std::string after; // lines after the closing line

    std::string Text() const
    {
        return header + "{\n" + "Emiter E\n{\n" + emiterHead + emiterCurves + "}\n" + "Particle P\n{\n" + particleHead +
               particleCurves + "}\n" + "PairParticleEmiter Pair\n{\n" + pairHead + "}\n" + tail + close + after;
    }
};

// Emitter meshes over the mesh fixture's file system and fake textures.
class EmiterFixture : public MeshFixture
{
protected:
    // The .msh bytes of an emitter mesh (which compacts it).
    static std::vector<uint8_t> Save(CParticlesEmiter& mesh) { return SaveEmiterMsh(mesh); }

    // An emitter mesh from .msh bytes, or null.
    static CParticlesEmiter* LoadBytes(const std::vector<uint8_t>& bytes)
    {
        auto length = static_cast<int32_t>(bytes.size());
        auto* block = new uint8_t[bytes.size() + 1];
        if (!bytes.empty())
            std::memcpy(block, bytes.data(), bytes.size());
        CMesh* mesh = nullptr;
        {
            CMemoryStream stream(&block, &length, CStream::ModeRead);
            mesh = MeshLoadBinary(stream, "bytes", -1, nullptr, EmiterMeshTypeWord);
        }
        delete[] block;
        return static_cast<CParticlesEmiter*>(mesh);
    }
};
