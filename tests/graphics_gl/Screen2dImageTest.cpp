// Everything drawn in screen space, in one picture compared with its golden picture.
#include "graphics/device/CGraphQuads.h"
#include "graphics/device/GraphDevice.h"
#include "graphics/device/GraphDriver.h"
#include "graphics/device/RenderStates.h"
#include "graphics/device/ScreenVertex.h"
#include "graphics/device/TextureState.h"
#include "tests/graphics_gl/GlFixture.h"
#include "tests/support/GoldenImage.h"

#include <array>
#include <cstdlib>

namespace
{

using Corners = std::array<GraphTriangleVertex, 3>;

Corners Tri(float x0, float y0, float x1, float y1, float x2, float y2, float r, float g, float b, float a = 255.0f)
{
    Corners c;
    const float xs[3] = {x0, x1, x2};
    const float ys[3] = {y0, y1, y2};
    for (int32_t i = 0; i < 3; ++i)
    {
        c[i].x = xs[i];
        c[i].y = ys[i];
        c[i].z = 0.5f;
        c[i].r = r;
        c[i].g = g;
        c[i].b = b;
        c[i].a = a;
    }
    return c;
}

// Starts a new run of the quad batcher (runs change with the selector).
void NewRun(uint32_t selector)
{
    GraphTextureSetCurrent(GraphTextureState().texture, selector);
}

void Triangles()
{
    NewRun(1);
    const Corners plain = Tri(20, 40, 100, 40, 20, 120, 255, 0, 0);
    GraphDriver.GraphDrawTriangle(plain.data());

    // Red under white fog at 128.
    const float white[3] = {255.0f, 255.0f, 255.0f};
    GraphDriver.GraphSetFogColor(white);
    GraphDriver.GraphFog(1);
    Corners fogged = Tri(120, 40, 200, 40, 120, 120, 255, 0, 0);
    for (GraphTriangleVertex& c : fogged)
        c.fog = 128.0f;
    GraphDriver.GraphDrawTriangleFog(fogged.data(), 1);

    Corners rgba = Tri(220, 40, 300, 40, 220, 120, 0, 200, 0);
    rgba[2].b = 255.0f;
    GraphDriver.GraphDrawTriangleRGBA(rgba.data());

    Corners specular = Tri(320, 40, 400, 40, 320, 120, 0, 0, 160);
    for (GraphTriangleVertex& c : specular)
    {
        c.specularR = 96.0f;
        c.fog = 255.0f;
    }
    GraphDriver.GraphDrawTriangleSpecular(specular.data());

    // Perspective: the colour runs with 1/w across the triangle.
    Corners perspective = Tri(420, 40, 520, 40, 420, 140, 255, 255, 0);
    perspective[1].w = 4.0f;
    perspective[1].r = 0.0f;
    for (GraphTriangleVertex& c : perspective)
        c.fog = 255.0f;
    GraphDriver.GraphDrawTrianglePerspective(perspective.data(), 1);

    Corners partial = Tri(-100, 150, 60, 150, -100, 230, 255, 128, 0);
    for (GraphTriangleVertex& c : partial)
        c.fog = 255.0f;
    GraphDriver.GraphDrawTriangleFogPartial(partial.data(), 1);
    Corners culled = Tri(80, 150, 80, 230, 160, 150, 0, 128, 255);
    for (GraphTriangleVertex& c : culled)
        c.fog = 255.0f;
    GraphDriver.GraphDrawTriangleFogCulled(culled.data());
    // Fog stays on: the batch is drawn with the state of the moment it reaches the device.

    // A half-transparent triangle in a run of its own with alpha blending.
    GraphDriver.GraphBlendAlpha();
    NewRun(2);
    const Corners see = Tri(60, 60, 180, 60, 60, 140, 255, 255, 255, 128);
    GraphDriver.GraphDrawTriangleRGBA(see.data());
    GraphDriver.GraphBlendOff();
}

void Rectangles()
{
    NewRun(3);
    // The probe rectangle: exactly the pixels 10..19 in x and y.
    GraphDriver.GraphDrawRect(10, 20, 10, 20, 0, 1, 0, 1, 0xFFFFFFFF, 0.5f);
    GraphDriver.GraphDrawRect(200, 260, 160, 220, 0, 1, 0, 1, 0xFF00FFFF, 0.5f);

    ScreenLights& lights = GetScreenLights();
    lights = ScreenLights();
    const float xs[3] = {0.2f, 0.5f, 0.8f};
    for (int32_t j = 0; j < 3; ++j)
    {
        lights.x[j] = xs[j];
        lights.y[j] = 0.65f;
        lights.radius[j] = 0.08f;
    }
    // Light 1 red, light 2 green, an offset of 0.1, light 3 blue.
    const float matrix[12] = {1, 0, 0, 0, 1, 0, 0.1f, 0.1f, 0.1f, 0, 0, 1};
    std::copy(matrix, matrix + 12, lights.matrix);
    for (int32_t i = 0; i < 6; ++i)
    {
        const float x = 40.0f + 100.0f * static_cast<float>(i);
        GraphDriver.GraphDrawLitRect(x, x + 90, 280, 340, 0, 1, 0, 1, 0xFFF0F0F0, 0.5f);
    }

    const float points[10] = {560, 160, 600, 190, 585, 240, 535, 240, 520, 190};
    const float uvs[10] = {};
    const uint16_t indices[9] = {0, 1, 2, 0, 2, 3, 0, 3, 4};
    GraphDriver.GraphDrawPolygon2D(points, uvs, 5, 3, indices, 0.5f);

    // Texturing off: rectangles of other selectors join one untextured run.
    GraphDriver.GraphTextureEnable(0);
    NewRun(4);
    GraphDriver.GraphDrawRect(300, 340, 160, 200, 0, 1, 0, 1, 0xFF808080, 0.5f);
    NewRun(5);
    GraphDriver.GraphDrawRect(350, 390, 160, 200, 0, 1, 0, 1, 0xFF404080, 0.5f);
    GraphDriver.GraphTextureEnable(1);
}

// Opaque triangles, then blended ones over them, through the collected list.
void Collected()
{
    ScreenArrays& screen = Screen();
    screen.collectedCount = 0;
    auto add = [&](float x, float y, uint32_t diffuse)
    {
        const int32_t k = screen.collectedCount++;
        screen.collected[k] = CollectedEntry();
        const ScreenVertex corners[3] = {{x, y, 0.5f, 1, diffuse, 0xFF000000, 0, 0},
                                         {x, y + 60, 0.5f, 1, diffuse, 0xFF000000, 0, 0},
                                         {x + 60, y, 0.5f, 1, diffuse, 0xFF000000, 0, 0}};
        std::copy(corners, corners + 3, &screen.collectedVertices[3 * k]);
    };
    add(40, 380, 0xFF2040FF);
    add(60, 400, 0xFFFF4020);
    GraphDriver.GraphDrawCollectedTriangles();
    screen.collectedCount = 0;
    add(50, 390, 0x8000FF00);
    add(70, 370, 0x80FFFF00);
    // The transparent pass takes its alpha from the vertices.
    RenderStateRecord& states = RenderStates();
    states.stage0.alphaOp = StageOp::Modulate;
    states.stage0.alphaArg2 = StageArg::Diffuse;
    states.dirty = true;
    GraphDriver.GraphBlendAlpha();
    GraphDriver.GraphZWrite(0);
    GraphDriver.GraphDrawCollectedTriangles();
    GraphDriver.GraphZWrite(1);
    GraphDriver.GraphBlendOff();
    screen.collectedCount = 0;
}

void Particles()
{
    const float uv[4] = {0, 0, 1, 1};
    auto quad = [&](float x, float y, const float* colorA, const float* colorB, int32_t blend, int32_t pass)
    {
        const float p[16] = {x, y, 0.5f, 1, x, y + 40, 0.5f, 1, x + 40, y, 0.5f, 1, x + 40, y + 40, 0.5f, 1};
        GraphDriver.GraphAddParticleQuad(p, colorA, colorB, uv, 0, nullptr, blend, pass);
    };
    const float orange[4] = {255, 128, 0, 128};
    const float blue[4] = {0, 64, 255, 255};
    quad(420, 380, orange, blue, 1, 0);
    quad(440, 400, orange, orange, 0, 1);
    quad(500, 380, blue, orange, 0, 1);
}

class Screen2d : public gltest::GlGraphics
{
};

TEST_F(Screen2d, EveryScreenOperationInOnePicture)
{
    ASSERT_EQ(GraphDriver.GraphBeginFrame(64.0f, 64.0f, 64.0f, 255.0f, 1), 1);
    Triangles();
    Rectangles();
    Collected();
    Particles();
    CGraphQuads::Instance().Draw();
    // Particles of blend 1 keep the blending of their texture: here alpha blending.
    GraphDriver.GraphBlendAlpha();
    GraphDriver.GraphFlushParticles(1, 1);
    GraphDriver.GraphBlendOff();
    ASSERT_EQ(GraphDriver.GraphEndFrame(1), 1);
    const std::vector<uint32_t> pixels = ReadBack();

    // Red under white fog at 128.
    const uint32_t fogged = pixels[50 * 640 + 130];
    EXPECT_NEAR(static_cast<double>(fogged & 0xFF), 255.0, 2.0);
    EXPECT_NEAR(static_cast<double>(fogged >> 8 & 0xFF), 128.0, 2.0);
    EXPECT_NEAR(static_cast<double>(fogged >> 16 & 0xFF), 128.0, 2.0);
    // The rectangle (10, 10)-(20, 20) covers exactly the pixels 10..19.
    for (int32_t y = 8; y < 22; ++y)
    {
        for (int32_t x = 8; x < 22; ++x)
        {
            const bool inside = x >= 10 && x < 20 && y >= 10 && y < 20;
            EXPECT_EQ(pixels[y * 640 + x], inside ? 0x00FFFFFFu : 0x00404040u) << x << "," << y;
        }
    }
    EXPECT_TRUE(testsupport::MatchesGolden("screen2d", 640, 480, pixels));
}

} // namespace
