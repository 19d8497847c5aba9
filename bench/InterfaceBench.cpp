// One frame of the in-game interface set: the bar with its buttons, the status, command panel and units tab
// windows, the message windows with their status texts and eight message lines, as the demo game style draws them
// (Update and Draw of the desktop). Next to it, in the same run, the same rectangles with the same textures and
// texture coordinates drawn straight through the drawing table's GraphDrawRect. The item count is reported. Runs on
// the offscreen device of OffscreenGlBench. Then the command panel's per-tick RefreshButtons over a page of 40
// command buttons: with nothing changed, with every record's availability and highlight turning, and with every
// record's look turning (each button made anew, its tooltip with it).
#include "bench/BenchSupport.h"
#include "bench/OffscreenGlBench.h"
#include "core/CMemoryStream.h"
#include "core/CSWDFileSystem.h"
#include "core/CStream.h"
#include "core/CWStr.h"
#include "core/INTERFACE3/CIfControl.h"
#include "core/INTERFACE3/CIfDesktop.h"
#include "core/INTERFACE3/CIfWindow.h"
#include "core/INTERFACE3/CTextBlock.h"
#include "core/INTERFACE3/CTextItem.h"
#include "core/INTERFACE3/InterfaceStyle.h"
#include "core/INTERFACE3/StyleFileWriter.h"
#include "graphics/device/CGraphQuads.h"
#include "graphics/device/GraphDevice.h"
#include "graphics/device/GraphDriver.h"
#include "graphics/device/TextureState.h"
#include "graphics/resources/CTextureManager.h"
#include "graphics/resources/TexFileWriter.h"
#include "graphics/services/CTexture.h"
#include "graphics/services/CTextureFrame.h"
#include "tools/styletext/DemoStylePictures.h"
#include "tools/styletext/StyleText.h"
#include "objects/CShortcutList.h"
#include "ui/CGameInterface.h"
#include "ui/CommandPanel.h"
#include "ui/InterfaceControl.h"
#include "ui/InterfaceOptions.h"
#include "ui/InterfaceWindows.h"
#include "ui/CommandPanelLayout.h"
#include "ui/LayoutFiles.h"
#include "ui/ScreenMessages.h"

#include <benchmark/benchmark.h>

#include <cstdint>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace
{

constexpr int32_t MessageLines = 8;

// One drawn item as the direct path draws it again.
struct SFlatItem
{
    SIfRect rect;
    SItemUv uv;
    CTexture* texture;
    uint32_t selector;
    uint32_t colour;
};

bool ReadDemoStyle(std::string& error)
{
    for (const DemoStylePicture& picture : DemoStylePictures())
    {
        TexWriterFile file;
        file.frames = static_cast<uint32_t>(picture.frames.size());
        for (const std::vector<uint32_t>& pixels : picture.frames)
        {
            TexWriterImage image;
            image.width = picture.side;
            image.height = picture.side;
            image.pixels = pixels;
            file.images.push_back(image);
        }
        if (!SaveTexFile(("Interface\\" + picture.name + ".tex").c_str(), file, error))
            return false;
    }
    std::ifstream file(TARNHELVE_GAME_STYLE);
    std::stringstream text;
    text << file.rdbuf();
    StyleFileSource source;
    if (!ParseStyleText(text.str(), source, error))
        return false;
    const std::vector<uint8_t> bytes = WriteStyleFile(source, StyleFileVersion2, error);
    if (bytes.empty())
        return false;
    auto length = static_cast<int32_t>(bytes.size());
    auto* block = new uint8_t[bytes.size()];
    std::memcpy(block, bytes.data(), bytes.size());
    int32_t read = 0;
    {
        CMemoryStream stream(&block, &length, CStream::ModeRead);
        read = ReadInterfaceStyleStream(stream, StyleFileVersion2, 640, 480);
    }
    delete[] block;
    if (read != 1)
        error = "the style file was not read";
    return read == 1;
}

void BuildInGameSet()
{
    SetInterfaceScreenSizeOnly(640, 480);
    GetInterfaceState().mode = 1;
    GetInterfaceState().flags |= WindowFlag::StatusShown | WindowFlag::CommandPanelShown | WindowFlag::UnitsTabShown;
    InterfaceWindowHooks hooks;
    hooks.options = []
    {
        return 0u;
    };
    hooks.anyWorldHasTunnels = []
    {
        return true;
    };
    hooks.hasMoneyAlly = []
    {
        return true;
    };
    SetInterfaceWindowHooks(hooks);
    for (const int32_t game : {0, 1})
    {
        PanelLayout& bar = GetBarLayout(game);
        bar.sizeX = 640;
        bar.sizeY = 40;
        bar.ToolbarButtonStart = 8;
        bar.ToolbarButtonSpace = 4;
    }
    // The panels along the bottom: status, command panel (items 1 to 3) and units tab (items 4 and 5).
    PanelLayout& panels = GetPanelLayout(1);
    panels.sizeY = 100;
    panels.items.assign(13, SIfRect{});
    panels.items[0] = {0, 10, 100, 100};
    panels.items[1] = {100, 20, 300, 100};
    panels.items[2] = {300, 20, 400, 100};
    panels.items[3] = {400, 20, 450, 100};
    panels.items[4] = {450, 0, 600, 100};
    panels.items[5] = {600, 0, 640, 100};
    InterfaceOptions().outputLines = MessageLines;
    RebuildInterfaceWindows();
    if (CIfControl* money = GetInterfaceButton(8))
        money->SetText(CWStr(u"1500"));
    if (CIfControl* line = GetInterfaceButton(10))
        line->SetText(CWStr(u"Paused"));
    const char16_t* lines[] = {
        u"Side 1: units=12 buildings=4",       u"Red: we attack at dawn", u"The ford is held.",
        u"Reinforcements arrive in the north", u"Blue: hold the bridge",  u"A new goal: take the mill",
        u"Green offers an alliance",           u"The game was saved."};
    for (const char16_t* line : lines)
        AddScreenMessage(line);
}

void Collect(CIfWindow* window, std::vector<SFlatItem>& items)
{
    if (window->GetVisualState() < 0)
        return;
    if (CTextBlock* block = window->GetCachedBlock(0);
        block != nullptr && (window->GetState() & CIfWindow::HiddenBit) == 0)
    {
        for (const std::vector<CTextItem*>* list : {&block->frameItems, &block->pictureItems, &block->glyphItems})
        {
            for (const CTextItem* item : *list)
                // An item without a texture draws nothing.
                if (item->texture != nullptr)
                    items.push_back({item->rect, item->uv, item->texture,
                                     static_cast<uint32_t>(item->flags & CTextItem::FrameMask), item->colour});
        }
    }
    for (int32_t i = 0;; ++i)
    {
        CIfWindow* child = window->GetChild(i);
        if (child == nullptr)
            break;
        Collect(child, items);
    }
}

struct Context
{
    Context()
    {
        ready = gl.Start();
        if (!ready)
            return;
        manager = std::make_unique<CTextureManager>();
        files.SetOutputFolder(gl.Folder().string().c_str());
        CSWDFileSystem::SetInstance(&files);
        SItemDrawSettings& settings = ItemDrawSettings();
        settings.filteredOffsetX = settings.filteredOffsetY = settings.pointOffsetX = settings.pointOffsetY = -0.5f;
        std::string error;
        if (!ReadDemoStyle(error))
        {
            std::fprintf(stderr, "No interface style: %s\n", error.c_str());
            ready = false;
            return;
        }
        BuildInGameSet();
        for (int32_t w = 0; w < CIfDesktop::GetWindowCount(); ++w)
            CIfDesktop::GetWindow(w)->Update();
        for (int32_t w = 0; w < CIfDesktop::GetWindowCount(); ++w)
            Collect(CIfDesktop::GetWindow(w), items);
    }
    ~Context()
    {
        if (manager)
        {
            DestroyInterfaceWindows();
            SetInterfaceWindowHooks({});
            CIfDesktop::ResetToolkit();
            ReleaseInterfaceStyle();
        }
        manager.reset();
        CSWDFileSystem::SetInstance(nullptr);
    }

    OffscreenGlBench gl{"interface"};
    CSWDFileSystem files;
    std::unique_ptr<CTextureManager> manager;
    std::vector<SFlatItem> items;
    bool ready = false;
};

// Counts what one frame of the desktop hands to the drawing table (its items draw as lit rectangles).
int64_t g_drawnRects = 0;
int64_t g_drawnPixels = 0;
decltype(GraphDriver.GraphDrawLitRect) g_realDrawRect = nullptr;

void CountingDrawRect(float x0, float x1, float y0, float y1, float u0, float u1, float v0, float v1, uint32_t colour,
                      float z)
{
    ++g_drawnRects;
    g_drawnPixels += static_cast<int64_t>((x1 - x0) * (y1 - y0));
    g_realDrawRect(x0, x1, y0, y1, u0, u1, v0, v1, colour, z);
}

Context& TheContext()
{
    static Context context;
    return context;
}

void FinishFrame()
{
    CGraphQuads::Instance().Draw();
    platform::GfxDevice& device = *GetGfxDevice();
    const platform::GfxId fence = device.InsertFence();
    device.WaitFence(fence);
    device.ReleaseFence(fence);
}

void BM_InterfaceFrame(benchmark::State& state)
{
    Context& context = TheContext();
    if (!context.ready)
    {
        state.SkipWithError("no OpenGL device or interface style");
        return;
    }
    GraphDriver.GraphBeginFrame(0, 0, 0, 255, 1);
    // A first frame warms every cache and counts what the desktop draws.
    g_realDrawRect = GraphDriver.GraphDrawLitRect;
    GraphDriver.GraphDrawLitRect = &CountingDrawRect;
    g_drawnRects = g_drawnPixels = 0;
    CIfDesktop::Draw(0);
    CIfDesktop::Draw(1);
    GraphDriver.GraphDrawLitRect = g_realDrawRect;
    FinishFrame();
    for (auto _ : state)
    {
        for (int32_t w = 0; w < CIfDesktop::GetWindowCount(); ++w)
            CIfDesktop::GetWindow(w)->Update();
        CIfDesktop::Draw(0);
        CIfDesktop::Draw(1);
        FinishFrame();
    }
    state.counters["windows"] = static_cast<double>(CIfDesktop::GetWindowCount());
    state.counters["drawn"] = static_cast<double>(g_drawnRects);
    state.counters["pixels"] = static_cast<double>(g_drawnPixels);
    state.counters["items"] = static_cast<double>(context.items.size());
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(context.items.size()));
}
BENCHMARK(BM_InterfaceFrame)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The same items straight through one entry of the drawing table: GraphDrawRect (lit 0), or GraphDrawLitRect, which
// the toolkit's items use (lit 1).
void BM_DirectRects(benchmark::State& state)
{
    Context& context = TheContext();
    if (!context.ready)
    {
        state.SkipWithError("no OpenGL device or interface style");
        return;
    }
    const auto draw = state.range(0) != 0 ? GraphDriver.GraphDrawLitRect : GraphDriver.GraphDrawRect;
    GraphDriver.GraphBeginFrame(0, 0, 0, 255, 1);
    // The drawing state the desktop's pass sets once for its items.
    GraphDriver.GraphBilinear(1);
    GraphDriver.GraphDither(0);
    FinishFrame();
    for (auto _ : state)
    {
        for (const SFlatItem& item : context.items)
        {
            GraphTextureSelect(item.texture, item.selector, CTextureFrame::FullDetail);
            draw(static_cast<float>(item.rect.left), static_cast<float>(item.rect.right),
                 static_cast<float>(item.rect.top), static_cast<float>(item.rect.bottom), item.uv.u0, item.uv.u1,
                 item.uv.v0, item.uv.v1, item.colour, 0.001f);
        }
        FinishFrame();
    }
    int64_t pixels = 0;
    for (const SFlatItem& item : context.items)
        pixels += static_cast<int64_t>(item.rect.Width()) * item.rect.Height();
    state.counters["items"] = static_cast<double>(context.items.size());
    state.counters["pixels"] = static_cast<double>(pixels);
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(context.items.size()));
}
BENCHMARK(BM_DirectRects)->ArgName("lit")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->UseRealTime();

constexpr int32_t PanelButtons = 40;

CShortcutList& BenchCommandList()
{
    static CShortcutList list;
    return list;
}

// Forty records in consecutive positions, in the demo style's command looks (and their alternatives).
void FillCommandList()
{
    CShortcutList& list = BenchCommandList();
    list.Clear();
    const int32_t looks[] = {160, 161, 162, 163, 164, 167, 180, 181};
    for (int32_t k = 0; k < PanelButtons; ++k)
    {
        CCommandButton record;
        record.words[CCommandButton::CommandWord] = 100 + k;
        record.words[CCommandButton::OrderKeyWord] = k;
        record.words[CCommandButton::IconWord] = looks[k % 8];
        record.words[CCommandButton::MixedIconWord] = looks[(k + 1) % 8];
        record.text9 = CWStr(u"A command with a name long enough to wrap in its tooltip");
        record.text14 = CWStr(u"Its description, shown while the record takes its other look");
        list.Add(record);
    }
}

// The panel of a group over the whole width: three rows of 32-pixel cells, room for 51 buttons.
void BuildWidePanel()
{
    PanelLayout& panels = GetPanelLayout(1);
    panels.items[1] = {0, 0, 40, 100};
    panels.items[2] = {40, 0, 340, 100};
    panels.items[3] = {40, 0, 640, 100};
    CommandPanelHooks hooks;
    hooks.commandList = []
    {
        return static_cast<const CCommandButtonArray*>(&BenchCommandList());
    };
    hooks.selectionCount = []
    {
        return 2;
    };
    hooks.selectionIsOwn = []
    {
        return true;
    };
    hooks.selectionIsBuilding = []
    {
        return false;
    };
    hooks.selectedObject = []
    {
        return uintptr_t{1};
    };
    hooks.simpleMode = []
    {
        return false;
    };
    SetCommandPanelHooks(hooks);
    RebuildInterfaceWindows();
}

// The in-game set as BM_InterfaceFrame draws it again.
void RestoreInGameSet()
{
    SetCommandPanelHooks({});
    BenchCommandList().Clear();
    PanelLayout& panels = GetPanelLayout(1);
    panels.items[1] = {100, 20, 300, 100};
    panels.items[2] = {300, 20, 400, 100};
    panels.items[3] = {400, 20, 450, 100};
    RebuildInterfaceWindows();
}

// Arg 0: nothing changes; 1: every record's availability and highlight turn each tick; 2: every record's look turns
// each tick (the alternative look and back), so every button is made again with its tooltip.
void BM_RefreshButtons(benchmark::State& state)
{
    Context& context = TheContext();
    if (!context.ready)
    {
        state.SkipWithError("no OpenGL device or interface style");
        return;
    }
    FillCommandList();
    BuildWidePanel();
    CCommandPanel& panel = GetCommandPanel();
    const int32_t buttons = panel.GetButtonCount();
    if (buttons != PanelButtons)
    {
        RestoreInGameSet();
        state.SkipWithError("the panel did not lay out 40 buttons");
        return;
    }
    CShortcutList& list = BenchCommandList();
    const int64_t change = state.range(0);
    int32_t tick = 0;
    for (auto _ : state)
    {
        ++tick;
        if (change == 1)
        {
            for (int32_t k = 0; k < list.GetSize(); ++k)
            {
                list[k].words[CCommandButton::DisabledWord] = (tick + k) & 1;
                list[k].words[CCommandButton::CheckedWord] = (tick + k + 1) & 1;
            }
        }
        else if (change == 2)
        {
            for (int32_t k = 0; k < list.GetSize(); ++k)
                list[k].words[CCommandButton::MixedWord] = tick & 1;
        }
        panel.RefreshButtons();
    }
    state.counters["buttons"] = static_cast<double>(buttons);
    state.SetItemsProcessed(state.iterations() * buttons);
    RestoreInGameSet();
}
BENCHMARK(BM_RefreshButtons)->ArgName("change")->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace

TARNHELVE_BENCHMARK_MAIN("the demo game style (tools/data/interface/DemoGame.style) and its pictures, written into its "
                         "own folder; the in-game set of bar, panels and eight message lines made in code");
