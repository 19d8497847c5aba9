/*
 * Collects screen-space triangles in memory and sends them to the device in one pass. Add copies
 * vertices and rebased indices to the end of two arrays and either extends the last run or links a
 * new one when the texture or selector differs. Draw uploads both arrays, walks the runs in order
 * with one draw call for each, empties the batch and puts the caller's texture and blend state
 * back. Add calls Draw itself when the batch would fill up, so drawing can happen in the middle of
 * collecting. CreateBuffers has to run before Draw can put anything on the screen.
 */
#include "graphics/device/CGraphQuads.h"

#include "core/CTimerTable.h"
#include "core/TraceLog.h"
#include "graphics/device/DrawCounters.h"
#include "graphics/device/GraphDevice.h"
#include "graphics/device/PendingEntries.h"
#include "graphics/device/RenderStates.h"
#include "graphics/device/ScreenDrawing.h"
#include "graphics/device/StateEntries.h"
#include "graphics/device/TextureState.h"
#include "graphics/services/CTexture.h"

#include <cstring>

namespace
{

constexpr uint16_t RectIndices[6] = {2, 1, 0, 3, 1, 2};
constexpr int32_t TextureDetailFull = 0x1000;

} // namespace

CGraphQuadRun::CGraphQuadRun(CTexture* texture, uint32_t selector, uint32_t state)
    : m_texture(texture), m_selector(selector), m_state(state)
{
    // The run holds its texture until it is destroyed, because the drawing happens later than the
    // Add that named the texture.
    GraphTextureHold(texture);
}

CGraphQuadRun::~CGraphQuadRun()
{
    GraphTextureDrop(m_texture);
}

CGraphQuads& CGraphQuads::Instance()
{
    static CGraphQuads quads;
    return quads;
}

int32_t CGraphQuads::GetRunCount() const
{
    int32_t count = 0;
    for (const CGraphQuadRun* run = m_head; run != nullptr; run = run->m_next)
        ++count;
    return count;
}

void CGraphQuads::Add(const ScreenVertex* vertices, const uint16_t* indices, int32_t n, int32_t m, CTexture* texture,
                      uint32_t selector)
{
    CTimerScope timer(GetDeviceTimers().quadsAdd);
    // Six indices for every four vertices, the ratio of a rectangle: a capacity of 10000 gives
    // 15000 indices, which is what CreateBuffers allocates for it.
    const int32_t indexCapacity = m_capacity * 3 / 2;
    // A batch has to stay below both capacities, so with a capacity of 10000 one of 9999 vertices
    // passes and one of 10000 is refused. Zero indices are accepted.
    if (n <= 0 || m < 0 || n >= m_capacity || m >= indexCapacity)
    {
        TraceLog("Graphics: a batch of %d vertices and %d indices does not fit the quad buffers\n", n, m);
        return;
    }
    // The flush happens before the total reaches the capacity: 9996 waiting vertices plus 4 new
    // ones draw first. It must come before the run is chosen below, since Draw drops the runs and
    // resets m_current.
    if (m_capacity <= GetVertexCount() + n)
        Draw();
    if (indexCapacity <= GetIndexCount() + m)
        Draw();
    // With texturing off the texture is ignored, so untextured batches with the same selector
    // share a run whatever texture was passed.
    if (GraphTextureState().texturing == 0)
        texture = nullptr;
    // Blend and depth-write state are not compared: a batch that joins a run is drawn with the
    // bits recorded when that run began.
    if (m_current == nullptr || m_current->m_texture != texture || m_current->m_selector != selector)
    {
        const GraphDeviceState& state = GraphDevice();
        const uint32_t bits = (state.blendAdditive != 0 ? CGraphQuadRun::StateAdditive : 0) |
                              (state.blendAlpha != 0 ? CGraphQuadRun::StateAlpha : 0) |
                              (state.depthWrite != 0 ? CGraphQuadRun::StateDepthWrite : 0);
        auto* run = new CGraphQuadRun(texture, selector, bits);
        if (m_current == nullptr)
            m_head = run;
        else
            m_current->m_next = run;
        m_current = run;
    }
    // Taken before the array grows, so it is the position of the first new vertex.
    const int32_t base = GetVertexCount();
    m_current->m_vertexCount += n;
    m_current->m_indexCount += m;
    m_vertices.SetSize(base + n, -1, 0);
    std::memcpy(&m_vertices[base], vertices, static_cast<size_t>(n) * sizeof(ScreenVertex));
    const int32_t indexBase = GetIndexCount();
    m_indices.SetSize(indexBase + m, -1, 0);
    // Indices arrive relative to their own batch and are moved to the shared array: with 8
    // vertices already waiting, index 2 becomes 10.
    for (int32_t i = 0; i < m; ++i)
        m_indices[indexBase + i] = static_cast<uint16_t>(indices[i] + base);
}

void CGraphQuads::AddRect(const ScreenVertex* vertices, CTexture* texture, uint32_t selector)
{
    Add(vertices, RectIndices, 4, 6, texture, selector);
}

void CGraphQuads::Draw()
{
    if (m_vertices.IsEmpty())
        return;
    CTimerScope timer(GetDeviceTimers().quadsDraw);
    GraphDeviceState& state = GraphDevice();
    platform::GfxDevice* device = state.device.get();
    const CurrentTextureState& current = GraphTextureState();
    // Copies are needed because current refers to the live state, which the selections below
    // change. The extra hold keeps the texture alive until it has been selected again.
    CTexture* const savedTexture = current.texture;
    const uint32_t savedSelector = current.selector;
    GraphTextureHold(savedTexture);

    const int32_t vertexCount = GetVertexCount();
    const int32_t indexCount = GetIndexCount();
    // Becomes true only after both arrays have reached the device. If a check or a map fails, no
    // run is drawn, but the batch is still emptied and the state restored.
    bool uploaded = false;
    if (device != nullptr && GraphCheckResource(m_indexBuffer, "quad index buffer") &&
        GraphCheckResource(m_vertexBuffer, "quad vertex buffer"))
    {
        void* indices = device->MapBuffer(m_indexBuffer, 0, static_cast<uint32_t>(indexCount) * 2,
                                          platform::GfxMapMode::Discard);
        if (indices != nullptr)
        {
            std::memcpy(indices, m_indices.GetData(), static_cast<size_t>(indexCount) * 2);
            device->UnmapBuffer(m_indexBuffer);
            void* vertices = device->MapBuffer(m_vertexBuffer, 0,
                                               static_cast<uint32_t>(vertexCount) * sizeof(ScreenVertex),
                                               platform::GfxMapMode::Discard);
            if (vertices != nullptr)
            {
                std::memcpy(vertices, m_vertices.GetData(), static_cast<size_t>(vertexCount) * sizeof(ScreenVertex));
                device->UnmapBuffer(m_vertexBuffer);
                m_verticesDrawn += static_cast<uint32_t>(vertexCount);
                m_indicesDrawn += static_cast<uint32_t>(indexCount);
                uploaded = true;
            }
        }
    }

    RenderStateRecord& record = RenderStates();
    // Colour and alpha are both the texture multiplied by the vertex's diffuse value, with the
    // second stage off.
    record.stage0 = StageState{StageOp::Modulate, StageArg::Texture, StageArg::Diffuse,
                               StageOp::Modulate,  StageArg::Texture, StageArg::Diffuse};
    record.stage1 = Stage1::Disable;
    record.dirty = true;
    // The per-run calls switch these states, so the caller's values are saved here and written
    // back at the end.
    const int32_t additive = state.blendAdditive;
    const int32_t alpha = state.blendAlpha;
    const int32_t depthWrite = state.depthWrite;
    const int32_t texturing = current.texturing;

    // Runs lie one after another in the index buffer: if the first has 6 indices and the second
    // 12, they start at 0 and 6. The indices are already rebased, so the base vertex stays 0.
    int32_t firstIndex = 0;
    for (const CGraphQuadRun* run = m_head; run != nullptr && uploaded; run = run->m_next)
    {
        if (run->m_texture == nullptr)
        {
            GraphTextureEnable(0);
        }
        else
        {
            GraphTextureSelect(run->m_texture, run->m_selector, TextureDetailFull);
            // Filtering and dithering are on only for a texture that has at least one frame.
            const int32_t framed = run->m_texture->GetFrameCount() > 0 ? 1 : 0;
            GraphBilinear(framed);
            GraphDither(framed);
        }
        if ((run->m_state & CGraphQuadRun::StateAdditive) != 0)
            GraphBlendAdd();
        if ((run->m_state & CGraphQuadRun::StateAlpha) != 0)
            GraphBlendAlpha();
        if ((run->m_state & CGraphQuadRun::StateDepthWrite) == 0)
            GraphZWrite(0);
        GraphApplyStates(platform::GfxVertexFormat::Screen);
        CountDraw(run->m_indexCount / 3);
        device->DrawIndexed(platform::GfxPrimitive::Triangles, platform::GfxVertexFormat::Screen, m_vertexBuffer,
                            m_indexBuffer, 0, static_cast<uint32_t>(firstIndex),
                            static_cast<uint32_t>(run->m_indexCount));
        // What the run switched is undone after its draw, so the next run starts with blending
        // off, depth writing on and texturing enabled.
        if ((run->m_state & (CGraphQuadRun::StateAdditive | CGraphQuadRun::StateAlpha)) != 0)
            GraphBlendOff();
        if ((run->m_state & CGraphQuadRun::StateDepthWrite) == 0)
            GraphZWrite(1);
        if (run->m_texture == nullptr)
            GraphTextureEnable(1);
        firstIndex += run->m_indexCount;
    }
    state.trianglesSubmitted += static_cast<uint32_t>(indexCount / 3);
    state.trianglesDrawn += static_cast<uint32_t>(indexCount / 3);
    // Destroying the runs drops their texture holds; the saved texture has its own hold and can
    // still be selected below.
    Clear();

    GraphBilinear(1);
    GraphDither(1);
    if (savedTexture != nullptr)
        GraphTextureSelect(savedTexture, savedSelector, TextureDetailFull);
    else
        GraphTextureSetCurrent(nullptr, savedSelector);
    GraphTextureDrop(savedTexture);
    state.blendAdditive = additive;
    state.blendAlpha = alpha;
    state.depthWrite = depthWrite;
    GraphTextureSetTexturing(texturing);
}

void CGraphQuads::DropRuns()
{
    CGraphQuadRun* run = m_head;
    while (run != nullptr)
    {
        // Read before Release, which may destroy the run and its link with it.
        CGraphQuadRun* next = run->m_next;
        run->Release();
        run = next;
    }
    m_head = nullptr;
    m_current = nullptr;
}

void CGraphQuads::CreateBuffers(int32_t capacity)
{
    // Vertices still waiting are discarded, not drawn, so a caller that needs them must call Draw
    // first. A capacity of 0 leaves no buffers, and Add then refuses every batch.
    ReleaseAll();
    if (capacity >= 0)
        m_capacity = capacity;
    platform::GfxDevice* device = GetGfxDevice();
    if (device == nullptr || m_capacity <= 0)
        return;
    const auto vertices = static_cast<uint32_t>(m_capacity);
    m_vertexBuffer = device->CreateBuffer(platform::GfxBufferKind::Vertex, vertices * platform::GfxScreenVertexSize,
                                          platform::GfxBufferUsage::Dynamic);
    // capacity / 4 quads x 6 indices x 2 bytes.
    m_indexBuffer = device->CreateBuffer(platform::GfxBufferKind::Index, vertices / 4 * 6 * 2,
                                         platform::GfxBufferUsage::Dynamic);
}

void CGraphQuads::Clear()
{
    DropRuns();
    m_vertices.SetSize(0, -1, 0);
    m_indices.SetSize(0, -1, 0);
}

void CGraphQuads::ReleaseAll()
{
    Clear();
    platform::GfxDevice* device = GetGfxDevice();
    for (platform::GfxId* buffer : {&m_vertexBuffer, &m_indexBuffer})
    {
        if (*buffer != 0 && device != nullptr)
            device->ReleaseBuffer(*buffer);
        *buffer = 0;
    }
}
