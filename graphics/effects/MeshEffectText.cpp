// Reading "Dynamic" definition texts: a header block whose content is ignored, one object block (with nested child
// objects) and optionally the footprint boxes.
#include "core/CStream.h"
#include "core/TraceLog.h"
#include "graphics/effects/CMeshEffect.h"
#include "graphics/meshes/MeshTextLine.h"
#include "graphics/meshes/MeshTextScan.h"

namespace
{

// The keywords of an object block, tested in this order (so that "LightType" comes before "Light" and the keywords
// ending in 2 before their shorter forms).
enum class EffectKey
{
    Type,
    Mesh,
    Alpha,
    Layer,
    Scale,
    LightType,
    Frames,
    Time,
    Width2,
    Width,
    Size2,
    Size,
    Light,
    Color,
    Additive,
    Position2,
    Position,
    Object,
    Texture,
    End,
    Unknown,
};

struct KeyName
{
    EffectKey key;
    const char* text;
};

constexpr KeyName KeyNames[] = {
    {EffectKey::Type, "Type"},         {EffectKey::Mesh, "Mesh"},
    {EffectKey::Alpha, "Alpha"},       {EffectKey::Layer, "Layer"},
    {EffectKey::Scale, "Scale"},       {EffectKey::LightType, "LightType"},
    {EffectKey::Frames, "Frames"},     {EffectKey::Time, "Time"},
    {EffectKey::Width2, "Width2"},     {EffectKey::Width, "Width"},
    {EffectKey::Size2, "Size2"},       {EffectKey::Size, "Size"},
    {EffectKey::Light, "Light"},       {EffectKey::Color, "Color"},
    {EffectKey::Additive, "Additive"}, {EffectKey::Position2, "Position2"},
    {EffectKey::Position, "Position"}, {EffectKey::Object, "Object"},
    {EffectKey::Texture, "Texture"},   {EffectKey::End, "}"},
};

constexpr const char* LightTypeNames[] = {"Const", "Pyramid", "Trapezium", "Random"};

const KeyName* Match(const char* line)
{
    for (const KeyName& k : KeyNames)
    {
        if (MeshKeyword(line, k.text))
            return &k;
    }
    return nullptr;
}

bool AtEnd(const CStream& stream, const char* line)
{
    return line[0] == '\0' && stream.GetState() != CStream::StateOk;
}

int Refuse(const CMeshEffect& effect, const char* line, const char* why)
{
    TraceLog("Effect %s: %s: \"%s\"\n", effect.m_strName.c_str(), why, line);
    return 0;
}

// How deep object blocks of the text being read are nested (the binary form's limit holds here too).
thread_local int32_t t_objectDepth = 0;

struct DepthGuard
{
    DepthGuard() { ++t_objectDepth; }
    ~DepthGuard() { --t_objectDepth; }
    DepthGuard(const DepthGuard&) = delete;
    DepthGuard& operator=(const DepthGuard&) = delete;
};

CMeshEffect::Rect Square(float w)
{
    const float h = w * 0.5f;
    return {-h, h, h, -h};
}

} // namespace

int CMeshEffect::ReadText(CStream& stream)
{
    const char* line = ReadMeshTextLine(stream);
    if (!MeshLineIs(line, "{"))
        return Refuse(*this, line, "the header block does not open");
    for (;;)
    {
        line = ReadMeshTextLine(stream);
        if (AtEnd(stream, line))
            return Refuse(*this, line, "the header block does not close");
        if (MeshLineIs(line, "}"))
            break;
    }
    line = ReadMeshTextLine(stream);
    if (MeshKeyword(line, "Materials"))
        return Refuse(*this, line, "an effect has no materials");
    if (MeshKeyword(line, "Object"))
    {
        if (ReadObject(stream) == 0)
            return 0;
    }
    else
        Defaults();
    if (m_nLayer == -1)
        m_nLayer = DefaultLayer(m_nType);
    line = ReadMeshTextLine(stream);
    if (MeshKeyword(line, "Boxes"))
        return ReadBoxes(stream);
    return 1;
}

int CMeshEffect::ReadObject(CStream& stream)
{
    Defaults();
    if (!MeshKeyword(MeshTextLine(), "Object"))
    {
        m_nLayer = DefaultLayer(m_nType);
        return 1;
    }
    const DepthGuard guard;
    const char* line = ReadMeshTextLine(stream);
    if (!MeshLineIs(line, "{"))
        return Refuse(*this, line, "an object block does not open");
    for (;;)
    {
        line = ReadMeshTextLine(stream);
        const KeyName* key = Match(line);
        if (key == nullptr)
            return Refuse(*this, line, AtEnd(stream, line) ? "an object block does not close" : "an unknown line");
        const char* values = MeshValues(line, key->text);
        float f[5] = {};
        int32_t n[5] = {};
        switch (key->key)
        {
            case EffectKey::Type:
                m_nType = TypeOfName(values);
                if (m_nType < 0)
                {
                    m_nType = TypeNone;
                    return Refuse(*this, line, "an unknown effect kind");
                }
                break;
            case EffectKey::Mesh:
                m_strMesh = values;
                break;
            case EffectKey::Alpha:
            {
                const int32_t read = ScanMeshFloats(values, f, 3);
                if (read < 2)
                    return Refuse(*this, line, "too few numbers");
                m_fAlphaStart = f[0];
                m_fAlphaEnd = f[1];
                if (read == 3)
                    m_bAlphaByLife = TruncMeshFloat(f[2]);
                break;
            }
            case EffectKey::Layer:
                if (ScanMeshInts(values, n, 1) < 1)
                    return Refuse(*this, line, "too few numbers");
                m_nLayer = n[0];
                break;
            case EffectKey::Scale:
                if (ScanMeshFloats(values, f, 2) < 2)
                    return Refuse(*this, line, "too few numbers");
                m_fScaleStart = f[0];
                m_fScaleEnd = f[1];
                break;
            case EffectKey::LightType:
                for (int32_t i = 0; i < 4; ++i)
                {
                    if (CStr::EqualNoCase(values, LightTypeNames[i]) != 0)
                        m_nLightType = i + 1;
                }
                break;
            case EffectKey::Frames:
                if (ScanMeshInts(values, n, 5) < 5)
                    return Refuse(*this, line, "too few numbers");
                m_nFirstFrame = n[0];
                m_nFrameCount = static_cast<int32_t>(static_cast<int64_t>(n[1]) - n[0] + 1);
                m_nFramePeriod = n[2];
                m_nColumns = n[3];
                m_nRows = n[4];
                m_fColumnStep = 1.0f / static_cast<float>(n[3]);
                m_fRowStep = 1.0f / static_cast<float>(n[4]);
                break;
            case EffectKey::Time:
                if (ScanMeshFloats(values, f, 2) < 2)
                    return Refuse(*this, line, "too few numbers");
                m_nStart = TruncMeshFloat(f[0] * 1000.0f);
                m_nEndMargin = TruncMeshFloat((1.0f - f[1]) * 1000.0f);
                break;
            case EffectKey::Width2:
                if (ScanMeshFloats(values, f, 1) < 1)
                    return Refuse(*this, line, "too few numbers");
                m_rcSize2 = Square(f[0]);
                break;
            case EffectKey::Width:
                if (ScanMeshFloats(values, f, 1) < 1)
                    return Refuse(*this, line, "too few numbers");
                m_rcSize = m_rcSize2 = Square(f[0]);
                m_fDepth = m_fHalfWidth = f[0] * 0.5f;
                break;
            case EffectKey::Size2:
                if (ScanMeshFloats(values, f, 4) < 4)
                    return Refuse(*this, line, "too few numbers");
                m_rcSize2 = {f[0], f[1], f[2], f[3]};
                break;
            case EffectKey::Size:
                if (ScanMeshFloats(values, f, 5) < 5)
                    return Refuse(*this, line, "too few numbers");
                m_rcSize = m_rcSize2 = {f[0], f[1], f[2], f[3]};
                m_fDepth = f[4];
                m_fHalfWidth = (f[2] - f[0]) * 0.5f;
                break;
            case EffectKey::Light:
                if (ScanMeshFloats(values, f, 4) < 4)
                    return Refuse(*this, line, "too few numbers");
                for (int32_t i = 0; i < 3; ++i)
                    m_clLight[i] = f[i] * f[3];
                break;
            case EffectKey::Color:
                if (ScanMeshFloats(values, f, 4) < 4)
                    return Refuse(*this, line, "too few numbers");
                for (int32_t i = 0; i < 3; ++i)
                    m_clColor[i] = f[i];
                m_fSceneLight = f[3];
                break;
            case EffectKey::Additive:
                m_bAdditive = MeshTextInt(values);
                break;
            case EffectKey::Position2:
                // Numbers the line leaves out count as 0.
                ScanMeshFloats(values, f, 3);
                m_ptPosition2[0] = f[0];
                m_ptPosition2[1] = -f[1];
                m_ptPosition2[2] = f[2];
                break;
            case EffectKey::Position:
                ScanMeshFloats(values, f, 3);
                m_ptPosition[0] = m_ptPosition2[0] = f[0];
                m_ptPosition[1] = m_ptPosition2[1] = -f[1];
                m_ptPosition[2] = m_ptPosition2[2] = f[2];
                break;
            case EffectKey::Object:
            {
                if (t_objectDepth > MaxDepth)
                    return Refuse(*this, line, "effects nested more than 16 deep");
                auto* child = new CMeshEffect;
                child->m_strName = m_strName;
                m_aChildren.push_back(child);
                if (child->ReadObject(stream) == 0)
                    return 0;
                break;
            }
            case EffectKey::Texture:
                SetTextureByName(values);
                break;
            case EffectKey::End:
                if (m_nLayer == -1)
                    m_nLayer = DefaultLayer(m_nType);
                return 1;
            case EffectKey::Unknown:
                return Refuse(*this, line, "an unknown line");
        }
    }
}
