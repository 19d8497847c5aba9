/*
 * Adds a text log and staged failures to the in-memory device, so a test can check which calls
 * were made and how the caller copes with refusals. Device calls add a line to m_log through
 * Write; those with a result usually run the base version first so that the line can show it.
 * Members such as m_statuses, m_resetFails, m_mapsFail and m_textureBudget decide which calls
 * fail. The latest state, constants, gamma ramp and uploaded pixels are kept beside the log,
 * because the lines hold only part of them.
 */
#include "platform/RecordingGfxDevice.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

namespace platform
{

namespace
{

const char* KindName(GfxBufferKind kind)
{
    return kind == GfxBufferKind::Vertex ? "vertex" : "index";
}

const char* UsageName(GfxBufferUsage usage)
{
    return usage == GfxBufferUsage::Dynamic ? "dynamic" : "static";
}

const char* MapName(GfxMapMode mode)
{
    // Write leaves the switch for the last return, which also serves a value outside the
    // enumeration, so the %s in the log line is given a string in every case. StatusName and
    // FormatName are built the same way.
    switch (mode)
    {
    case GfxMapMode::Discard:
        return "discard";
    case GfxMapMode::NoOverwrite:
        return "nooverwrite";
    case GfxMapMode::Write:
        break;
    }
    return "write";
}

const char* StatusName(GfxStatus status)
{
    switch (status)
    {
    case GfxStatus::Lost:
        return "lost";
    case GfxStatus::NotReset:
        return "notreset";
    case GfxStatus::Ok:
        break;
    }
    return "ok";
}

const char* FormatName(GfxVertexFormat format)
{
    switch (format)
    {
    case GfxVertexFormat::Screen:
        return "screen";
    case GfxVertexFormat::Particle:
        return "particle";
    case GfxVertexFormat::Water:
        return "water";
    case GfxVertexFormat::Mesh:
        return "mesh";
    case GfxVertexFormat::Skin:
        break;
    }
    return "skin";
}

// The log shows the enumerator's bare number, so changing the values of GfxPrimitive changes the
// text of the Draw lines.
int PrimitiveNumber(GfxPrimitive primitive)
{
    return static_cast<int>(primitive);
}

} // namespace

RecordingGfxDevice::RecordingGfxDevice(int32_t width, int32_t height) : NullGfxDevice(width, height) {}

// Takes a printf format whose arguments must match it in type; scoped enumerations are not
// converted by themselves here, which is why callers cast them. A line longer than 255 characters
// is cut, not refused.
void RecordingGfxDevice::Write(const char* format, ...)
{
    char line[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof(line), format, args);
    va_end(args);
    m_log.emplace_back(line);
}

// Lines come back in call order. The match is by characters, not by words: "Draw" also finds the
// DrawIndexed lines, while "Draw " with a blank finds only the plain ones. An empty prefix matches
// every line.
std::vector<std::string> RecordingGfxDevice::LinesStartingWith(const std::string& prefix) const
{
    std::vector<std::string> lines;
    for (const std::string& line : m_log)
    {
        if (line.compare(0, prefix.size(), prefix) == 0)
            lines.push_back(line);
    }
    return lines;
}

int32_t RecordingGfxDevice::CountLines(const std::string& prefix) const
{
    return static_cast<int32_t>(LinesStartingWith(prefix).size());
}

GfxStatus RecordingGfxDevice::TestCooperativeLevel()
{
    GfxStatus status = GfxStatus::Ok;
    // Each call uses up one queued status, and an empty queue means Ok. With Lost and NotReset
    // queued, three calls answer lost, notreset and ok.
    if (!m_statuses.empty())
    {
        status = m_statuses.front();
        m_statuses.pop_front();
    }
    Write("TestCooperativeLevel = %s", StatusName(status));
    return status;
}

bool RecordingGfxDevice::Reset()
{
    // A staged failure skips the base reset altogether. Only a successful reset forgets the
    // recorded textures and uploads, and with them the bytes counted against the budget.
    const bool ok = !m_resetFails && NullGfxDevice::Reset();
    if (ok)
    {
        m_textureBytes = 0;
        m_textureSizes.clear();
        m_uploads.clear();
    }
    Write("Reset = %d", ok ? 1 : 0);
    return ok;
}

GfxId RecordingGfxDevice::CreateBuffer(GfxBufferKind kind, uint32_t bytes, GfxBufferUsage usage)
{
    // A buffer of exactly m_failBufferSize bytes is refused with id 0, without reaching the base
    // device; other sizes go through.
    const GfxId id = bytes == m_failBufferSize ? 0 : NullGfxDevice::CreateBuffer(kind, bytes, usage);
    Write("CreateBuffer %s %u %s = %u", KindName(kind), bytes, UsageName(usage), id);
    return id;
}

void RecordingGfxDevice::ReleaseBuffer(GfxId buffer)
{
    Write("ReleaseBuffer %u", buffer);
    NullGfxDevice::ReleaseBuffer(buffer);
}

void* RecordingGfxDevice::MapBuffer(GfxId buffer, uint32_t offset, uint32_t bytes, GfxMapMode mode)
{
    // A staged failure returns null before the base device learns of the map, so there is nothing
    // to unmap afterwards.
    void* data = m_mapsFail ? nullptr : NullGfxDevice::MapBuffer(buffer, offset, bytes, mode);
    Write("MapBuffer %u %u %u %s = %s", buffer, offset, bytes, MapName(mode), data != nullptr ? "ok" : "null");
    return data;
}

void RecordingGfxDevice::UnmapBuffer(GfxId buffer)
{
    Write("UnmapBuffer %u", buffer);
    NullGfxDevice::UnmapBuffer(buffer);
}

GfxId RecordingGfxDevice::CreateTexture(int32_t width, int32_t height, int32_t levels)
{
    int64_t bytes = 0;
    // Adds up the whole mip chain at 4 bytes a pixel, with no side below 1: 4 x 2 with three
    // levels is 32 + 8 + 4 = 44 bytes. The bound of 32 keeps the shift within the width of the
    // integer, and the 64-bit factor keeps the product from overflowing.
    for (int32_t level = 0; level < levels && level < 32; ++level)
        bytes += int64_t{std::max(1, width >> level)} * std::max(1, height >> level) * 4;
    GfxId id = 0;
    // A negative budget means no limit, and an exact fit is accepted: with 100 allowed and 60 in
    // use, 40 more bytes pass and 44 are refused.
    if (m_textureBudget < 0 || m_textureBytes + bytes <= m_textureBudget)
        id = NullGfxDevice::CreateTexture(width, height, levels);
    // Only textures that were really created are counted, so a refused one takes nothing from the
    // budget.
    if (id != 0)
    {
        m_textureSizes[id] = bytes;
        m_textureBytes += bytes;
    }
    Write("CreateTexture %d %d %d = %u", width, height, levels, id);
    return id;
}

// Returns a copy of the last upload to that level, or an empty vector when none is recorded.
std::vector<uint32_t> RecordingGfxDevice::GetUploadedPixels(GfxId texture, int32_t level) const
{
    const auto found = m_uploads.find({texture, level});
    return found != m_uploads.end() ? found->second : std::vector<uint32_t>();
}

// Cube textures are logged but take no part in the byte budget, so releasing one gives nothing
// back to it.
GfxId RecordingGfxDevice::CreateCubeTexture(int32_t size, int32_t levels)
{
    const GfxId id = NullGfxDevice::CreateCubeTexture(size, levels);
    Write("CreateCubeTexture %d %d = %u", size, levels, id);
    return id;
}

bool RecordingGfxDevice::UploadTexture(GfxId texture, int32_t face, int32_t level, int32_t x, int32_t y,
                                       int32_t width, int32_t height, const uint32_t* pixels)
{
    const bool ok = NullGfxDevice::UploadTexture(texture, face, level, x, y, width, height, pixels);
    // The key is texture and level only, so a later upload to the same level replaces the earlier
    // one, whatever its face or position. The stored vector has the size of the uploaded
    // rectangle, not of the level.
    if (ok)
        m_uploads[{texture, level}].assign(pixels, pixels + static_cast<size_t>(width) * static_cast<size_t>(height));
    Write("UploadTexture %u %d %d %d %d %d %d = %d", texture, face, level, x, y, width, height, ok ? 1 : 0);
    return ok;
}

void RecordingGfxDevice::ReleaseTexture(GfxId texture)
{
    Write("ReleaseTexture %u", texture);
    const auto found = m_textureSizes.find(texture);
    // The bytes are given back only while the record exists, so releasing the same id again does
    // not lower the count twice.
    if (found != m_textureSizes.end())
    {
        m_textureBytes -= found->second;
        m_textureSizes.erase(found);
    }
    // The keys are ordered by texture and then level, so the levels of one texture lie side by
    // side from level 0 on. erase returns the next element, which keeps the loop valid while it
    // removes.
    for (auto it = m_uploads.lower_bound({texture, 0}); it != m_uploads.end() && it->first.first == texture;)
        it = m_uploads.erase(it);
    NullGfxDevice::ReleaseTexture(texture);
}

// The base version has an empty body, so this one only logs. The same holds for the other
// overrides here that do not call the base, whose versions do nothing or just return true; if one
// of them gains behaviour, its override has to call it.
void RecordingGfxDevice::BindTexture(int32_t unit, GfxId texture)
{
    Write("BindTexture %d %u", unit, texture);
}

void RecordingGfxDevice::SetSampler(int32_t unit, const GfxSampler& sampler)
{
    Write("SetSampler %d %d %d %d %d %d %08X", unit, static_cast<int>(sampler.minFilter),
          static_cast<int>(sampler.magFilter), static_cast<int>(sampler.mipFilter), static_cast<int>(sampler.addressU),
          static_cast<int>(sampler.addressV), sampler.borderColor);
}

GfxId RecordingGfxDevice::CreateProgram(const std::string& vertexSource, const std::string& fragmentSource,
                                        std::string& error)
{
    // The test for an empty text is needed because find locates an empty string in any source,
    // which would refuse every program.
    const bool fails = !m_failProgramText.empty() && (vertexSource.find(m_failProgramText) != std::string::npos ||
                                                      fragmentSource.find(m_failProgramText) != std::string::npos);
    const GfxId id = fails ? 0 : NullGfxDevice::CreateProgram(vertexSource, fragmentSource, error);
    if (fails)
        error = "refused";
    Write("CreateProgram = %u", id);
    return id;
}

void RecordingGfxDevice::ReleaseProgram(GfxId program)
{
    Write("ReleaseProgram %u", program);
}

void RecordingGfxDevice::UseProgram(GfxId program)
{
    m_program = program;
    Write("UseProgram %u", program);
}

void RecordingGfxDevice::SetProgramConstants(const GfxProgramConstants& constants)
{
    // The line shows only the fog colour and the alpha reference; the complete set stays in
    // m_constants until the next call.
    m_constants = constants;
    Write("SetProgramConstants %g %g %g %g", static_cast<double>(constants.fogColor[0]),
          static_cast<double>(constants.fogColor[1]), static_cast<double>(constants.fogColor[2]),
          static_cast<double>(constants.alphaRef));
}

void RecordingGfxDevice::SetRenderState(const GfxRenderState& state)
{
    m_state = state;
    // Tests may compare this text, so the order and the labels matter. %06X sets a least width: a
    // fog colour with bits above the lower 24 prints more than six digits.
    Write("SetRenderState blend %d %d %d depth %d %d cull %d alpha %d %d %d fog %d %06X specular %d dither %d",
          state.blendEnable ? 1 : 0, static_cast<int>(state.srcBlend), static_cast<int>(state.dstBlend),
          static_cast<int>(state.depthFunc), state.depthWrite ? 1 : 0, static_cast<int>(state.cull),
          state.alphaTest ? 1 : 0, static_cast<int>(state.alphaFunc), state.alphaRef, state.fogEnable ? 1 : 0,
          state.fogColor, state.specular ? 1 : 0, state.dither ? 1 : 0);
}

void RecordingGfxDevice::SetViewport(const GfxViewport& viewport)
{
    Write("SetViewport %d %d %d %d %g %g", viewport.x, viewport.y, viewport.width, viewport.height,
          static_cast<double>(viewport.minZ), static_cast<double>(viewport.maxZ));
}

bool RecordingGfxDevice::BeginFrame()
{
    Write("BeginFrame");
    return true;
}

void RecordingGfxDevice::Clear(uint32_t flags, uint32_t color, float depth, uint32_t stencil)
{
    Write("Clear %u %08X %g %u", flags, color, static_cast<double>(depth), stencil);
}

void RecordingGfxDevice::Draw(GfxPrimitive primitive, GfxVertexFormat format, GfxId vertexBuffer,
                              uint32_t firstVertex, uint32_t vertexCount)
{
    Write("Draw %d %s %u %u %u", PrimitiveNumber(primitive), FormatName(format), vertexBuffer, firstVertex,
          vertexCount);
}

void RecordingGfxDevice::DrawIndexed(GfxPrimitive primitive, GfxVertexFormat format, GfxId vertexBuffer,
                                     GfxId indexBuffer, int32_t baseVertex, uint32_t firstIndex, uint32_t indexCount)
{
    Write("DrawIndexed %d %s %u %u %d %u %u", PrimitiveNumber(primitive), FormatName(format), vertexBuffer,
          indexBuffer, baseVertex, firstIndex, indexCount);
}

bool RecordingGfxDevice::EndFrame()
{
    Write("EndFrame");
    return true;
}

bool RecordingGfxDevice::Present()
{
    Write("Present");
    return true;
}

void RecordingGfxDevice::SetGammaRamp(const GfxGammaRamp& ramp)
{
    m_gamma = ramp;
    // Only the last entry of each channel is logged; the full ramp is in m_gamma.
    Write("SetGammaRamp %u %u %u", ramp.red[255], ramp.green[255], ramp.blue[255]);
}

void RecordingGfxDevice::SetSwapInterval(int32_t interval)
{
    Write("SetSwapInterval %d", interval);
}

bool RecordingGfxDevice::ReadPixels(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t* pixels)
{
    const bool ok = NullGfxDevice::ReadPixels(x, y, width, height, pixels);
    int32_t screenWidth = 0;
    int32_t screenHeight = 0;
    GetBackBufferSize(screenWidth, screenHeight);
    // A prepared picture replaces the base result only when it has exactly as many pixels as the
    // back buffer; otherwise, as with an empty one, what the base wrote is kept.
    if (ok && m_screen.size() == static_cast<size_t>(screenWidth) * static_cast<size_t>(screenHeight))
    {
        for (int32_t row = 0; row < height; ++row)
        {
            for (int32_t column = 0; column < width; ++column)
                pixels[static_cast<size_t>(row) * static_cast<size_t>(width) + static_cast<size_t>(column)] =
                    m_screen[static_cast<size_t>(y + row) * static_cast<size_t>(screenWidth) +
                             static_cast<size_t>(x + column)];
        }
    }
    Write("ReadPixels %d %d %d %d = %d", x, y, width, height, ok ? 1 : 0);
    return ok;
}

GfxId RecordingGfxDevice::InsertFence()
{
    // The base raises its counter before handing out the number, so ids start at 1. Logging it
    // lets a test pair this line with the later WaitFence and ReleaseFence lines.
    const GfxId fence = NullGfxDevice::InsertFence();
    Write("InsertFence = %u", fence);
    return fence;
}

void RecordingGfxDevice::WaitFence(GfxId fence)
{
    Write("WaitFence %u", fence);
}

void RecordingGfxDevice::ReleaseFence(GfxId fence)
{
    Write("ReleaseFence %u", fence);
}

} // namespace platform
