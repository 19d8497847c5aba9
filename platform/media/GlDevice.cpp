/*
 * Draws through an OpenGL 3.3 core context into an off-screen back buffer, which Present scales
 * into the window through a gamma ramp. Buffers, textures, programs and fences are handed out as
 * ids and looked up in maps, so an unknown id is ignored or reported as a failure. Chosen programs
 * and constants are only stored; they reach OpenGL when a draw sets up its vertices. The bound
 * textures, render state and viewport are remembered as well, because uploads, clears and Present
 * disturb them and must put them back.
 */
#include "platform/media/GlDevice.h"

#include "platform/media/Window.h"

#include <SDL.h>
#include <dlfcn.h>
#include <link.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace platform
{

namespace
{

// Screen vertices: x, y in pixels (y downward, pixel centres on whole numbers), z 0..1 and 1/w; colours are
// 0xAARRGGBB words, read as BGRA bytes. Screen row 0 is the back buffer's first row; Present turns the picture over.
constexpr const char* DrawVertexShader = R"(#version 330 core
layout(location = 0) in vec4 position;
layout(location = 1) in vec4 diffuse;
layout(location = 2) in vec4 specular;
layout(location = 3) in vec2 uv;
uniform vec2 screenSize;
out vec4 vDiffuse;
out vec2 vUv;
void main()
{
    float w = position.w > 0.0 ? 1.0 / position.w : 1.0;
    vec2 ndc = (position.xy + 0.5) / screenSize * 2.0 - 1.0;
    gl_Position = vec4(ndc * w, (position.z * 2.0 - 1.0) * w, w);
    vDiffuse = diffuse;
    vUv = uv;
}
)";

// Used while no created program is chosen. A unit without a texture reads white, so drawing
// without a picture gives the plain vertex colour.
constexpr const char* DrawFragmentShader = R"(#version 330 core
in vec4 vDiffuse;
in vec2 vUv;
uniform sampler2D picture;
out vec4 color;
void main()
{
    color = texture(picture, vUv) * vDiffuse;
}
)";

// The finished frame to the window, each channel through the gamma ramp (entries 0..65280, 65280 = full).
constexpr const char* PresentVertexShader = R"(#version 330 core
out vec2 uv;
void main()
{
    vec2 p = vec2((gl_VertexID << 1) & 2, gl_VertexID & 2);
    uv = vec2(p.x, 1.0 - p.y);
    gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
}
)";

// Each channel is rounded back to its byte and used as the index into the ramp. A 16-bit texel
// reads as value / 65535, so the last factor makes 65280 come out as 1. With the identity ramp,
// byte 128 finds 32768, and 32768 / 65280 equals 128 / 255: the picture is unchanged.
constexpr const char* PresentFragmentShader = R"(#version 330 core
in vec2 uv;
uniform sampler2D scene;
uniform sampler2D ramp;
out vec4 color;
void main()
{
    ivec3 i = ivec3(texture(scene, uv).rgb * 255.0 + 0.5);
    vec3 c = vec3(texelFetch(ramp, ivec2(i.r, 0), 0).r, texelFetch(ramp, ivec2(i.g, 0), 0).g,
                  texelFetch(ramp, ivec2(i.b, 0), 0).b);
    color = vec4(min(c * (65535.0 / 65280.0), 1.0), 1.0);
}
)";

// A tenth of a second. The loops that use it wait again when it runs out, so it is the length of
// one step and not a limit on the whole wait.
constexpr GLuint64 FenceWaitStepNs = 100000000;

// Keeps the OpenGL driver's libraries loaded for the rest of the process: a mode change makes a new context, which
// then need not load the driver again, and leak checkers can still name the driver's own allocations at exit.
void PinGraphicsDrivers()
{
    static bool pinned = false;
    if (pinned)
        return;
    pinned = true;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void*) -> int
        {
            const char* name = info->dlpi_name;
            // The main program is listed with an empty name; returning 0 goes on to the next
            // library.
            if (name == nullptr || *name == '\0')
                return 0;
            for (const char* part : {"_dri.so", "libgallium", "libGLX_mesa", "libEGL_mesa", "libLLVM", "libglapi"})
            {
                if (std::strstr(name, part) != nullptr)
                {
                    // RTLD_NOLOAD only finds a library that is already loaded, and RTLD_NODELETE
                    // then marks it to stay, so the returned handle need not be kept.
                    dlopen(name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
                    break;
                }
            }
            return 0;
        },
        nullptr);
}

GLenum BlendFactor(GfxBlend blend)
{
    switch (blend)
    {
    case GfxBlend::Zero:
        return GL_ZERO;
    case GfxBlend::One:
        return GL_ONE;
    case GfxBlend::SrcAlpha:
        return GL_SRC_ALPHA;
    case GfxBlend::InvSrcAlpha:
        return GL_ONE_MINUS_SRC_ALPHA;
    case GfxBlend::SrcColor:
        return GL_SRC_COLOR;
    case GfxBlend::InvSrcColor:
        return GL_ONE_MINUS_SRC_COLOR;
    case GfxBlend::DestColor:
        return GL_DST_COLOR;
    }
    return GL_ONE;
}

// The table is indexed by the enum's value, so its order has to match GfxCompare from 0 (never) to
// 7 (always). The mask keeps the index inside the eight entries.
GLenum CompareFunc(GfxCompare compare)
{
    static constexpr GLenum Funcs[] = {GL_NEVER,   GL_LESS,     GL_EQUAL,  GL_LEQUAL,
                                       GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
    return Funcs[static_cast<int>(compare) & 7];
}

GLenum PrimitiveMode(GfxPrimitive primitive)
{
    switch (primitive)
    {
    case GfxPrimitive::TriangleStrip:
        return GL_TRIANGLE_STRIP;
    case GfxPrimitive::Lines:
        return GL_LINES;
    case GfxPrimitive::Triangles:
        break;
    }
    return GL_TRIANGLES;
}

// OpenGL puts both choices in one value: the first word of the name is the filter within a level,
// the one after MIPMAP the filter between levels. With no mip filter, only the base level is read.
GLint FilterOf(GfxFilter filter, GfxFilter mip)
{
    const bool linear = filter == GfxFilter::Linear;
    switch (mip)
    {
    case GfxFilter::None:
        return linear ? GL_LINEAR : GL_NEAREST;
    case GfxFilter::Point:
        return linear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
    case GfxFilter::Linear:
        break;
    }
    return linear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
}

GLint AddressOf(GfxAddress address)
{
    switch (address)
    {
    case GfxAddress::Clamp:
        return GL_CLAMP_TO_EDGE;
    case GfxAddress::Border:
        return GL_CLAMP_TO_BORDER;
    case GfxAddress::Wrap:
        break;
    }
    return GL_REPEAT;
}

// Halves the size once a level but stops at 1, since the sides of an oblong texture run out at
// different levels: 64 x 16 at level 5 is 2 x 1.
int32_t LevelExtent(int32_t size, int32_t level)
{
    return std::max(size >> level, 1);
}

} // namespace

std::unique_ptr<GlDevice> GlDevice::Create(const GfxDeviceConfig& config, std::string& error)
{
    std::unique_ptr<GlDevice> device(new GlDevice);
    // When Init fails, the half-made device is destroyed on return, so the destructor has to cope
    // with a set-up that stopped at any step.
    if (!device->Init(config, error))
        return nullptr;
    return device;
}

// The order is fixed: the context comes first, then the function table, then the version check,
// and only then the objects. An early return leaves the reason in error and the clean-up to the
// destructor.
bool GlDevice::Init(const GfxDeviceConfig& config, std::string& error)
{
    if (config.window == nullptr || !config.window->IsOpen())
    {
        error = "there is no window to draw in";
        return false;
    }
    if (!config.window->HasOpenGL())
    {
        error = std::string("the window system offers no OpenGL window (") + SDL_GetCurrentVideoDriver() + ")";
        return false;
    }
    m_window = config.window->GetNativeHandle();
    // Mesa reads this variable when it chooses its driver, so it has to be set before the context
    // is made.
    if (config.software)
        SDL_setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    m_context = SDL_GL_CreateContext(static_cast<SDL_Window*>(m_window));
    if (m_context == nullptr)
    {
        error = std::string("the driver cannot make an OpenGL 3.3 core context (") + SDL_GetError() + ")";
        return false;
    }
    SDL_GL_MakeCurrent(static_cast<SDL_Window*>(m_window), m_context);
    // Called once a context exists, because only then are the driver's libraries loaded and can be
    // found.
    PinGraphicsDrivers();
    const char* missing = "";
    if (!gl.Load(&SDL_GL_GetProcAddress, missing))
    {
        error = std::string("the driver lacks ") + missing;
        return false;
    }
    GLint major = 0;
    GLint minor = 0;
    gl.GetIntegerv(GL_MAJOR_VERSION, &major);
    gl.GetIntegerv(GL_MINOR_VERSION, &minor);
    const char* renderer = reinterpret_cast<const char*>(gl.GetString(GL_RENDERER));
    const char* version = reinterpret_cast<const char*>(gl.GetString(GL_VERSION));
    m_rendererName = std::string(renderer != nullptr ? renderer : "?") + ", OpenGL " + (version != nullptr ? version : "?");
    // 3.2 is refused, while 3.3 and 4.0 pass.
    if (major < 3 || (major == 3 && minor < 3))
    {
        error = "the driver offers only OpenGL " + std::to_string(major) + "." + std::to_string(minor);
        return false;
    }
    // Storage for a whole mip chain in one allocation, where the driver has it, instead of one image per level.
    if (major > 4 || (major == 4 && minor >= 2) || SDL_GL_ExtensionSupported("GL_ARB_texture_storage") == SDL_TRUE)
        gl.TexStorage2D = reinterpret_cast<PFNGLTEXSTORAGE2DPROC>(SDL_GL_GetProcAddress("glTexStorage2D"));
    GLint maxTexture = 0;
    gl.GetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTexture);
    // The smaller of the two counts: a driver that allows 16384 is still held to 8192.
    // CreateTexture and CreateCubeTexture refuse larger sizes.
    m_caps.maxTextureSize = std::min<int32_t>(maxTexture, 8192);

    // A windowed device skips both calls and counts as shown. The desktop variant takes no size,
    // so the back buffer's size need not match the screen; Present scales it.
    const bool shown = !config.fullScreen ||
                       (config.desktopFullScreen
                            ? config.window->SetDesktopFullScreen()
                            : config.window->SetFullScreen(true, config.width, config.height, config.refreshRate));
    if (!shown)
    {
        error = std::string("full screen refused: ") + SDL_GetError();
        return false;
    }
    m_windowId = config.window->GetId();
    SetSwapInterval(config.swapInterval);
    m_width = config.width;
    m_height = config.height;
    // Needs m_width and m_height from just above, as the back buffer's storage is made in that
    // size.
    if (!MakeBackBuffer(error) || !MakePrograms(error))
        return false;

    gl.GenVertexArrays(1, &m_vertexArray);
    // The core profile draws only with a vertex array bound, even when the shader reads no
    // attributes, as in Present. This one stays without any.
    gl.GenVertexArrays(1, &m_emptyArray);
    gl.GenSamplers(TextureUnits, m_samplers);
    for (int32_t unit = 0; unit < TextureUnits; ++unit)
    {
        // A sampler object overrides the filter and wrap settings of whatever texture is on its
        // unit, so these settings belong to the unit and not to the texture.
        SetSampler(unit, GfxSampler());
        gl.BindSampler(static_cast<GLuint>(unit), m_samplers[unit]);
        BindTexture(unit, 0);
    }
    GfxGammaRamp identity;
    // Entry 255 is 255 * 256 = 65280, which the present shader takes as full brightness.
    for (int32_t i = 0; i < 256; ++i)
        identity.red[i] = identity.green[i] = identity.blue[i] = static_cast<uint16_t>(i * 256);
    SetGammaRamp(identity);
    SetViewport({0, 0, m_width, m_height, 0.0f, 1.0f});
    ApplyRenderState();
    // OpenGL keeps an error until it is asked for, so this one check covers the set-up calls
    // above.
    if (gl.GetError() != GL_NO_ERROR)
    {
        error = "the driver refused the device's set-up";
        return false;
    }
    return true;
}

// Makes the colour texture and the depth and stencil storage that frames are drawn into, the gamma
// ramp's texture and the white texture. The colour part is a texture and not a renderbuffer
// because Present samples it.
bool GlDevice::MakeBackBuffer(std::string& error)
{
    gl.GenTextures(1, &m_colorTexture);
    gl.BindTexture(GL_TEXTURE_2D, m_colorTexture);
    gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, m_width, m_height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    gl.GenRenderbuffers(1, &m_depthStencil);
    gl.BindRenderbuffer(GL_RENDERBUFFER, m_depthStencil);
    gl.RenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, m_width, m_height);
    gl.GenFramebuffers(1, &m_framebuffer);
    gl.BindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
    gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_colorTexture, 0);
    gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, m_depthStencil);
    if (gl.CheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
    {
        error = "the back buffer cannot be made";
        return false;
    }
    gl.GenTextures(1, &m_gammaTexture);
    gl.BindTexture(GL_TEXTURE_2D, m_gammaTexture);
    // Sixteen bits a channel hold the ramp's entries without rounding. The contents are undefined
    // until SetGammaRamp fills them later in Init.
    gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGB16, 256, 1, 0, GL_RGB, GL_UNSIGNED_SHORT, nullptr);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    // What a unit without a texture reads.
    const uint32_t white = 0xFFFFFFFF;
    gl.GenTextures(1, &m_whiteTexture);
    gl.BindTexture(GL_TEXTURE_2D, m_whiteTexture);
    gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, &white);
    // The units' samplers may ask for mip levels. Ending the chain at level 0 makes this single
    // level complete; an incomplete texture would read black instead of white.
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    gl.BindTexture(GL_TEXTURE_2D, 0);
    return true;
}

// Compiles and links a program and returns its name, or 0 with the driver's log in error. Shaders
// and programs that failed are deleted before returning, so the caller has nothing to clean up.
GLuint GlDevice::Link(const std::string& vertexSource, const std::string& fragmentSource, std::string& error)
{
    auto compile = [&](GLenum kind, const std::string& text) -> GLuint
    {
        const GLuint shader = gl.CreateShader(kind);
        const char* source = text.c_str();
        gl.ShaderSource(shader, 1, &source, nullptr);
        gl.CompileShader(shader);
        GLint ok = 0;
        gl.GetShaderiv(shader, GL_COMPILE_STATUS, &ok);
        if (ok == 0)
        {
            char log[512] = {};
            gl.GetShaderInfoLog(shader, sizeof(log), nullptr, log);
            error = std::string("a shader does not compile: ") + log;
            gl.DeleteShader(shader);
            return 0;
        }
        return shader;
    };
    const GLuint vertex = compile(GL_VERTEX_SHADER, vertexSource);
    // The second shader is not tried after the first has failed, so error keeps the log of the
    // first.
    const GLuint fragment = vertex != 0 ? compile(GL_FRAGMENT_SHADER, fragmentSource) : 0;
    if (fragment == 0)
    {
        if (vertex != 0)
            gl.DeleteShader(vertex);
        return 0;
    }
    const GLuint program = gl.CreateProgram();
    gl.AttachShader(program, vertex);
    gl.AttachShader(program, fragment);
    gl.LinkProgram(program);
    // The shaders are still attached, so OpenGL only marks them here and frees them together with
    // the program.
    gl.DeleteShader(vertex);
    gl.DeleteShader(fragment);
    GLint ok = 0;
    gl.GetProgramiv(program, GL_LINK_STATUS, &ok);
    if (ok == 0)
    {
        char log[512] = {};
        gl.GetProgramInfoLog(program, sizeof(log), nullptr, log);
        error = std::string("a shader program does not link: ") + log;
        gl.DeleteProgram(program);
        return 0;
    }
    // Samplers: the picture on unit 0, a mask on unit 1.
    gl.UseProgram(program);
    // Uniforms are set on the program in use, hence the UseProgram around them. A program without
    // one of these names gives location -1, which OpenGL ignores.
    gl.Uniform1i(gl.GetUniformLocation(program, "picture"), 0);
    gl.Uniform1i(gl.GetUniformLocation(program, "mask"), 1);
    // A cube on unit 2 (the water's sky).
    gl.Uniform1i(gl.GetUniformLocation(program, "sky"), 2);
    gl.UseProgram(0);
    return program;
}

// Looks the uniforms up once, so a draw need not search by name. A uniform the program lacks, or
// declares but does not use, gets -1, and SetupVertexArray tells from that what to skip.
GlDevice::Program GlDevice::Describe(GLuint name)
{
    Program program;
    program.name = name;
    program.screenSize = gl.GetUniformLocation(name, "screenSize");
    program.fogColor = gl.GetUniformLocation(name, "fogColor");
    program.alphaRef = gl.GetUniformLocation(name, "alphaRef");
    program.viewProjection = gl.GetUniformLocation(name, "viewProjection");
    program.view = gl.GetUniformLocation(name, "view");
    program.reflection = gl.GetUniformLocation(name, "reflection");
    program.viewportMap = gl.GetUniformLocation(name, "viewportMap");
    program.depthMap = gl.GetUniformLocation(name, "depthMap");
    program.textureFactor = gl.GetUniformLocation(name, "textureFactor");
    program.registers = gl.GetUniformLocation(name, "c");
    return program;
}

bool GlDevice::MakePrograms(std::string& error)
{
    const GLuint draw = Link(DrawVertexShader, DrawFragmentShader, error);
    if (draw == 0)
        return false;
    // Kept outside m_programs, so it has no id: ReleaseProgram cannot remove it, and it is there
    // whenever no other program applies.
    m_drawProgram = Describe(draw);
    m_presentProgram = Link(PresentVertexShader, PresentFragmentShader, error);
    if (m_presentProgram == 0)
        return false;
    gl.UseProgram(m_presentProgram);
    // Link assigns units only to its own three names, so these two are set here. They have to
    // agree with the units Present binds: the frame on 0, the ramp on 1.
    gl.Uniform1i(gl.GetUniformLocation(m_presentProgram, "scene"), 0);
    gl.Uniform1i(gl.GetUniformLocation(m_presentProgram, "ramp"), 1);
    gl.UseProgram(0);
    return true;
}

GfxId GlDevice::CreateProgram(const std::string& vertexSource, const std::string& fragmentSource, std::string& error)
{
    const GLuint name = Link(vertexSource, fragmentSource, error);
    if (name == 0)
        return 0;
    const GfxId id = NewId();
    m_programs[id] = Describe(name);
    return id;
}

void GlDevice::ReleaseProgram(GfxId program)
{
    const auto found = m_programs.find(program);
    if (found == m_programs.end())
        return;
    gl.DeleteProgram(found->second.name);
    m_programs.erase(found);
    // Draws go back to the built-in program when the chosen one is released.
    if (m_currentProgram == program)
        m_currentProgram = 0;
}

// Only notes the choice; the next draw puts the program into use. An unknown id, 0 included,
// selects the built-in program.
void GlDevice::UseProgram(GfxId program)
{
    m_currentProgram = m_programs.count(program) != 0 ? program : 0;
}

void GlDevice::SetProgramConstants(const GfxProgramConstants& constants)
{
    // Copied, so the caller may change its own set afterwards. The values go to whichever program
    // the following draws use.
    m_constants = constants;
}

GlDevice::~GlDevice()
{
    if (m_context == nullptr)
        return;
    // Deleting acts on the current context, which may be another one or none by now.
    SDL_GL_MakeCurrent(static_cast<SDL_Window*>(m_window), m_context);
    // Init may have stopped before the function table was loaded; then there are no objects to
    // delete and only the context goes.
    if (gl.DeleteSync != nullptr)
    {
        for (auto& [id, fence] : m_fences)
            gl.DeleteSync(fence);
        for (auto& [id, buffer] : m_buffers)
        {
            // The buffer's present name is one of its copies, so deleting the copies covers it.
            for (size_t i = 0; i < buffer.copies.size(); ++i)
            {
                gl.DeleteBuffers(1, &buffer.copies[i]);
                if (buffer.used[i] != nullptr)
                    gl.DeleteSync(buffer.used[i]);
            }
        }
        for (auto& [id, texture] : m_textures)
            gl.DeleteTextures(1, &texture.name);
        for (const Texture& texture : m_spareTextures)
            gl.DeleteTextures(1, &texture.name);
        gl.DeleteSamplers(TextureUnits, m_samplers);
        gl.DeleteVertexArrays(1, &m_vertexArray);
        gl.DeleteVertexArrays(1, &m_emptyArray);
        for (auto& [id, program] : m_programs)
            gl.DeleteProgram(program.name);
        gl.DeleteProgram(m_drawProgram.name);
        gl.DeleteProgram(m_presentProgram);
        gl.DeleteTextures(1, &m_whiteTexture);
        gl.DeleteFramebuffers(1, &m_framebuffer);
        gl.DeleteRenderbuffers(1, &m_depthStencil);
        gl.DeleteTextures(1, &m_colorTexture);
        gl.DeleteTextures(1, &m_gammaTexture);
    }
    // The context is detached before it is deleted. The window stays: it was handed in by the
    // configuration and is not destroyed here.
    SDL_GL_MakeCurrent(static_cast<SDL_Window*>(m_window), nullptr);
    SDL_GL_DeleteContext(m_context);
}

void GlDevice::GetBackBufferSize(int32_t& width, int32_t& height) const
{
    width = m_width;
    height = m_height;
}

GfxId GlDevice::CreateBuffer(GfxBufferKind kind, uint32_t bytes, GfxBufferUsage usage)
{
    if (bytes == 0)
        return 0;
    Buffer buffer;
    buffer.target = kind == GfxBufferKind::Vertex ? GL_ARRAY_BUFFER : GL_ELEMENT_ARRAY_BUFFER;
    buffer.bytes = bytes;
    buffer.usage = usage == GfxBufferUsage::Dynamic ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW;
    // The index buffer binding is part of the bound vertex array. Unbinding first keeps the bind
    // below from changing an array used for drawing.
    gl.BindVertexArray(0);
    gl.GenBuffers(1, &buffer.name);
    gl.BindBuffer(buffer.target, buffer.name);
    gl.BufferData(buffer.target, bytes, nullptr, buffer.usage);
    // Storage that cannot be had shows only as an OpenGL error, so it is asked for here; the
    // buffer is then dropped and the caller gets 0.
    if (gl.GetError() != GL_NO_ERROR)
    {
        gl.DeleteBuffers(1, &buffer.name);
        return 0;
    }
    // copies and used run in parallel: used[i] is the fence behind the last draws from copies[i],
    // or null when there is none to wait for.
    buffer.copies.push_back(buffer.name);
    buffer.used.push_back(nullptr);
    const GfxId id = NewId();
    m_buffers[id] = buffer;
    return id;
}

void GlDevice::ReleaseBuffer(GfxId buffer)
{
    const auto found = m_buffers.find(buffer);
    if (found == m_buffers.end())
        return;
    for (size_t i = 0; i < found->second.copies.size(); ++i)
    {
        gl.DeleteBuffers(1, &found->second.copies[i]);
        if (found->second.used[i] != nullptr)
            gl.DeleteSync(found->second.used[i]);
    }
    m_buffers.erase(found);
}

// Moves a dynamic buffer on to storage the GPU has finished with, going round a ring of copies
// that grows only when the next one is still being read. With the single copy A busy, B goes in at
// index 0, giving B, A; at the next discard A is looked at first, and if it is still busy, C goes
// between them, giving B, C, A. A new copy thus stands before the oldest one.
void GlDevice::MoveToFreeStorage(Buffer& buffer)
{
    if (buffer.used[buffer.current] != nullptr)
        gl.DeleteSync(buffer.used[buffer.current]);
    // Marks the end of the commands given so far, which include the draws that read the current
    // copy.
    buffer.used[buffer.current] = gl.FenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    const size_t next = (buffer.current + 1) % buffer.copies.size();
    // A reference into the vector: it may not be used after the insert below, which can move the
    // elements.
    GLsync& fence = buffer.used[next];
    // A wait of zero length only asks whether the fence has been passed.
    const bool busy = fence != nullptr && gl.ClientWaitSync(fence, 0, 0) == GL_TIMEOUT_EXPIRED;
    if (busy && buffer.copies.size() < MaxCopies)
    {
        GLuint name = 0;
        gl.GenBuffers(1, &name);
        gl.BindBuffer(buffer.target, name);
        gl.BufferData(buffer.target, buffer.bytes, nullptr, buffer.usage);
        buffer.copies.insert(buffer.copies.begin() + static_cast<std::ptrdiff_t>(next), name);
        buffer.used.insert(buffer.used.begin() + static_cast<std::ptrdiff_t>(next), nullptr);
    }
    else if (fence != nullptr)
    {
        // Reached when the ring is full, or when the copy is already free and the wait ends at
        // once. The flush bit sends the fence to the GPU; a fence still in the queue might
        // otherwise never be passed.
        while (gl.ClientWaitSync(fence, GL_SYNC_FLUSH_COMMANDS_BIT, FenceWaitStepNs) == GL_TIMEOUT_EXPIRED)
        {
        }
        gl.DeleteSync(fence);
        fence = nullptr;
    }
    buffer.current = next;
    // Maps and draws go by name, so it has to follow current.
    buffer.name = buffer.copies[next];
}

// Maps a range for writing and returns null for an unknown id, a second map, an empty or too long
// range, or a refusal by the driver. In a mode other than Discard and NoOverwrite, OpenGL itself
// waits for draws that still use the buffer.
void* GlDevice::MapBuffer(GfxId buffer, uint32_t offset, uint32_t bytes, GfxMapMode mode)
{
    const auto found = m_buffers.find(buffer);
    // The offset is tested before it is subtracted, so the unsigned difference cannot wrap. In a
    // buffer of 100 bytes, offset 60 leaves 40, and a request for 50 is refused.
    if (found == m_buffers.end() || found->second.mapped || bytes == 0 || offset > found->second.bytes ||
        bytes > found->second.bytes - offset)
        return nullptr;
    GLbitfield access = GL_MAP_WRITE_BIT;
    gl.BindVertexArray(0);
    if (mode == GfxMapMode::Discard)
    {
        // The draws already given keep the old storage; the map gets storage the device no longer reads.
        if (found->second.usage == GL_DYNAMIC_DRAW)
        {
            MoveToFreeStorage(found->second);
            // No synchronisation is needed, since the fence of this storage has been passed or it
            // is new.
            access |= GL_MAP_UNSYNCHRONIZED_BIT | GL_MAP_INVALIDATE_RANGE_BIT;
        }
        else
        {
            // For a static buffer the driver is told that the old contents are not wanted, and it
            // may supply other storage itself.
            access |= GL_MAP_INVALIDATE_BUFFER_BIT;
        }
    }
    else if (mode == GfxMapMode::NoOverwrite)
    {
        // Nothing here checks for draws in progress: the caller must write only to parts that no
        // earlier draw still reads.
        access |= GL_MAP_UNSYNCHRONIZED_BIT | GL_MAP_INVALIDATE_RANGE_BIT;
    }
    gl.BindBuffer(found->second.target, found->second.name);
    void* data = gl.MapBufferRange(found->second.target, offset, bytes, access);
    // Draws and further maps are refused while this is set. A failed map leaves it clear, so the
    // buffer stays usable.
    found->second.mapped = data != nullptr;
    return data;
}

void GlDevice::UnmapBuffer(GfxId buffer)
{
    const auto found = m_buffers.find(buffer);
    if (found == m_buffers.end() || !found->second.mapped)
        return;
    gl.BindVertexArray(0);
    // This is still the storage that was mapped, because MapBuffer turns away a mapped buffer
    // before it could move to another copy.
    gl.BindBuffer(found->second.target, found->second.name);
    gl.UnmapBuffer(found->second.target);
    found->second.mapped = false;
}

// Counts four bytes a texel over the levels: 8 x 4 with 3 levels is 32 + 8 + 2 = 42 texels, so 168
// bytes. A cube's other faces are left out, which does no harm as only 2D textures are kept as
// spares.
int64_t GlDevice::TextureBytes(const Texture& texture)
{
    int64_t bytes = 0;
    for (int32_t level = 0; level < texture.levels; ++level)
        bytes += int64_t{LevelExtent(texture.width, level)} * LevelExtent(texture.height, level) * 4;
    return bytes;
}

bool GlDevice::UsesTextureStorage(int32_t width, int32_t height, int32_t levels) const
{
    // Immutable storage refuses more levels than the chain down to 1 x 1 has; such requests take one image a level.
    int32_t chain = 1;
    // The longer side decides: 256 x 64 is halved 8 times down to 1, so its chain has 9 levels.
    for (int32_t side = std::max(width, height); side > 1; side >>= 1)
        ++chain;
    return gl.TexStorage2D != nullptr && levels <= chain;
}

// Gives a texture with undefined contents, whether new or reused, so the caller has to upload each
// level it will read. Returns 0 for sizes or level counts out of range.
GfxId GlDevice::CreateTexture(int32_t width, int32_t height, int32_t levels)
{
    if (width <= 0 || height <= 0 || levels <= 0 || width > m_caps.maxTextureSize || height > m_caps.maxTextureSize)
        return 0;
    Texture texture{0, GL_TEXTURE_2D, width, height, levels};
    // A spare of the same shape is taken as it is (its contents are those of the texture released last).
    for (auto spare = m_spareTextures.rbegin(); spare != m_spareTextures.rend(); ++spare)
    {
        if (spare->width != width || spare->height != height || spare->levels != levels)
            continue;
        texture = *spare;
        m_spareBytes -= TextureBytes(texture);
        // A reverse iterator's base is the element after the one it refers to, so stepping on once
        // first gives this spare's own position. The erase ends the use of the iterators, and the
        // function returns without going round again.
        m_spareTextures.erase(std::next(spare).base());
        const GfxId id = NewId();
        m_textures[id] = texture;
        return id;
    }
    gl.GenTextures(1, &texture.name);
    gl.ActiveTexture(GL_TEXTURE0);
    gl.BindTexture(GL_TEXTURE_2D, texture.name);
    if (UsesTextureStorage(width, height, levels))
        gl.TexStorage2D(GL_TEXTURE_2D, levels, GL_RGBA8, width, height);
    else
    {
        for (int32_t level = 0; level < levels; ++level)
            gl.TexImage2D(GL_TEXTURE_2D, level, GL_RGBA8, LevelExtent(width, level), LevelExtent(height, level), 0,
                          GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    }
    // The chain may stop before 1 x 1. Without this limit OpenGL would expect the remaining levels
    // and treat the texture as incomplete.
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, levels - 1);
    const auto bound = m_textures.find(m_boundTextures[0]);
    gl.BindTexture(GL_TEXTURE_2D, bound != m_textures.end() ? bound->second.name : 0);
    const GfxId id = NewId();
    m_textures[id] = texture;
    return id;
}

// The cube counterpart of CreateTexture, with square faces and no reuse of released textures.
GfxId GlDevice::CreateCubeTexture(int32_t size, int32_t levels)
{
    if (size <= 0 || levels <= 0 || size > m_caps.maxTextureSize)
        return 0;
    Texture texture{0, GL_TEXTURE_CUBE_MAP, size, size, levels};
    gl.GenTextures(1, &texture.name);
    gl.ActiveTexture(GL_TEXTURE0);
    gl.BindTexture(GL_TEXTURE_CUBE_MAP, texture.name);
    if (UsesTextureStorage(size, size, levels))
        gl.TexStorage2D(GL_TEXTURE_CUBE_MAP, levels, GL_RGBA8, size, size);
    else
    {
        // The six face targets are consecutive numbers from positive X: +X, -X, +Y, -Y, +Z, -Z.
        // UploadTexture counts its face argument in the same order.
        for (int32_t face = 0; face < 6; ++face)
        {
            for (int32_t level = 0; level < levels; ++level)
                gl.TexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, level, GL_RGBA8, LevelExtent(size, level),
                              LevelExtent(size, level), 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        }
    }
    gl.TexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAX_LEVEL, levels - 1);
    gl.BindTexture(GL_TEXTURE_CUBE_MAP, 0);
    const GfxId id = NewId();
    m_textures[id] = texture;
    return id;
}

// Replaces a rectangle of one level, and of one face for a cube. The pixels are packed without
// gaps between rows, with bytes in the order R, G, B, A, unlike the vertex colours.
bool GlDevice::UploadTexture(GfxId texture, int32_t face, int32_t level, int32_t x, int32_t y, int32_t width,
                             int32_t height, const uint32_t* pixels)
{
    const auto found = m_textures.find(texture);
    if (found == m_textures.end() || pixels == nullptr || level < 0 || level >= found->second.levels)
        return false;
    const Texture& t = found->second;
    const int32_t faces = t.target == GL_TEXTURE_CUBE_MAP ? 6 : 1;
    const int32_t w = LevelExtent(t.width, level);
    const int32_t h = LevelExtent(t.height, level);
    // The limits are those of the level, not of the whole texture: level 2 of a 64-wide texture is
    // 16 wide, so a width of 8 allows x up to 8. Subtracting the width instead of adding it to x
    // avoids an overflow.
    if (face < 0 || face >= faces || x < 0 || y < 0 || width <= 0 || height <= 0 || x > w - width || y > h - height)
        return false;
    gl.ActiveTexture(GL_TEXTURE0);
    gl.BindTexture(t.target, t.name);
    gl.PixelStorei(GL_UNPACK_ALIGNMENT, 4);
    const GLenum target = t.target == GL_TEXTURE_CUBE_MAP ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + face : GL_TEXTURE_2D;
    gl.TexSubImage2D(target, level, x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    // A unit has separate bindings for 2D and cube textures, so a cube has to be unbound by its
    // own target before the texture that belongs on unit 0 is put back.
    gl.BindTexture(t.target, 0);
    BindTexture(0, m_boundTextures[0]);
    return true;
}

// Takes the id out of use at once but may keep the OpenGL texture as a spare, so that
// CreateTexture can reuse its storage. Cubes and textures larger than the whole allowance for
// spares are deleted.
void GlDevice::ReleaseTexture(GfxId texture)
{
    const auto found = m_textures.find(texture);
    if (found == m_textures.end())
        return;
    // A copy, because erasing the map entry ends the life of the original.
    const Texture released = found->second;
    m_textures.erase(found);
    const int64_t bytes = TextureBytes(released);
    const bool kept = released.target == GL_TEXTURE_2D && bytes <= SpareTextureBytes;
    for (int32_t unit = 0; unit < TextureUnits; ++unit)
    {
        if (m_boundTextures[unit] != texture)
            continue;
        m_boundTextures[unit] = 0;
        // As deleting it would: the unit is left without a texture.
        if (kept)
        {
            gl.ActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
            gl.BindTexture(GL_TEXTURE_2D, 0);
            gl.ActiveTexture(GL_TEXTURE0);
        }
    }
    if (!kept)
    {
        gl.DeleteTextures(1, &released.name);
        return;
    }
    // The spares that have waited longest stand at the front and go first. The loop makes enough
    // room in the end, as bytes alone is within the allowance.
    while (!m_spareTextures.empty() && m_spareBytes + bytes > SpareTextureBytes)
    {
        gl.DeleteTextures(1, &m_spareTextures.front().name);
        m_spareBytes -= TextureBytes(m_spareTextures.front());
        m_spareTextures.erase(m_spareTextures.begin());
    }
    m_spareTextures.push_back(released);
    m_spareBytes += bytes;
}

// Notes the id so that later calls can restore the unit, and binds the white texture for an
// unknown id. Unit 0 is left active, as other methods bind to it without choosing it first.
void GlDevice::BindTexture(int32_t unit, GfxId texture)
{
    if (unit < 0 || unit >= TextureUnits)
        return;
    const auto found = m_textures.find(texture);
    m_boundTextures[unit] = found != m_textures.end() ? texture : 0;
    gl.ActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
    if (found != m_textures.end())
        gl.BindTexture(found->second.target, found->second.name);
    else
        gl.BindTexture(GL_TEXTURE_2D, m_whiteTexture);
    gl.ActiveTexture(GL_TEXTURE0);
}

void GlDevice::SetSampler(int32_t unit, const GfxSampler& sampler)
{
    if (unit < 0 || unit >= TextureUnits)
        return;
    const GLuint s = m_samplers[unit];
    gl.SamplerParameteri(s, GL_TEXTURE_MIN_FILTER, FilterOf(sampler.minFilter, sampler.mipFilter));
    gl.SamplerParameteri(s, GL_TEXTURE_MAG_FILTER, sampler.magFilter == GfxFilter::Linear ? GL_LINEAR : GL_NEAREST);
    gl.SamplerParameteri(s, GL_TEXTURE_WRAP_S, AddressOf(sampler.addressU));
    gl.SamplerParameteri(s, GL_TEXTURE_WRAP_T, AddressOf(sampler.addressV));
    const uint32_t c = sampler.borderColor;
    // Splits 0xAARRGGBB into red, green, blue, alpha from 0 to 1: 0x80FF0000 gives 1, 0, 0 and
    // about 0.5.
    const GLfloat border[4] = {static_cast<float>((c >> 16) & 0xFF) / 255.0f, static_cast<float>((c >> 8) & 0xFF) / 255.0f,
                               static_cast<float>(c & 0xFF) / 255.0f, static_cast<float>(c >> 24) / 255.0f};
    gl.SamplerParameterfv(s, GL_TEXTURE_BORDER_COLOR, border);
}

void GlDevice::SetRenderState(const GfxRenderState& state)
{
    m_state = state;
    ApplyRenderState();
}

// Sends the whole stored state, not just what changed, so Clear and Present can alter masks and
// switches and call this to put them back.
void GlDevice::ApplyRenderState()
{
    if (m_state.blendEnable)
        gl.Enable(GL_BLEND);
    else
        gl.Disable(GL_BLEND);
    gl.BlendFunc(BlendFactor(m_state.srcBlend), BlendFactor(m_state.dstBlend));
    // Left on even for draws that should ignore depth, which use the compare function "always":
    // with the test off, OpenGL would not write depth either.
    gl.Enable(GL_DEPTH_TEST);
    gl.DepthFunc(CompareFunc(m_state.depthFunc));
    gl.DepthMask(m_state.depthWrite ? GL_TRUE : GL_FALSE);
    // The back buffer holds the screen with row 0 first, so screen winding is OpenGL's winding.
    gl.FrontFace(GL_CCW);
    if (m_state.cull == GfxCull::None)
    {
        gl.Disable(GL_CULL_FACE);
    }
    else
    {
        gl.Enable(GL_CULL_FACE);
        // Counter-clockwise triangles are the front, so dropping clockwise ones means culling the
        // back.
        gl.CullFace(m_state.cull == GfxCull::Clockwise ? GL_BACK : GL_FRONT);
    }
    const GLboolean write = m_state.colorWrite ? GL_TRUE : GL_FALSE;
    gl.ColorMask(write, write, write, write);
}

void GlDevice::SetViewport(const GfxViewport& viewport)
{
    gl.Viewport(viewport.x, viewport.y, viewport.width, viewport.height);
    gl.DepthRange(viewport.minZ, viewport.maxZ);
    // Remembered for Present, which sets a viewport of its own and then restores this one.
    m_viewport = viewport;
}

bool GlDevice::BeginFrame()
{
    SDL_GL_MakeCurrent(static_cast<SDL_Window*>(m_window), m_context);
    gl.BindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
    return true;
}

// Clears the chosen parts of the whole back buffer, as the viewport does not limit a clear.
void GlDevice::Clear(uint32_t flags, uint32_t color, float depth, uint32_t stencil)
{
    GLbitfield mask = 0;
    if ((flags & GfxClearTarget) != 0)
    {
        mask |= GL_COLOR_BUFFER_BIT;
        // The write masks apply to clears too, so a render state with writing turned off would
        // leave the buffer as it was. ApplyRenderState at the end brings the masks back.
        gl.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        gl.ClearColor(static_cast<float>((color >> 16) & 0xFF) / 255.0f, static_cast<float>((color >> 8) & 0xFF) / 255.0f,
                      static_cast<float>(color & 0xFF) / 255.0f, static_cast<float>(color >> 24) / 255.0f);
    }
    if ((flags & GfxClearDepth) != 0)
    {
        mask |= GL_DEPTH_BUFFER_BIT;
        gl.DepthMask(GL_TRUE);
        gl.ClearDepth(depth);
    }
    if ((flags & GfxClearStencil) != 0)
    {
        mask |= GL_STENCIL_BUFFER_BIT;
        gl.ClearStencil(static_cast<GLint>(stencil));
    }
    gl.BindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
    gl.Clear(mask);
    ApplyRenderState();
}

// Describes the vertex layout to the one vertex array the draws share, then puts the program and
// its constants into use. As the array keeps what the previous format set, a format has to enable
// or disable each of the attributes 0 to 6.
void GlDevice::SetupVertexArray(GfxVertexFormat format, GLuint buffer)
{
    gl.BindVertexArray(m_vertexArray);
    gl.BindBuffer(GL_ARRAY_BUFFER, buffer);
    const auto at = [](size_t offset) { return reinterpret_cast<const void*>(offset); };
    if (format == GfxVertexFormat::Water)
    {
        // Position, normal, diffuse, specular, three texture pairs; the position's w reads 1.
        const GLsizei stride = GfxWaterVertexSize;
        gl.EnableVertexAttribArray(0);
        gl.VertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, at(0));
        gl.EnableVertexAttribArray(1);
        gl.VertexAttribPointer(1, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, stride, at(24));
        gl.EnableVertexAttribArray(2);
        gl.VertexAttribPointer(2, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, stride, at(28));
        gl.EnableVertexAttribArray(3);
        gl.VertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, stride, at(32));
        gl.EnableVertexAttribArray(4);
        // Attribute numbers do not follow the order in memory: the normal lies at byte 12, right
        // after the position, but is attribute 4.
        gl.VertexAttribPointer(4, 3, GL_FLOAT, GL_FALSE, stride, at(12));
        gl.EnableVertexAttribArray(5);
        gl.VertexAttribPointer(5, 2, GL_FLOAT, GL_FALSE, stride, at(40));
        gl.EnableVertexAttribArray(6);
        gl.VertexAttribPointer(6, 2, GL_FLOAT, GL_FALSE, stride, at(48));
    }
    else if (format == GfxVertexFormat::Mesh)
    {
        // Position, texture coordinates and normal of a model vertex (x, y, z, nx, ny, nz, u, v).
        const GLsizei stride = GfxMeshVertexSize;
        gl.EnableVertexAttribArray(0);
        gl.VertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, at(0));
        gl.EnableVertexAttribArray(1);
        gl.VertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, at(24));
        gl.EnableVertexAttribArray(2);
        gl.VertexAttribPointer(2, 3, GL_FLOAT, GL_FALSE, stride, at(12));
        for (GLuint attribute = 3; attribute <= 6; ++attribute)
            gl.DisableVertexAttribArray(attribute);
    }
    else if (format == GfxVertexFormat::Skin)
    {
        // Position, texture coordinates, the two weights, the two bone registers (16 bits each) and the normal.
        const GLsizei stride = GfxSkinVertexSize;
        gl.EnableVertexAttribArray(0);
        gl.VertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, at(0));
        gl.EnableVertexAttribArray(1);
        gl.VertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, at(12));
        gl.EnableVertexAttribArray(2);
        gl.VertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, at(20));
        gl.EnableVertexAttribArray(3);
        // Not normalised, so a register number of 27 reaches the shader as 27.0 and not as a
        // fraction of 65535.
        gl.VertexAttribPointer(3, 2, GL_UNSIGNED_SHORT, GL_FALSE, stride, at(28));
        gl.EnableVertexAttribArray(4);
        gl.VertexAttribPointer(4, 3, GL_FLOAT, GL_FALSE, stride, at(32));
        gl.DisableVertexAttribArray(5);
        gl.DisableVertexAttribArray(6);
    }
    else
    {
        const GLsizei stride = format == GfxVertexFormat::Screen ? GfxScreenVertexSize : GfxParticleVertexSize;
        gl.EnableVertexAttribArray(0);
        gl.VertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, stride, at(0));
        gl.EnableVertexAttribArray(1);
        gl.VertexAttribPointer(1, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, stride, at(16));
        if (format == GfxVertexFormat::Screen)
        {
            gl.EnableVertexAttribArray(2);
            gl.VertexAttribPointer(2, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, stride, at(20));
        }
        else
        {
            // No specular colour: black, and a fog factor of 1 (no fog).
            gl.DisableVertexAttribArray(2);
            // A disabled attribute reads this constant for all vertices.
            gl.VertexAttrib4f(2, 0.0f, 0.0f, 0.0f, 1.0f);
        }
        gl.EnableVertexAttribArray(3);
        // Particle vertices have no specular word, so their texture coordinates start four bytes
        // earlier.
        gl.VertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, stride, at(format == GfxVertexFormat::Screen ? 24 : 20));
        for (GLuint attribute = 4; attribute <= 6; ++attribute)
            gl.DisableVertexAttribArray(attribute);
    }
    const auto found = m_programs.find(m_currentProgram);
    const Program& program = found != m_programs.end() ? found->second : m_drawProgram;
    gl.UseProgram(program.name);
    // Uniform values belong to a program, so they are sent again with each draw; the program or
    // the constants may have changed since the last one.
    gl.Uniform2f(program.screenSize, static_cast<float>(m_width), static_cast<float>(m_height));
    if (program.fogColor >= 0)
        gl.Uniform3f(program.fogColor, m_constants.fogColor[0], m_constants.fogColor[1], m_constants.fogColor[2]);
    if (program.alphaRef >= 0)
        gl.Uniform1f(program.alphaRef, m_constants.alphaRef);
    // Row-vector matrices go up as they are: the program reads their transposes and multiplies from the left.
    if (program.viewProjection >= 0)
        gl.UniformMatrix4fv(program.viewProjection, 1, GL_FALSE, m_constants.viewProjection);
    if (program.view >= 0)
        gl.UniformMatrix4fv(program.view, 1, GL_FALSE, m_constants.view);
    if (program.reflection >= 0)
        gl.UniformMatrix4fv(program.reflection, 1, GL_FALSE, m_constants.reflection);
    if (program.viewportMap >= 0)
        gl.Uniform4fv(program.viewportMap, 1, m_constants.viewportMap);
    if (program.depthMap >= 0)
        gl.Uniform2f(program.depthMap, m_constants.depthMap[0], m_constants.depthMap[1]);
    if (program.textureFactor >= 0)
        gl.Uniform4fv(program.textureFactor, 1, m_constants.textureFactor);
    // Sends only the registers in use, and no more than the array holds. With none in use, the
    // program keeps its earlier values.
    if (program.registers >= 0 && m_constants.registersUsed > 0)
        gl.Uniform4fv(program.registers, std::min(m_constants.registersUsed, GfxProgramConstants::RegisterCount),
                      &m_constants.registers[0][0]);
}

void GlDevice::Draw(GfxPrimitive primitive, GfxVertexFormat format, GfxId vertexBuffer, uint32_t firstVertex,
                    uint32_t vertexCount)
{
    const auto found = m_buffers.find(vertexBuffer);
    // A buffer that is still mapped may not be drawn from, so such a draw is skipped without a
    // report, as is an empty one.
    if (found == m_buffers.end() || found->second.mapped || vertexCount == 0)
        return;
    SetupVertexArray(format, found->second.name);
    gl.DrawArrays(PrimitiveMode(primitive), static_cast<GLint>(firstVertex), static_cast<GLsizei>(vertexCount));
    gl.BindVertexArray(0);
}

void GlDevice::DrawIndexed(GfxPrimitive primitive, GfxVertexFormat format, GfxId vertexBuffer, GfxId indexBuffer,
                           int32_t baseVertex, uint32_t firstIndex, uint32_t indexCount)
{
    const auto vertices = m_buffers.find(vertexBuffer);
    const auto indices = m_buffers.find(indexBuffer);
    if (vertices == m_buffers.end() || indices == m_buffers.end() || vertices->second.mapped ||
        indices->second.mapped || indexCount == 0)
        return;
    SetupVertexArray(format, vertices->second.name);
    // Has to come after SetupVertexArray: the index buffer is recorded in the vertex array which
    // that call binds.
    gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, indices->second.name);
    // Indices have 16 bits, so firstIndex 6 starts at byte 12. baseVertex is added to each index
    // read, which lets meshes with indices from 0 share one vertex buffer.
    gl.DrawElementsBaseVertex(PrimitiveMode(primitive), static_cast<GLsizei>(indexCount), GL_UNSIGNED_SHORT,
                              reinterpret_cast<const void*>(static_cast<size_t>(firstIndex) * 2), baseVertex);
    gl.BindVertexArray(0);
}

bool GlDevice::EndFrame()
{
    // Shows nothing yet; it reports an error left by any call since the last check.
    return gl.GetError() == GL_NO_ERROR;
}

// The values are those of the last Present, so a change of the window's size shows here only after
// the next one.
void GlDevice::GetPresentArea(GfxViewport& picture, int32_t& drawableWidth, int32_t& drawableHeight) const
{
    picture = m_presentArea;
    drawableWidth = m_drawableWidth;
    drawableHeight = m_drawableHeight;
}

// Draws the back buffer into the window as one triangle, swaps, and then restores the bindings and
// state it changed, so the caller's next draws find them as they were.
bool GlDevice::Present()
{
    auto* window = static_cast<SDL_Window*>(m_window);
    int drawableWidth = 0;
    int drawableHeight = 0;
    SDL_GL_GetDrawableSize(window, &drawableWidth, &drawableHeight);
    // The back buffer keeps its shape: scaled to the largest rectangle of that shape in the drawable, centred, with
    // black bars on the sides left over.
    const GfxViewport area = LetterboxViewport(m_width, m_height, drawableWidth, drawableHeight);
    // The mouse mapping is worked out again only when the picture's place or the drawable's size
    // has changed.
    if (area.x != m_presentArea.x || area.y != m_presentArea.y || area.width != m_presentArea.width ||
        area.height != m_presentArea.height || drawableWidth != m_drawableWidth || drawableHeight != m_drawableHeight)
    {
        m_presentArea = area;
        m_drawableWidth = drawableWidth;
        m_drawableHeight = drawableHeight;
        // Mouse positions come in window coordinates, which differ from the drawable's pixels on scaled desktops.
        int windowWidth = 0;
        int windowHeight = 0;
        SDL_GetWindowSize(window, &windowWidth, &windowHeight);
        PictureMapping mapping;
        // A drawable without a size would mean dividing by zero; the mapping's place and size then
        // keep their defaults.
        if (drawableWidth > 0 && drawableHeight > 0)
        {
            // For an 800 x 600 back buffer in a 1920 x 1080 drawable, the area is 1440 wide from x
            // 240. If the window measures 960 x 540, the mapping gets x 120 and width 720.
            mapping.x = area.x * windowWidth / drawableWidth;
            mapping.y = area.y * windowHeight / drawableHeight;
            mapping.width = area.width * windowWidth / drawableWidth;
            mapping.height = area.height * windowHeight / drawableHeight;
        }
        mapping.pictureWidth = m_width;
        mapping.pictureHeight = m_height;
        SetPictureMapping(m_windowId, mapping);
    }
    gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
    // Only when bars will show is the drawable cleared to black; otherwise the picture covers it
    // completely.
    if (area.x != 0 || area.y != 0 || area.width != drawableWidth || area.height != drawableHeight)
    {
        gl.Viewport(0, 0, drawableWidth, drawableHeight);
        gl.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        gl.ClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        gl.Clear(GL_COLOR_BUFFER_BIT);
    }
    gl.Viewport(area.x, area.y, area.width, area.height);
    gl.Disable(GL_BLEND);
    gl.Disable(GL_DEPTH_TEST);
    gl.Disable(GL_CULL_FACE);
    gl.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    gl.UseProgram(m_presentProgram);
    // Without sampler objects the two textures use their own settings, nearest texel and one
    // level, and not the filters the game chose for these units.
    gl.BindSampler(0, 0);
    gl.BindSampler(1, 0);
    gl.ActiveTexture(GL_TEXTURE1);
    gl.BindTexture(GL_TEXTURE_2D, m_gammaTexture);
    gl.ActiveTexture(GL_TEXTURE0);
    gl.BindTexture(GL_TEXTURE_2D, m_colorTexture);
    gl.BindVertexArray(m_emptyArray);
    // The vertex shader makes the corners from the vertex number: (-1, -1), (3, -1) and (-1, 3).
    // This one triangle covers the whole viewport, and what lies outside is clipped.
    gl.DrawArrays(GL_TRIANGLES, 0, 3);
    gl.BindVertexArray(0);
    SDL_GL_SwapWindow(window);

    gl.BindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
    gl.BindSampler(0, m_samplers[0]);
    gl.BindSampler(1, m_samplers[1]);
    BindTexture(1, m_boundTextures[1]);
    BindTexture(0, m_boundTextures[0]);
    SetViewport(m_viewport);
    ApplyRenderState();
    return gl.GetError() == GL_NO_ERROR;
}

void GlDevice::SetGammaRamp(const GfxGammaRamp& ramp)
{
    uint16_t texels[256 * 3];
    for (int32_t i = 0; i < 256; ++i)
    {
        // The three tables are interleaved for upload: entry 2 goes to texels 6, 7 and 8. The back
        // buffer is not touched, so a new ramp shows from the next Present on.
        texels[i * 3] = ramp.red[i];
        texels[i * 3 + 1] = ramp.green[i];
        texels[i * 3 + 2] = ramp.blue[i];
    }
    gl.ActiveTexture(GL_TEXTURE0);
    gl.BindTexture(GL_TEXTURE_2D, m_gammaTexture);
    gl.PixelStorei(GL_UNPACK_ALIGNMENT, 2);
    gl.TexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 256, 1, GL_RGB, GL_UNSIGNED_SHORT, texels);
    gl.PixelStorei(GL_UNPACK_ALIGNMENT, 4);
    // The ramp's texture took the place of the one on unit 0, which is put back here.
    BindTexture(0, m_boundTextures[0]);
}

void GlDevice::SetSwapInterval(int32_t interval)
{
    // SDL applies the interval to the current context, so this device's context has to be current.
    SDL_GL_SetSwapInterval(interval);
}

// Reads a rectangle of the back buffer, before gamma and scaling, into tightly packed rows. OpenGL
// finishes the draws given so far first, so this can hold the caller up.
bool GlDevice::ReadPixels(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t* pixels)
{
    if (pixels == nullptr || x < 0 || y < 0 || width <= 0 || height <= 0 || x > m_width - width ||
        y > m_height - height)
        return false;
    std::vector<uint32_t> rows(static_cast<size_t>(width) * static_cast<size_t>(height));
    gl.BindFramebuffer(GL_READ_FRAMEBUFFER, m_framebuffer);
    gl.PixelStorei(GL_PACK_ALIGNMENT, 4);
    gl.ReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
    // The back buffer keeps screen row 0 first; it has no alpha for the screen.
    for (int32_t row = 0; row < height; ++row)
    {
        const uint32_t* from = rows.data() + static_cast<size_t>(row) * static_cast<size_t>(width);
        uint32_t* to = pixels + static_cast<size_t>(row) * static_cast<size_t>(width);
        for (int32_t i = 0; i < width; ++i)
        {
            uint8_t bytes[4];
            std::memcpy(bytes, &from[i], 4);
            // The bytes arrive as R, G, B, A. Red goes to the lowest byte and the top byte is left
            // 0: full red gives 0x000000FF.
            to[i] = static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
                    static_cast<uint32_t>(bytes[2]) << 16;
        }
    }
    return gl.GetError() == GL_NO_ERROR;
}

GfxId GlDevice::InsertFence()
{
    // The GPU passes the fence once the commands given before it are finished.
    const GLsync fence = gl.FenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    if (fence == nullptr)
        return 0;
    const GfxId id = NewId();
    m_fences[id] = fence;
    return id;
}

void GlDevice::WaitFence(GfxId fence)
{
    const auto found = m_fences.find(fence);
    if (found == m_fences.end())
        return;
    GLenum result = GL_TIMEOUT_EXPIRED;
    // Any result but a timeout ends the loop, a failed wait included. The fence stays valid
    // afterwards, until ReleaseFence or the destructor deletes it.
    while (result == GL_TIMEOUT_EXPIRED)
        result = gl.ClientWaitSync(found->second, GL_SYNC_FLUSH_COMMANDS_BIT, FenceWaitStepNs);
}

void GlDevice::ReleaseFence(GfxId fence)
{
    const auto found = m_fences.find(fence);
    if (found == m_fences.end())
        return;
    gl.DeleteSync(found->second);
    m_fences.erase(found);
}

} // namespace platform
