#pragma once

// What the profile and dialog tests share: a test's own output folder and file system, the program's settings in
// its folder, no profile current and no settings hooks (a profile keeps its settings record's bytes); everything put
// back afterwards. And the bytes of a profile file's content, field by field.
#include "core/CSWDFile.h"
#include "core/CSWDFileSystem.h"
#include "core/CStr.h"
#include "core/CStream.h"
#include "core/CWStr.h"
#include "core/INTERFACE3/CIfDesktop.h"
#include "core/INTERFACE3/CIfDialog.h"
#include "core/INTERFACE3/CIfTextControl.h"
#include "core/INTERFACE3/EngineMessageBox.h"
#include "core/INTERFACE3/ResourceModule.h"
#include "core/Translation.h"
#include "tests/support/TempDir.h"
#include "tests/support/ui/StyleSetBuilder.h"
#include "tests/support/ui/UiHarness.h"
#include "ui/CGameInterface.h"
#include "ui/DialogDressing.h"
#include "ui/InterfaceControl.h"
#include "ui/MenuScreens.h"
#include "ui/profiles/CPlayerProfile.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace dialogstest
{

// A profile file's content as the tests spell it out.
class ContentBytes
{
public:
    ContentBytes& U32(uint32_t value)
    {
        for (int32_t shift = 0; shift < 32; shift += 8)
            bytes.push_back(static_cast<uint8_t>(value >> shift));
        return *this;
    }
    ContentBytes& Text(const std::string& text)
    {
        U32(static_cast<uint32_t>(text.size()));
        bytes.insert(bytes.end(), text.begin(), text.end());
        return *this;
    }
    ContentBytes& Wide(const std::u16string& text)
    {
        U32(static_cast<uint32_t>(text.size()));
        for (const char16_t unit : text)
        {
            bytes.push_back(static_cast<uint8_t>(unit & 0xFF));
            bytes.push_back(static_cast<uint8_t>(unit >> 8));
        }
        return *this;
    }
    ContentBytes& EmptyList() { return U32(0).U32(0); }
    // A character list without characters, written under an account.
    ContentBytes& EmptyCharacters(const std::string& account) { return U32(213842).U32(0).U32(0).Text(account); }
    ContentBytes& Zeros(size_t count)
    {
        bytes.insert(bytes.end(), count, 0);
        return *this;
    }
    // The fields of a new profile after its name and lobby account: the password field, four empty lists, two
    // character lists, a zero settings record, 16 zero bytes, "", -1, -1 and two empty lists.
    ContentBytes& NewProfileRest(const std::string& account = "", const std::string& password = "")
    {
        Text(password).EmptyList().EmptyList().EmptyList().EmptyList();
        EmptyCharacters(account).EmptyCharacters(account).Zeros(2256).Zeros(16).Text("");
        return U32(0xFFFFFFFFu).U32(0xFFFFFFFFu).EmptyList().EmptyList();
    }

    std::vector<uint8_t> bytes;
};

class ProfileFolder : public ::testing::Test
{
protected:
    ProfileFolder() : m_savedHooks(GetUiHooks())
    {
        folder.UseForProgramPaths();
        files.SetOutputFolder(Output().string().c_str());
        CSWDFileSystem::SetInstance(&files);
        UiHooks hooks = m_savedHooks;
        hooks.readProfileSettings = nullptr;
        hooks.writeProfileSettings = nullptr;
        hooks.resetProfileSettings = nullptr;
        SetUiHooks(hooks);
        MenuFlowHooks menu = m_savedMenuHooks;
        menu.benchmarkCampaignNamed = []
        {
            return false;
        };
        SetMenuFlowHooks(menu);
        CPlayerProfile::Forget();
    }
    ~ProfileFolder() override
    {
        CPlayerProfile::Forget();
        SetMenuFlowHooks(m_savedMenuHooks);
        SetUiHooks(m_savedHooks);
        CSWDFileSystem::SetInstance(nullptr);
    }

    // The output folder of the file system (the program's, as the settings name it).
    std::filesystem::path Output() const { return folder.Path() / "output"; }

    // Where a name of the file system lies in the test's output folder.
    std::filesystem::path Physical(const std::string& name) const
    {
        std::string relative = name;
        for (char& c : relative)
        {
            if (c == '\\')
                c = '/';
        }
        return Output() / relative;
    }

    // The content of a profile file: its bytes inflated (empty when they are no zlib stream).
    std::vector<uint8_t> Inflated(const std::string& name) const
    {
        const std::vector<unsigned char> packed = testsupport::ReadFileBytes(Physical(name).string());
        std::vector<uint8_t> content(1 << 16);
        for (;;)
        {
            uLongf size = static_cast<uLongf>(content.size());
            const int result = uncompress(content.data(), &size, packed.data(), static_cast<uLong>(packed.size()));
            if (result == Z_OK)
            {
                content.resize(size);
                return content;
            }
            if (result != Z_BUF_ERROR || content.size() > (1u << 26))
                return {};
            content.resize(content.size() * 2);
        }
    }

    // With TARNHELVE_USERINFO_SEEDS naming a folder, the bytes become a seed of the profile files' fuzz target there.
    static void WriteSeed(const char* name, const std::vector<uint8_t>& bytes)
    {
        if (const char* seeds = std::getenv("TARNHELVE_USERINFO_SEEDS"))
            testsupport::WriteFileBytes((std::filesystem::path(seeds) / name).string(),
                                        std::vector<unsigned char>(bytes.begin(), bytes.end()));
    }

    // Writes a profile file of that content as the program writes one (compressed), into the file system.
    static bool WriteCompressedFile(const std::string& name, const std::vector<uint8_t>& content)
    {
        CSWDFile file;
        if (file.open(name.c_str(), CStream::WriteCompressed) == 0)
            return false;
        file.write(content.data(), static_cast<int32_t>(content.size()));
        return file.Close() != 0;
    }

    // A data file the file system knows (its bytes mostly do not matter).
    void AddDataFile(const std::string& name, const std::string& text = "stand-in bytes\n")
    {
        std::string slashed = name;
        for (char& c : slashed)
            c = c == '\\' ? '/' : c;
        const std::filesystem::path path = folder.Path() / "data" / slashed;
        std::filesystem::create_directories(path.parent_path());
        testsupport::WriteFileBytes(path.string(), std::vector<unsigned char>(text.begin(), text.end()));
        files.AddFile((folder.Path() / "data").string().c_str(), name.c_str());
    }

    static std::string PathOf(const CWStr& name)
    {
        CStr path;
        CPlayerProfile::FindProfileFile(path, name);
        return path.c_str();
    }

    testsupport::TempDir folder;
    CSWDFileSystem files;

private:
    UiHooks m_savedHooks;
    MenuFlowHooks m_savedMenuHooks = GetMenuFlowHooks();
};

// The front end's screens over the program's templates in a toolkit of the test's own (plain looks for dialogs,
// texts and buttons), a 640 x 480 screen and menu hooks that list no campaigns; the screens and boxes closed
// afterwards.
class FrontEndScreens : public ProfileFolder
{
protected:
    FrontEndScreens()
    {
        ResetInterfaceState();
        SetInterfaceScreenSizeOnly(640, 480);
        MenuAnswer() = MessageBoxAnswer::Open;
        for (testsupport::StyleSetBuilder* look : {&dialogLook, &textLook, &buttonLook})
            look->State(0);
        dialogLook.Install(0);
        textLook.Install(2);
        buttonLook.Install(3);
        ResourceModule::UseProgramResources();
        MenuFlowHooks hooks;
        hooks.listCampaigns = [](const char*, SCampaignList&) {
        };
        hooks.isQuitRequested = []
        {
            return false;
        };
        hooks.benchmarkCampaignNamed = []
        {
            return false;
        };
        SetMenuFlowHooks(hooks);
    }
    ~FrontEndScreens() override
    {
        CloseCurrentScreenWindow();
        for (int32_t index = CIfDesktop::GetWindowCount() - 1; index >= 0; --index)
        {
            if (CIfWindow* window = CIfDesktop::GetWindow(index))
                CIfDesktop::RemoveWindow(window);
        }
        GetInterfaceState().messageBoxes.clear();
        GetInterfaceState().messageBoxKinds.clear();
        ReleaseUnlistedMessageBoxes();
        SetMenuFlowHooks({});
        ResetTranslations();
        ResetInterfaceState();
        SetInterfaceScreenSizeOnly(0, 0);
        MenuAnswer() = MessageBoxAnswer::Open;
    }

    // The newest message box the interface lists (null: none) and its text.
    static CIfDialog* NewestBox()
    {
        const std::vector<CIfWindow*>& boxes = GetInterfaceState().messageBoxes;
        return boxes.empty() ? nullptr : static_cast<CIfDialog*>(boxes.back());
    }
    static CWStr BoxText(CIfDialog* box)
    {
        for (int32_t k = 0; box != nullptr && k < box->GetControlCount(); ++k)
        {
            if (const auto* text = dynamic_cast<const CIfStatic*>(box->GetChild(k)))
                return text->GetText();
        }
        return CWStr();
    }
    // Presses a button of a box (6 yes, 7 no, 1 OK).
    static void Answer(CIfDialog* box, int32_t button) { box->SendMessage(IfEventActivated, button, 0); }

    testsupport::UiHarness ui;
    testsupport::StyleSetBuilder dialogLook;
    testsupport::StyleSetBuilder textLook;
    testsupport::StyleSetBuilder buttonLook;
};

} // namespace dialogstest
