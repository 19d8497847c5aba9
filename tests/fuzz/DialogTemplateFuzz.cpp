// Dialog templates come from the program and from resource packs of the data: any pack's templates, plain or
// extended, must build a dialog with the whole control factory or be refused without harm. A refused template
// leaves the dialog without style; every control made belongs to the dialog, and clicks and keys on them are safe.
#include "core/CRefCountedPtr.h"
#include "core/INTERFACE3/CIfControl.h"
#include "core/INTERFACE3/CIfDesktop.h"
#include "core/INTERFACE3/CIfDialog.h"
#include "core/INTERFACE3/CIfStyleSet.h"
#include "core/INTERFACE3/CIfTexture.h"
#include "core/INTERFACE3/ResourceModule.h"
#include "core/INTERFACE3/resources/ResourcePack.h"
#include "core/TService.h"
#include "core/TraceLog.h"
#include "graphics/services/CTextureService.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

namespace
{

// Every picture loads: a texture of six 16 x 16 frames (a full-screen layout), or one frame for names with a dot.
class FuzzTextures : public CTextureService
{
public:
    CTexture* Load(const char* name, int32_t, const char*, int32_t) override
    {
        bool dotted = false;
        for (const char* c = name; c != nullptr && *c != '\0'; ++c)
            dotted = dotted || *c == '.';
        return Create(16, 16, dotted ? 1 : 6, 0, name, 0);
    }
};

// A style set with a normal state whose companion list (record 2) names style set 1 four times.
CIfStyleSet* MakeSet(int32_t fixedWidth, int32_t fixedHeight)
{
    auto* set = new CIfStyleSet;
    set->widthWord = fixedWidth;
    set->heightWord = fixedHeight;
    auto* state = new CIfStyleState;
    state->records = {0xFFFFFFFFu, 0xFFFFFFFFu, (2u << 16) | 4u, 1, 1, 1, 1, 0xFFFFFFFFu};
    set->states[0] = state;
    return set;
}

// The style sets live for the whole run; this keeps them reachable after the style data's lists are gone at exit.
CIfStyleSet* volatile g_sets[8] = {};

void Keep(int32_t number, CIfStyleSet* set)
{
    g_sets[number] = set;
    SetStyleSet(number, set);
}

void SetUpStyles()
{
    SetStyleSetCount(8);
    Keep(0, MakeSet(0, 0));
    Keep(1, MakeSet(0, 0));
    Keep(2, MakeSet(0, 0));
    Keep(3, MakeSet(0, 0));
    Keep(4, MakeSet(8, 8));
    Keep(5, MakeSet(8, 8));
    Keep(7, MakeSet(0, 0));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FuzzTextures textures;
    static bool ready = (DiscardTraceLog(), TService<CTextureService>::Install(&textures), SetUpStyles(), true);
    (void)ready;
    auto pack = std::make_shared<CResourcePack>();
    if (!pack->Load(std::vector<uint8_t>(data, data + size), "fuzz.rpk"))
        return 0;
    ResourceModule::UsePack(pack);
    int32_t built = 0;
    for (const SResourceEntry& entry : pack->Entries())
    {
        if (entry.type != ResourceTypeDialog || ++built > 16)
            continue;
        auto dialog = CRefCountedPtr<CIfDialog>::Adopted(new CIfDialog);
        const int32_t answer = entry.name.isNumber ? dialog->CreateFromTemplate(entry.name.number, nullptr)
                                                   : dialog->CreateFromTemplateBytes(pack->Bytes(entry), nullptr);
        if (answer == 0 && dialog->GetStyle() != 0)
            std::abort();
        for (int32_t i = 0; i < dialog->GetControlCount(); ++i)
        {
            auto* control = static_cast<CIfControl*>(dialog->GetChild(i));
            if (control->GetParentDialog() != dialog.Get())
                std::abort();
        }
        for (int32_t i = 0; i < dialog->GetControlCount() && i < 32; ++i)
        {
            const SIfRect rect = dialog->GetChild(i)->GetRect();
            const int32_t x = rect.left + rect.Width() / 2;
            const int32_t y = rect.top + rect.Height() / 2;
            dialog->OnLButtonDown(x, y, 1);
            dialog->OnMouseMove(x + 1, y, 1);
            dialog->OnLButtonUp(x, y, 0);
            dialog->OnKeyDown(0x0D0D, 0);
            dialog->OnKeyUp(0x0D0D, 0);
        }
        dialog->SetFocusControl(nullptr, 0);
    }
    ResourceModule::UseProgramResources();
    // The style sets stay; the focus and the pictures the templates loaded go.
    CIfDesktop::ReleaseFocusWindow();
    ReleaseInterfaceTextures();
    return 0;
}
