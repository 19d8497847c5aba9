/*
 * Turns a style description in memory into the bytes of a style file of version 1 or 2. The whole
 * source is checked before the first byte is written, because the writers narrow sizes and numbers
 * without looking at them again. The file is a header followed by lists of textures, sounds, fonts
 * and sets, each closed by an end mark instead of led by a count. Many of the checked limits keep
 * real values apart from those marks. A single set can also be written to a caller's stream, with
 * the same checks.
 */
#include "core/INTERFACE3/StyleFileWriter.h"

#include "core/CMemoryStream.h"
#include "core/CStream.h"
#include "core/INTERFACE3/InterfaceStyle.h"

namespace
{

bool CheckName(const std::string& name, std::string& error)
{
    // The length is written as one byte and a zero length ends the list, so an empty name would
    // cut off the names after it.
    if (name.empty() || name.size() > 254)
    {
        error = "name \"" + name + "\" is empty or longer than 254 characters";
        return false;
    }
    return true;
}

bool CheckVersion(uint32_t version, std::string& error)
{
    if (version != StyleFileVersion1 && version != StyleFileVersion2)
    {
        error = "unknown style file version";
        return false;
    }
    return true;
}

bool CheckSet(const StyleSetSource& set, uint32_t version, std::string& error)
{
    // The highest value of the number field marks the end of the sets, so the last usable number
    // is 254 in version 1 and 65534 in version 2.
    if (set.number >= (version == StyleFileVersion1 ? 0xFFu : 0xFFFFu))
    {
        error = "style set " + std::to_string(set.number) + " does not fit the version's set numbers";
        return false;
    }
    for (const StyleStateSource& state : set.states)
    {
        // Key -1 closes the list of states, and the block's word count has to fit one byte.
        if (state.key < 0 || state.block.size() > 255)
        {
            error = "style set " + std::to_string(set.number) + ": negative state key or block over 255 words";
            return false;
        }
    }
    return true;
}

bool Check(const StyleFileSource& source, uint32_t version, std::string& error)
{
    if (!CheckVersion(version, error))
        return false;
    for (const std::string& name : source.textures)
        if (!CheckName(name, error))
            return false;
    for (const std::string& name : source.sounds)
        if (!CheckName(name, error))
            return false;
    for (const CIfFont& font : source.fonts)
    {
        if (font.faceName.size() > 254)
        {
            error = "font face name longer than 254 characters";
            return false;
        }
    }
    for (const StyleSetSource& set : source.sets)
        if (!CheckSet(set, version, error))
            return false;
    return true;
}

// The names "ab" and "c" give the bytes 2, 'a', 'b', 1, 'c', 0.
void WriteNames(CStream& stream, const std::vector<std::string>& names)
{
    for (const std::string& name : names)
    {
        stream.WriteByte(static_cast<uint8_t>(name.size()));
        stream.write(name.data(), static_cast<int32_t>(name.size()));
    }
    stream.WriteByte(0);
}

void WriteSet(CStream& stream, const StyleSetSource& set, uint32_t version)
{
    if (version == StyleFileVersion1)
        stream.WriteByte(static_cast<uint8_t>(set.number));
    else
        stream.WriteUShort(set.number);
    stream.WriteUInt(set.flags);
    // Version 1 has no field for the scale, so it is left out there; the same goes for the global
    // flags in the header.
    if (version == StyleFileVersion2)
        stream.WriteFloat(set.scale);
    for (const StyleStateSource& state : set.states)
    {
        stream.WriteShort(state.key);
        stream.WriteByte(static_cast<uint8_t>(state.block.size()));
        for (uint32_t word : state.block)
            stream.WriteUInt(word);
        // Unlike the block, the pieces get no count in front of them.
        for (const StylePieceSource& piece : state.pieces)
        {
            stream.WriteShort(piece.texture).WriteShort(piece.left).WriteShort(piece.top);
            stream.WriteShort(piece.right).WriteShort(piece.bottom);
        }
    }
    stream.WriteShort(-1);
}

} // namespace

std::vector<uint8_t> WriteStyleFile(const StyleFileSource& source, uint32_t version, std::string& error)
{
    if (!Check(source, version, error))
        return {};
    uint8_t* block = nullptr;
    int32_t size = 0;
    // Kept outside the stream's scope, so the result is still known once the stream is gone.
    bool good = false;
    {
        CMemoryStream stream(&block, &size, CStream::ModeWrite);
        stream.WriteShort(source.designWidth).WriteShort(source.designHeight);
        stream.WriteFloat(source.unitX).WriteFloat(source.unitY);
        if (version == StyleFileVersion2)
            stream.WriteUInt(source.globalFlags);
        WriteNames(stream, source.textures);
        WriteNames(stream, source.sounds);
        for (const CIfFont& font : source.fonts)
            font.Write(stream);
        stream.WriteByte(0xFF);
        for (const StyleSetSource& set : source.sets)
            WriteSet(stream, set, version);
        if (version == StyleFileVersion1)
            stream.WriteByte(0xFF);
        else
            stream.WriteUShort(0xFFFF);
        good = stream.IsGood();
        stream.Close();
    }
    std::vector<uint8_t> bytes;
    if (good && block != nullptr)
        bytes.assign(block, block + size);
    // The block the stream handed over belongs to this function and is freed on success and
    // failure alike; deleting null does nothing.
    delete[] block;
    if (!good)
        error = "the style file cannot be written";
    return bytes;
}

// Writes the set without the mark that ends a list of sets, which is left to the caller. A failed
// check leaves the stream untouched, while a failed write may leave part of the set in it.
bool WriteStyleSet(CStream& stream, const StyleSetSource& set, uint32_t version, std::string& error)
{
    if (!CheckVersion(version, error) || !CheckSet(set, version, error))
        return false;
    WriteSet(stream, set, version);
    if (!stream.IsGood())
        error = "the style set cannot be written";
    return stream.IsGood();
}
