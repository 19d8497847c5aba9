/*
 * Loads an interface style file into the shared InterfaceStyleData and derives screen sizes from
 * it. ReadInterfaceStyle finds the file and hands its type word on as the version;
 * ReadInterfaceStyleStream then reads the header, textures, sounds, fonts and style sets in that
 * order. The order is binding: states check their numbers against the tables already read, and
 * fonts and rectangles use the unit factors from the header. Tables are appended to, not replaced,
 * and a failed load leaves what it had read so far.
 */
#include "core/INTERFACE3/InterfaceStyle.h"

#include "core/CSWDFile.h"
#include "core/CSWDFileInfo.h"
#include "core/CSWDFileSystem.h"
#include "core/CStr.h"
#include "core/CStream.h"
#include "core/INTERFACE3/CIfFont.h"
#include "core/INTERFACE3/ToolkitHooks.h"
#include "core/TraceLog.h"
#include "graphics/meshes/MeshTextureHooks.h"
#include "graphics/resources/CTextureManager.h"
#include "graphics/services/CTextureService.h"

#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

namespace
{

inline constexpr int32_t MaxStyleTextureSize = 1024;
// Ends a state's records and also stands for no font or no sound. Read as a signed number it is
// -1, so it passes the table checks unchanged.
inline constexpr uint32_t RecordEnd = 0xFFFFFFFFu;

CStr StyleTexturePath(const char* name)
{
    CStr path;
    FormatPath(path, "Interface", "%s.tex", name);
    return path;
}

// A name is a length byte followed by that many characters. Length 0, which ends a list, and a
// failed read both answer false, so the caller has to test the stream to tell them apart.
bool ReadName(CStream& stream, std::string& name, uint8_t& length)
{
    length = 0;
    stream.ReadByte(length);
    if (!stream.IsGood() || length == 0)
        return false;
    name.assign(length, '\0');
    stream.read(name.data(), length);
    return stream.IsGood();
}

// Reads a state's record block of `count` words. The block keeps its whole records only (a record whose length
// runs past the block ends it there), then the terminating word; font and sound numbers outside their tables
// mean none.
void ReadRecordBlock(CStream& stream, uint8_t count, CIfStyleState& state, const SIfStyleData& data)
{
    if (count == 0)
        return;
    std::vector<uint32_t> words(count);
    for (uint32_t& word : words)
        stream.ReadUInt(word);
    std::size_t end = words.size();
    // Words 0 and 1 are the font and sound numbers, so records begin at word 2. Each is a header,
    // whose low 16 bits give its length, and that many words. In a block of 7 words, a record of
    // length 3 at word 2 leads to word 6; a length of 2 there would reach 9, so the block ends at
    // 6.
    for (std::size_t at = 2; at < words.size();)
    {
        const uint32_t header = words[at];
        if (header == RecordEnd)
        {
            end = at;
            break;
        }
        const std::size_t next = at + 1 + (header & 0xFFFFu);
        if (next > words.size())
        {
            end = at;
            break;
        }
        at = next;
    }
    words.resize(end);
    if (!words.empty() && static_cast<int32_t>(words[0]) >= static_cast<int32_t>(data.fonts.size()))
        words[0] = RecordEnd;
    if (words.size() > 1 && static_cast<int32_t>(words[1]) >= static_cast<int32_t>(data.sounds.size()))
        words[1] = RecordEnd;
    // Appended whether or not the block had its own end word, so a reader walking the records can
    // rely on finding one.
    words.push_back(RecordEnd);
    state.records = std::move(words);
}

void ReadPieces(CStream& stream, CIfStyleState& state, const SIfStyleData& data)
{
    for (SIfStylePiece& piece : state.pieces)
    {
        int16_t texture = -1;
        int16_t rect[4] = {0, 0, 0, 0};
        stream.ReadShort(texture).ReadShort(rect[0]).ReadShort(rect[1]).ReadShort(rect[2]).ReadShort(rect[3]);
        piece.texture = texture;
        // The low 8 bits are the same index StyleTextureOf uses. Only the texture is dropped; the
        // rectangle stays, so the piece still takes up its room in the frame.
        if (texture >= 0 && (texture & 0xFF) >= static_cast<int32_t>(data.textures.size()))
            piece.texture = -1;
        piece.source = SIfRect{rect[0], rect[1], rect[2], rect[3]};
    }
}

// Destination rectangles from the source ones; states other than the normal one take the normal state's sizes
// where their source sizes agree, so that rounding leaves all states with the same frame.
void ComputeDestinations(CIfStyleState& state, const CIfStyleState* normal, const CIfStyleSet& set,
                         const SIfStyleData& data)
{
    for (int32_t i = 0; i < CIfStyleState::PieceCount; ++i)
    {
        SIfStylePiece& piece = state.pieces[i];
        const uint32_t flag = i == 0 ? CIfStyleSet::ScaleCentreFlag : CIfStyleSet::ScaleFrameFlag;
        const bool factored = (set.flags & flag) != 0;
        const float fx = set.scale * (factored ? data.unitX : 1.0f);
        const float fy = set.scale * (factored ? data.unitY : 1.0f);
        // Edges are scaled one by one, so the rounded width depends on position: at 1.5, source 0
        // to 3 becomes 0 to 5 (width 5), but 3 to 6 becomes 5 to 9 (width 4). The normal state's
        // sizes even this out below.
        piece.destination =
            SIfRect{ScaleStyleCoordinate(piece.source.left, fx), ScaleStyleCoordinate(piece.source.top, fy),
                    ScaleStyleCoordinate(piece.source.right, fx), ScaleStyleCoordinate(piece.source.bottom, fy)};
        // The normal state has nothing to copy, and at a scale of 1 without unit factors no
        // rounding takes place.
        if (normal == nullptr || normal == &state || (set.scale == 1.0f && !factored))
            continue;
        const SIfStylePiece& other = normal->pieces[i];
        if (piece.source.Width() == other.source.Width())
            piece.destination.right = piece.destination.left + other.destination.Width();
        if (piece.source.Height() == other.source.Height())
            piece.destination.bottom = piece.destination.top + other.destination.Height();
    }
}

// A positive word is a fixed total size, a negative one the frame's share alone. With borders
// adding up to 16, a centre of 100, scale 1 and a unit of 1.5, the fixed width is 16 + 150 = 166;
// otherwise the word is -16. It needs the normal state, so it runs after all states are read.
void ComputeSizeWords(CIfStyleSet& set, const SIfStyleData& data)
{
    const CIfStyleState* normal = set.GetState(0);
    const int32_t frameWidth = set.FrameLeft() + set.FrameRight();
    const int32_t frameHeight = set.FrameTop() + set.FrameBottom();
    const SIfRect centre = normal != nullptr ? normal->pieces[0].source : SIfRect{};
    if ((set.flags & CIfStyleSet::FixedWidthFlag) != 0)
    {
        const float width = static_cast<float>(centre.Width()) * set.scale * data.unitX;
        // Converting a float outside the integer range is undefined, so NaN and huge widths count
        // as 0.
        set.widthWord = frameWidth + (std::fabs(width) < 1.0e9f ? static_cast<int32_t>(width) : 0);
        // A fixed size also makes the centre stretch on that axis, whatever the file's own flag
        // says.
        set.flags |= CIfStyleSet::StretchWidthFlag;
    }
    else
        set.widthWord = -frameWidth;
    if ((set.flags & CIfStyleSet::FixedHeightFlag) != 0)
    {
        const float height = static_cast<float>(centre.Height()) * set.scale * data.unitY;
        set.heightWord = frameHeight + (std::fabs(height) < 1.0e9f ? static_cast<int32_t>(height) : 0);
        set.flags |= CIfStyleSet::StretchHeightFlag;
    }
    else
        set.heightWord = -frameHeight;
}

void ReadStyleSetBody(CStream& stream, CIfStyleSet& set, uint32_t version, SIfStyleData& data)
{
    stream.ReadUInt(set.flags);
    // The style's global flags can only add to a set's own, never clear them.
    set.flags |= data.globalFlags;
    if (version == StyleFileVersion2)
    {
        stream.ReadFloat(set.scale);
        // The scale multiplies each coordinate; a value that is not finite or far too large falls
        // back to 1.
        if (!std::isfinite(set.scale) || std::fabs(set.scale) > 1.0e4f)
            set.scale = 1.0f;
    }
    for (;;)
    {
        int16_t key = -1;
        stream.ReadShort(key);
        if (!stream.IsGood() || key < 0)
            break;
        uint8_t count = 0;
        stream.ReadByte(count);
        auto* state = new CIfStyleState;
        ReadRecordBlock(stream, count, *state, data);
        ReadPieces(stream, *state, data);
        // The normal state serves as its own reference. Other states can copy its sizes only if it
        // came earlier in the stream.
        ComputeDestinations(*state, key == 0 ? state : set.GetState(0), set, data);
        // A key that occurs twice keeps the later state and releases the earlier one.
        CIfStyleState*& slot = set.states[key];
        if (slot != nullptr)
            slot->Release();
        // Stored before the stream is tested, so a state that was read only partly still belongs
        // to the set and does not leak.
        slot = state;
        if (!stream.IsGood())
            break;
    }
    ComputeSizeWords(set, data);
}

} // namespace

// Rounds halves upwards, also below zero: 5 at 0.5 gives 3 and -5 gives -2. NaN and magnitudes
// from 1e9 up give 0, which keeps the conversion in range.
int32_t ScaleStyleCoordinate(int32_t source, float factor)
{
    const float value = std::floor(static_cast<float>(source) * factor + 0.5f);
    if (!(std::fabs(value) < 1.0e9f))
        return 0;
    return static_cast<int32_t>(value);
}

int32_t ReadInterfaceStyleStream(CStream& stream, uint32_t version, int32_t screenWidth, int32_t screenHeight,
                                 StyleTextureLoader loadTexture)
{
    SIfStyleData& data = InterfaceStyleData();
    if (version != StyleFileVersion1 && version != StyleFileVersion2)
    {
        TraceLog("Interface style %s has the type word %08x, not one of a style file\n", stream.TraceName().c_str(),
                 version);
        return 0;
    }
    data.version = version;
    int16_t designWidth = 0;
    int16_t designHeight = 0;
    float unitX = 0.0f;
    float unitY = 0.0f;
    stream.ReadShort(designWidth).ReadShort(designHeight).ReadFloat(unitX).ReadFloat(unitY);
    // The design size divides the unit factors below, so it must be positive.
    if (!stream.IsGood() || designWidth <= 0 || designHeight <= 0 || !std::isfinite(unitX) || !std::isfinite(unitY))
    {
        TraceLog("Interface style %s: bad design size or dialog-unit factors\n", stream.TraceName().c_str());
        return 0;
    }
    data.designWidth = designWidth;
    data.designHeight = designHeight;
    // A factor of 1.5 made for a design width of 800 becomes 3 on a screen 1600 wide.
    data.unitX = unitX * static_cast<float>(screenWidth) / static_cast<float>(designWidth);
    data.unitY = unitY * static_cast<float>(screenHeight) / static_cast<float>(designHeight);
    // Cleared first because version 1 has no such word and each set merges this value into its
    // flags.
    data.globalFlags = 0;
    if (version == StyleFileVersion2)
        stream.ReadUInt(data.globalFlags);

    std::string name;
    uint8_t length = 0;
    while (ReadName(stream, name, length))
    {
        const CStr path = StyleTexturePath(name.c_str());
        CTexture* texture =
            loadTexture != nullptr ? loadTexture(name.c_str()) : TextureLoad(path, 1, nullptr, MaxStyleTextureSize);
        if (texture == nullptr)
        {
            TraceLog("Interface style %s: texture %s cannot be loaded\n", stream.TraceName().c_str(), name.c_str());
            // One missing texture fails the whole style, since pieces refer to textures by
            // position and a gap would shift the later ones.
            return 0;
        }
        // Loaded style textures also stay with the texture manager, so that the next style finds them loaded.
        if (loadTexture == nullptr)
            if (CTextureManager* manager = CTextureManager::Current(); manager != nullptr)
                manager->Hold(texture);
        data.textures.push_back(texture);
        // Kept parallel to the textures: RetargetStyleTextures pairs both tables by index.
        data.textureFiles.emplace_back(path.c_str());
    }
    while (ReadName(stream, name, length))
    {
        CStr path;
        FormatPath(path, "Interface", "%s.wav", name.c_str());
        // Stored without a test, so each name takes up a number and the sounds keep the file's
        // numbering.
        data.sounds.push_back(GetToolkitHooks().waveGet(path));
    }
    for (;;)
    {
        uint8_t code = 0xFF;
        stream.ReadByte(code);
        if (!stream.IsGood() || code == 0xFF)
            break;
        CIfFont* font = CIfFont::Read(stream, code, data.unitY);
        if (font == nullptr)
        {
            TraceLog("Interface style %s: font %d cannot be read\n", stream.TraceName().c_str(),
                     static_cast<int32_t>(data.fonts.size()));
            return 0;
        }
        data.fonts.push_back(font);
    }
    for (;;)
    {
        int32_t number = -1;
        CIfStyleSet* set = ReadStyleSet(stream, version, number);
        if (set == nullptr)
            break;
        SetStyleSet(number, set);
    }
    // The lists above stop alike at their end marks and at a failed read; this test tells the two
    // apart.
    if (!stream.IsGood())
    {
        TraceLog("Interface style %s ends early or cannot be read\n", stream.TraceName().c_str());
        return 0;
    }
    return 1;
}

// Version 1 stores the number in a byte and version 2 in 16 bits, each with its highest value as
// the end mark. Null means either that mark or a failed read; otherwise the caller owns the new
// set.
CIfStyleSet* ReadStyleSet(CStream& stream, uint32_t version, int32_t& number)
{
    number = -1;
    if (version == StyleFileVersion1)
    {
        uint8_t small = 0xFF;
        stream.ReadByte(small);
        number = small == 0xFF ? -1 : small;
    }
    else
    {
        uint16_t wide = 0xFFFF;
        stream.ReadUShort(wide);
        number = wide == 0xFFFF ? -1 : wide;
    }
    if (!stream.IsGood() || number < 0)
        return nullptr;
    auto* set = new CIfStyleSet;
    ReadStyleSetBody(stream, *set, version, InterfaceStyleData());
    return set;
}

int32_t ReadInterfaceStyle(const char* fileName)
{
    if (fileName == nullptr || *fileName == '\0')
        return 0;
    CSWDFileInfo info;
    if (CSWDFileSystem::Instance().Lookup(fileName, info) == nullptr)
    {
        TraceLog("Interface style %s is not found\n", fileName);
        return 0;
    }
    CSWDFile file;
    if (file.open(fileName, CStream::ModeRead) == 0)
    {
        TraceLog("Interface style %s cannot be opened\n", fileName);
        return 0;
    }
    return ReadInterfaceStyleStream(file, info.typeWord, InterfaceScreenWidth(), InterfaceScreenHeight(), nullptr);
}

void ReleaseInterfaceStyle()
{
    ResetInterfaceStyle();
}

int32_t RetargetStyleTextures(const char* folder)
{
    if (folder == nullptr)
        return 0;
    SIfStyleData& data = InterfaceStyleData();
    int32_t changed = 0;
    for (size_t i = 0; i < data.textures.size() && i < data.textureFiles.size(); ++i)
    {
        const std::string& first = data.textureFiles[i];
        const size_t slash = first.rfind('\\');
        if (data.textures[i] == nullptr || slash == std::string::npos)
            continue;
        // Built from the path first loaded, not the one now shown, so repeated calls do not nest
        // folders: a\b.tex with folder c gives a\c\b.tex.
        const std::string variant = first.substr(0, slash + 1) + folder + "\\" + first.substr(slash + 1);
        // Textures without such a variant, or already showing it, are left alone and not counted.
        if (CSWDFileSystem::Instance().GetFileTime(variant.c_str()) == 0 ||
            CStr::EqualNoCase(MeshTextureFileName(data.textures[i]), variant.c_str()) != 0)
            continue;
        // The texture object stays the same and only its file changes, so pieces that refer to it
        // need no update.
        if (MeshTextureSetFile(data.textures[i], variant.c_str()) != 0)
            ++changed;
        else
            TraceLog("Interface texture %s cannot show %s\n", first.c_str(), variant.c_str());
    }
    return changed;
}

// A width of 301 on a screen of 800 gives left 249 and right 550. A rectangle larger than the
// screen gets a negative left or top. The returned reference is out itself.
SIfRect& CenterRectOnScreen(SIfRect& out, int32_t width, int32_t height)
{
    out.left = (InterfaceScreenWidth() - width) / 2;
    out.top = (InterfaceScreenHeight() - height) / 2;
    out.right = out.left + width;
    out.bottom = out.top + height;
    return out;
}
