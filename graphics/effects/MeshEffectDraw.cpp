// Drawing effect meshes for their owners: the visible window and frame of the owner's life, the atlas cell, colour,
// alpha and fog, the beams and camera-facing quads, the children, and the effects attached to map objects.
#include "app/state/GameFlowValues.h"
#include "core/MathTables.h"
#include "core/TraceLog.h"
#include "graphics/camera/CProjection.h"
#include "graphics/device/CWorldTransform.h"
#include "graphics/device/GraphDriver.h"
#include "graphics/device/MeshTransforms.h"
#include "graphics/device/TextureState.h"
#include "graphics/effects/CMeshEffect.h"
#include "graphics/effects/MeshEffectDrawing.h"
#include "graphics/meshes/MeshDrawState.h"
#include "graphics/meshes/MeshLighting.h"
#include "graphics/services/CTextureService.h"
#include "graphics/setup/GraphSetup.h"
#include "graphics/terrain/TerrainShade.h"
#include "objects/CGeneric.h"
#include "objects/EffectNode.h"

#include <algorithm>
#include <cmath>

namespace EffectDrawing
{

float ColourUnit()
{
    return 255.0f;
}

// Object-space points go through the current world matrix; the others are already in world cells
// and need only the view-projection. A w of zero is replaced by 1 so that the divisions stay
// defined.
ScreenPoint Project(const Vec3& p, bool objectSpace)
{
    const Vec4 c = objectSpace ? WorldTransform.Transform(p) : TransformPoint(p, WorldTransform.GetViewProjection());
    const ViewportTransform& viewport = CProjection::GetViewportTransform();
    const float w = c.w != 0.0f ? c.w : 1.0f;
    return {c.x / w * viewport.scaleX + viewport.centreX, c.y / w * viewport.scaleY + viewport.centreY, c.z / w};
}

GraphTriangleVertex Corner(const ScreenPoint& p, const Paint& paint, float u, float v)
{
    GraphTriangleVertex corner;
    corner.x = p.x;
    corner.y = p.y;
    corner.z = p.depth;
    corner.r = paint.colour[0];
    corner.g = paint.colour[1];
    corner.b = paint.colour[2];
    corner.a = paint.colour[3];
    corner.u = u;
    corner.v = v;
    corner.fog = paint.fog;
    return corner;
}

void Triangle(const GraphTriangleVertex& a, const GraphTriangleVertex& b, const GraphTriangleVertex& c, int32_t batch)
{
    const GraphTriangleVertex corners[3] = {a, b, c};
    GraphDriver.GraphDrawTriangleRGBAFog(corners, batch);
}

// The fog is taken at the whole cell under the world translation, so x = 12.7 reads cell 12. Only
// the translation counts, which is why turning the matrix does not change the result.
float FogUnderWorld()
{
    const Mat4& m = WorldTransform.GetWorld();
    return TerrainFogAt(static_cast<int32_t>(m.m[3][0]), static_cast<int32_t>(m.m[3][1]));
}

// Clears both records of the object's angles, since after FaceCamera the world matrix no longer
// holds the owner's rotation.
void ClearObjectAngles()
{
    WorldTransform.angles[0] = WorldTransform.angles[1] = WorldTransform.angles[2] = 0;
    MeshModelAngles& model = MeshModel();
    model.direction = model.pitch = model.roll = 0;
}

// Replaces the world rotation with one built from the camera's yaw and pitch. The owner's rotation
// and any scale in the upper 3x3 are lost, and the turned matrix stays set on return, so whoever
// needs the old one must save it first.
void FaceCamera()
{
    CMatrix4 m(WorldTransform.GetWorld());
    const float c0 = CosTable[0];
    const float s0 = SinTable[0];
    // Rows (0, -1, 0), (1, 0, 0), (0, 0, 1), the translation kept.
    const float rows[3][3] = {{s0, -c0, 0.0f}, {c0, s0, 0.0f}, {0.0f, 0.0f, 1.0f}};
    for (int32_t i = 0; i < 3; ++i)
    {
        for (int32_t j = 0; j < 3; ++j)
            m.m[i][j] = rows[i][j];
    }
    const CCamera& camera = CProjection::GetCurrentCamera();
    // One byte step is 2 pi / 256 radians, less a quarter turn: a yaw byte of 64 gives an angle of
    // about 0, and 128 gives about pi / 2.
    const float a = static_cast<float>(camera.yawByte) * 0.024543673f - 1.570795f;
    const float p = static_cast<float>(camera.pitchByte) * 0.024543673f - 1.570795f;
    Mat4 r;
    const float ca = std::cos(a);
    const float sa = std::sin(a);
    const float cp = std::cos(p);
    const float sp = std::sin(p);
    const float turn[3][3] = {{cp * sa, -cp * ca, -sp}, {ca, sa, 0.0f}, {sp * sa, -sp * ca, cp}};
    for (int32_t i = 0; i < 3; ++i)
    {
        for (int32_t j = 0; j < 3; ++j)
            r.m[i][j] = turn[i][j];
    }
    r.m[3][3] = 1.0f;
    m.Multiply(r);
    WorldTransform.SetWorld(m);
}

float DepthBias(float cells)
{
    // The bias is the depth the quad's centre gains when it moves the given cells towards the eye: a bias in the
    // depth range itself (depth times the camera's projection scale, which the frame sets to 1) would push every
    // sprite out of the range.
    const Mat4& m = WorldTransform.GetWorld();
    const Vec3 centre{m.m[3][0], m.m[3][1], m.m[3][2]};
    Vec3 eye;
    CProjection::GetEyePos(eye.x, eye.y, eye.z);
    const Vec3 toEye = Subtract(eye, centre);
    const float length = Length(toEye);
    if (cells <= 0.0f || length <= 0.0f)
        return 0.0f;
    // The step towards the eye is at most half the distance, so the shifted point cannot reach or
    // pass the eye. With 4 cells asked and the eye 6 cells away it moves 3, so k = 0.5.
    const float k = std::min(cells, length * 0.5f) / length;
    const Vec3 near{centre.x + toEye.x * k, centre.y + toEye.y * k, centre.z + toEye.z * k};
    const float far = Project(centre, false).depth;
    const float closer = Project(near, false).depth;
    return std::max(0.0f, far - closer) * CProjection::GetCurrentCamera().projScale;
}

void LitColour(const CMeshEffect& effect, float out[3])
{
    const float* sun = GraphSetupData().sun;
    for (int32_t i = 0; i < 3; ++i)
        out[i] = effect.m_clColor[i] * std::min(1.0f, effect.m_fSceneLight * sun[i]) * ColourUnit();
}

} // namespace EffectDrawing

using namespace EffectDrawing;

namespace
{

// Blends each edge on its own: f = 0 gives a and f = 1 gives b. An x0 going from -0.25 to -0.5 is
// -0.3125 at f = 0.25.
CMeshEffect::Rect Between(const CMeshEffect::Rect& a, const CMeshEffect::Rect& b, float f)
{
    const float g = 1.0f - f;
    return {a.x0 * g + b.x0 * f, a.y0 * g + b.y0 * f, a.x1 * g + b.x1 * f, a.y1 * g + b.y1 * f};
}

struct AtlasCell
{
    float uL = 0.0f;
    float uR = 1.0f;
    float vT = 0.0f;
    float vB = 1.0f;
};

// Frames run along a row first, then down. Frame 5 with 4 columns is column 1, row 1; with a
// column step of 0.25 its u runs from 0.25 to 0.5. The cell's size comes from the stored steps,
// not from the column and row counts.
AtlasCell CellOf(const CMeshEffect& effect, int32_t frame)
{
    // An atlas without columns or rows counts as one cell across.
    const int32_t columns = effect.m_nColumns > 0 ? effect.m_nColumns : 1;
    const int32_t column = frame % columns;
    const int32_t row = frame / columns;
    AtlasCell cell;
    cell.uL = effect.m_fColumnStep * static_cast<float>(column);
    cell.uR = cell.uL + effect.m_fColumnStep;
    cell.vT = effect.m_fRowStep * static_cast<float>(row);
    cell.vB = cell.vT + effect.m_fRowStep;
    return cell;
}

} // namespace

// Turns a life into a frame and the animation fraction f, or returns -1 and leaves f untouched
// while the effect is hidden. A positive frame period loops on the game clock; otherwise the
// frames are spread once over the visible window.
int32_t CMeshEffect::FrameOf(bool hasOwner, int32_t total, int32_t left, int32_t phase, float& f) const
{
    const int64_t T = total;
    const int64_t R = left;
    // Start and end margin are thousandths of the life. A life of 200 with start 100 and margin
    // 300 starts after 20 ticks and has a window of 200 - 80 = 120. The products are 64-bit
    // because a long life times 1000 can overflow 32 bits.
    const int64_t start = T * m_nStart / 1000;
    const int64_t window = T - T * (static_cast<int64_t>(m_nStart) + m_nEndMargin) / 1000;
    const int64_t count = m_nFrameCount > 0 ? m_nFrameCount : 1;
    if (m_nFramePeriod > 0)
    {
        // Without an owner there is no life to test, so a looping effect is not hidden.
        if (hasOwner)
        {
            const int64_t n = R - start;
            if (n < 0 || window < n)
                return -1;
        }
        const int64_t tick = g_nGameTick.load();
        // The phase shifts owners against each other so that they need not animate in step. With
        // period 3, 8 frames, phase 0 and tick 20, i is 6 and f is 0.75. As i stays below count, f
        // does not reach 1 in a loop.
        const int64_t i = ((static_cast<int64_t>(phase) + tick) / m_nFramePeriod) % count;
        f = static_cast<float>(i) / static_cast<float>(count);
        return static_cast<int32_t>(m_nFirstFrame + i);
    }
    // Ticks gone since the window opened. With the life of 200 above and 120 left, e is 60 and f
    // is 0.5; with 8 frames from frame 4 the result is 4 + 60 * 8 / 120 = 8.
    int64_t e = T - start - R;
    if (e < 0)
        return -1;
    // The first tick counts as 1. This also makes an empty window fail the next test, so the
    // divisions below cannot divide by zero.
    if (e == 0)
        e = 1;
    if (window < e)
        return -1;
    f = static_cast<float>(e) / static_cast<float>(window);
    return static_cast<int32_t>(std::clamp<int64_t>(m_nFirstFrame + e * m_nFrameCount / window, INT32_MIN, INT32_MAX));
}

// An effect without an owner is treated as having a life of one tick with one left. While hidden,
// f is 0 and g is 1, so callers can still blend with them.
int32_t CMeshEffect::GetFrame(CGeneric* owner, float& f, float& g) const
{
    f = 0.0f;
    const int32_t frame = owner != nullptr
                              ? FrameOf(true, owner->GetLifeTotal(), owner->GetLifeLeft(), owner->GetAnimPhase(), f)
                              : FrameOf(false, 1, 1, 0, f);
    g = 1.0f - f;
    return frame;
}

// While the effect is hidden, column and row are left unwritten, so test the result before using
// them.
int32_t CMeshEffect::GetFrameCell(CGeneric* owner, int32_t& column, int32_t& row, float& f, float& g) const
{
    const int32_t frame = GetFrame(owner, f, g);
    if (frame == -1)
        return -1;
    const int32_t columns = m_nColumns > 0 ? m_nColumns : 1;
    column = frame % columns;
    row = frame / columns;
    return 1;
}

// Works on the whole life, ignoring the visible window. With 100 ticks in total and 75 left, q is
// 0.25; fading from 1 to 0 gives 0.75 * 255 = 191.25. A total of zero, or no owner, gives the end
// alpha.
float CMeshEffect::GetLifeAlpha(CGeneric* owner) const
{
    const int32_t total = owner != nullptr ? owner->GetLifeTotal() : 1;
    const int32_t left = owner != nullptr ? owner->GetLifeLeft() : 1;
    int64_t gone = static_cast<int64_t>(total) - left;
    if (gone == 0)
        gone = 1;
    const float q = total != 0 ? static_cast<float>(gone) / static_cast<float>(total) : 1.0f;
    return (m_fAlphaStart * (1.0f - q) + m_fAlphaEnd * q) * ColourUnit();
}

// Chooses the clock for the fade: the owner's whole life, or the fraction f from GetFrame, which
// restarts with each round of a looping effect.
float CMeshEffect::AlphaOf(CGeneric* owner, float f) const
{
    if (m_bAlphaByLife != 0)
        return GetLifeAlpha(owner);
    return (m_fAlphaStart * (1.0f - f) + m_fAlphaEnd * f) * ColourUnit();
}

// Pair each call with RestoreTexturing after the triangles, or texturing stays off for whatever is
// drawn next.
void CMeshEffect::SelectTexture(uint32_t selector) const
{
    // An effect without a texture draws its plain colour.
    if (m_pTexture == nullptr)
        GraphDriver.GraphTextureEnable(0);
    else
        GraphTextureSelect(m_pTexture, selector, 4096);
}

void CMeshEffect::RestoreTexturing() const
{
    if (m_pTexture == nullptr)
        GraphDriver.GraphTextureEnable(1);
}

// Draws the effect itself and then its children. An owner whose life is not running, or a hidden
// flag, stops the whole subtree, whereas an effect outside its own visible window still lets its
// children draw. The result is 0 in all cases.
int32_t CMeshEffect::Draw(CGeneric* object, int32_t drawType, uint32_t flags)
{
    if ((object != nullptr && object->IsLifeRunning() == 0) || (flags & FlagsHidden) != 0)
        return 0;
    switch (m_nType)
    {
        case TypeExplosion:
        case TypeFlatExplosion:
        case TypeSmoke:
            DrawQuad(object, flags);
            break;
        case TypeLaser:
        case TypeLaserWall:
            DrawLaser(object, flags);
            break;
        case TypeTrack:
            DrawTrack(object);
            break;
        case TypeScaleableObject:
            DrawScaleableObject(object, drawType);
            break;
        case TypeMappedExplosion:
            DrawMappedExplosion(object);
            break;
        case TypeElectricalCannon:
            DrawElectricalCannon(object, flags);
            break;
        case TypeLighting:
            DrawLighting(object, flags);
            break;
        case TypeBlood:
            DrawBlood(object);
            break;
        // A kind without a case draws nothing here, but its children are still drawn. Kilwater is
        // among them: its drawing is reached through DrawAttached.
        default:
            break;
    }
    // This must follow the effect's own drawing with the matrix as that left it: a camera-facing
    // quad has turned the world matrix by now, so its children are offset along the turned axes.
    DrawChildren(object, drawType, flags);
    return 0;
}

int32_t CMeshEffect::DrawChildren(CGeneric* owner, int32_t detail, uint32_t flags)
{
    if (m_aChildren.empty())
        return 0;
    float x = 0.0f;
    float g = 1.0f;
    // A hidden effect places its children as at its start.
    if (GetFrame(owner, x, g) == -1)
    {
        x = 0.0f;
        g = 1.0f;
    }
    for (CMeshEffect* child : m_aChildren)
    {
        // Checked before each Push so that the matrix stack cannot overflow. The remaining
        // children are dropped, and the flag keeps the trace to one line per mesh instead of one
        // per frame.
        if (WorldTransform.GetDepth() >= CWorldTransform::StackSize)
        {
            if (!m_bDepthReported)
            {
                m_bDepthReported = true;
                TraceLog("Effect %s: children nested deeper than the matrix stack are not drawn\n", m_strName.c_str());
            }
            return 0;
        }
        WorldTransform.Push();
        Mat4 m = WorldTransform.GetWorld();
        float c[3];
        // A child moves between its two positions as the parent's animation runs: from height 0 to
        // 2, it is at 0.5 when x is 0.25.
        for (int32_t i = 0; i < 3; ++i)
            c[i] = child->m_ptPosition[i] * g + child->m_ptPosition2[i] * x;
        // The offset is taken along the rows of the world matrix, so it follows the parent's
        // rotation and scale, and only the translation changes.
        for (int32_t j = 0; j < 3; ++j)
            m.m[3][j] += c[0] * m.m[0][j] + c[1] * m.m[1][j] + c[2] * m.m[2][j];
        WorldTransform.SetWorld(m);
        // The child gets the same owner and works out its own window and frame from that life. The
        // Pop afterwards discards its matrix changes, so siblings start from the same place.
        child->Draw(owner, detail, flags);
        WorldTransform.Pop();
    }
    return 0;
}

// Draws a flat strip from the owner's position to its target point. The corners are built in world
// cells, so the world matrix affects only the fog, and without an owner there is no beam.
int32_t CMeshEffect::DrawLaser(CGeneric* owner, uint32_t flags)
{
    if (owner == nullptr)
        return 0;
    MeshTransforms().flatBrightness = 1.0f;
    float f = 0.0f;
    float g = 1.0f;
    const int32_t frame = GetFrame(owner, f, g);
    if (frame == -1)
        return 0;
    const AtlasCell cell = CellOf(*this, frame);
    SelectTexture(MeshTransforms().appearance);
    Paint paint;
    for (int32_t i = 0; i < 3; ++i)
        paint.colour[i] = m_clColor[i] * ColourUnit();
    paint.colour[3] = AlphaOf(owner, f);
    paint.fog = (flags & FlagNoFog) != 0 ? 255.0f : FogUnderWorld();
    if (m_bAdditive != 0)
    {
        GraphDriver.GraphBlendAdd();
        // Additive beams take the same fog value as FlagNoFog, which leaves them without terrain
        // fog.
        paint.fog = 255.0f;
    }
    else
        GraphDriver.GraphBlendAlpha();
    CShort3 target;
    owner->GetTargetPoint(target);
    const CShort3& p = owner->GetPosition();
    const float x = static_cast<float>(static_cast<uint16_t>(p.x)) / 256.0f;
    const float y = static_cast<float>(static_cast<uint16_t>(p.y)) / 256.0f;
    const float h = static_cast<float>(static_cast<uint16_t>(p.z) & 0x1FFF) / 256.0f;
    const float tx = static_cast<float>(static_cast<uint16_t>(target.x)) / 256.0f;
    const float ty = static_cast<float>(static_cast<uint16_t>(target.y)) / 256.0f;
    const float th = static_cast<float>(static_cast<uint16_t>(target.z) & 0x1FFF) / 256.0f;
    // The direction byte indexes the 256-step tables. The same horizontal offset is used at both
    // ends, so the strip keeps a width of twice m_fHalfWidth along its length.
    const int32_t d = owner->GetDirection().x & 255;
    const float ox = m_fHalfWidth * CosTable[d];
    const float oy = m_fHalfWidth * SinTable[d];
    const ScreenPoint p0 = Project({x + ox, y + oy, h}, false);
    const ScreenPoint p1 = Project({x - ox, y - oy, h}, false);
    const ScreenPoint p2 = Project({tx + ox, ty + oy, th}, false);
    const ScreenPoint p3 = Project({tx - ox, ty - oy, th}, false);
    // Depth writing is off for the blended strip so that it does not hide things drawn behind it
    // later. Blending, depth writing and texturing are all put back before returning.
    GraphDriver.GraphZWrite(0);
    // The two triangles share the edge p1-p2. The texture's bottom edge lies at the owner and its
    // top edge at the target.
    Triangle(Corner(p0, paint, cell.uL, cell.vB), Corner(p2, paint, cell.uL, cell.vT),
             Corner(p1, paint, cell.uR, cell.vB), 1);
    Triangle(Corner(p1, paint, cell.uR, cell.vB), Corner(p2, paint, cell.uL, cell.vT),
             Corner(p3, paint, cell.uR, cell.vT), 1);
    GraphDriver.GraphBlendOff();
    GraphDriver.GraphZWrite(1);
    RestoreTexturing();
    return 0;
}

int32_t CMeshEffect::DrawQuad(CGeneric* owner, uint32_t flags)
{
    // Smoke is lit by the scene through LitColour; the explosion kinds keep their own colour at
    // full brightness.
    if (m_nType != TypeSmoke)
        MeshTransforms().flatBrightness = 1.0f;
    float f = 0.0f;
    float g = 1.0f;
    const int32_t frame = GetFrame(owner, f, g);
    if (frame == -1)
        return 0;
    Paint paint;
    if (m_nType == TypeSmoke)
        LitColour(*this, paint.colour);
    else
    {
        for (int32_t i = 0; i < 3; ++i)
            paint.colour[i] = m_clColor[i] * ColourUnit();
    }
    paint.colour[3] = AlphaOf(owner, f);
    paint.fog = (flags & FlagNoFog) != 0 ? 255.0f : FogUnderWorld();
    DrawQuadFrame(*this, frame, f, paint, m_nType == TypeFlatExplosion ? QuadForm::Flat : QuadForm::Facing);
    return 0;
}

// Common end of the quad kinds, for owners and attached nodes alike; the caller has already chosen
// frame, colour and alpha. The paint is a copy, so the fog change for additive blending stays
// local. The Facing form leaves the world matrix turned to the camera.
void EffectDrawing::DrawQuadFrame(const CMeshEffect& effect, int32_t frame, float f, Paint paint, QuadForm form)
{
    const AtlasCell cell = CellOf(effect, frame);
    const CMeshEffect::Rect r = Between(effect.m_rcSize, effect.m_rcSize2, f);
    if (form == QuadForm::Facing)
    {
        FaceCamera();
        ClearObjectAngles();
    }
    if (effect.m_pTexture == nullptr)
        GraphDriver.GraphTextureEnable(0);
    else
        GraphTextureSelect(effect.m_pTexture, MeshTransforms().appearance, 4096);
    if (effect.m_bAdditive != 0)
    {
        GraphDriver.GraphBlendAdd();
        paint.fog = 255.0f;
    }
    else
        GraphDriver.GraphBlendAlpha();
    Vec3 p[4];
    if (form == QuadForm::Facing)
    {
        // A facing quad stands in the local plane x = 0: the rectangle's x runs along local y, and
        // its y along local z.
        p[0] = {0.0f, r.x0, r.y1};
        p[1] = {0.0f, r.x1, r.y1};
        p[2] = {0.0f, r.x0, r.y0};
        p[3] = {0.0f, r.x1, r.y0};
    }
    else
    {
        // m_fDepth has two uses: for Flat it is the height of the quad above the origin, for the
        // other forms it is the distance by which DepthBias draws the quad nearer.
        const float d = form == QuadForm::Flat ? effect.m_fDepth : 0.0f;
        p[0] = {r.x0, r.y1, d};
        p[1] = {r.x1, r.y1, d};
        p[2] = {r.x0, r.y0, d};
        p[3] = {r.x1, r.y0, d};
    }
    ScreenPoint s[4];
    const float bias = form == QuadForm::Flat ? 0.0f : DepthBias(effect.m_fDepth);
    for (int32_t i = 0; i < 4; ++i)
    {
        s[i] = Project(p[i], true);
        // Only the depth is shifted, so the quad keeps its place and size on screen. The limit at
        // 0 keeps a close sprite from passing the near end of the depth range.
        s[i].depth = std::max(0.0f, s[i].depth - bias);
    }
    const GraphTriangleVertex c0 = Corner(s[0], paint, cell.uL, cell.vB);
    const GraphTriangleVertex c1 = Corner(s[1], paint, cell.uR, cell.vB);
    const GraphTriangleVertex c2 = Corner(s[2], paint, cell.uL, cell.vT);
    const GraphTriangleVertex c3 = Corner(s[3], paint, cell.uR, cell.vT);
    GraphDriver.GraphZWrite(0);
    Triangle(c0, c1, c2, 1);
    Triangle(c2, c1, c3, 1);
    GraphDriver.GraphBlendOff();
    GraphDriver.GraphZWrite(1);
    if (effect.m_pTexture == nullptr)
        GraphDriver.GraphTextureEnable(1);
}

// Draws from a node's life instead of an owner's. The phase is 0, so looping nodes with the same
// period and frame count run in step. Children are not drawn, and every kind but Kilwater becomes
// a camera-facing quad.
int32_t CMeshEffect::DrawAttached(const EffectNode* node)
{
    float f = 0.0f;
    const int32_t frame =
        node != nullptr ? FrameOf(true, node->lifeTotal, node->lifeLeft, 0, f) : FrameOf(false, 1, 1, 0, f);
    if (frame == -1)
        return 0;
    if (m_nType == TypeKilwater)
        return DrawKilwater(node);
    Paint paint;
    if (m_nType == TypeExplosion)
    {
        for (int32_t i = 0; i < 3; ++i)
            paint.colour[i] = m_clColor[i] * ColourUnit();
    }
    else
        LitColour(*this, paint.colour);
    // The fade follows f directly; m_bAlphaByLife is not consulted on this path.
    paint.colour[3] = (m_fAlphaStart * (1.0f - f) + m_fAlphaEnd * f) * ColourUnit();
    paint.fog = FogUnderWorld();
    DrawQuadFrame(*this, frame, f, paint, QuadForm::Facing);
    return 0;
}

// Draws a quad lying at the node's height that keeps the world rotation, so it turns with the
// node's direction.
int32_t CMeshEffect::DrawKilwater(const EffectNode* node)
{
    float f = 0.0f;
    const int32_t frame =
        node != nullptr ? FrameOf(true, node->lifeTotal, node->lifeLeft, 0, f) : FrameOf(false, 1, 1, 0, f);
    if (frame == -1)
        return 0;
    MeshTransforms().flatBrightness = 1.0f;
    Paint paint;
    // The colour is the terrain's shade instead of the effect's own. It is used unscaled, so it
    // must already be on the 0 to 255 scale of the other paints.
    const float* shade = TerrainShadeColor();
    for (int32_t i = 0; i < 3; ++i)
        paint.colour[i] = shade[i];
    paint.colour[3] = (m_fAlphaStart * (1.0f - f) + m_fAlphaEnd * f) * ColourUnit();
    paint.fog = FogUnderWorld();
    DrawQuadFrame(*this, frame, f, paint, QuadForm::Ground);
    return 0;
}
