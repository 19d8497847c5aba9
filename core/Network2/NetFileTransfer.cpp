/*
 * Sends files to other players and receives theirs, as records of a header, a name and the file's
 * bytes on a network stream. SendFile loads a record into memory and installs FileSendStep, which
 * ends in FileSendDone, where the next waiting file starts. On the receiving side
 * FileReceiveHeader leads through StartFile to FileReceiveData and FileReceiveDone, then back to
 * the next header; refused files go through FileReceiveSkip instead. Each step keeps its progress
 * in the stream's state object, so it can stop when bytes run out and resume later. The list of
 * expected files in Settings() decides what a peer may send.
 */
#include "core/Network2/NetFileTransfer.h"

#include "core/CEntryHeader.h"
#include "core/CFileStream.h"
#include "core/CRefCountedPtr.h"
#include "core/CSWDFileInfo.h"
#include "core/CSWDFileSystem.h"
#include "core/CStr.h"
#include "core/CWStr.h"
#include "core/Network2/CDPNetBase.h"
#include "core/Network2/CDPNetState.h"
#include "core/Network2/services/NetSession.h"
#include "core/TraceLog.h"
#include "platform/DirectoryTools.h"
#include "platform/DiskSpace.h"
#include "platform/PathMapping.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>
#include <vector>

namespace netfile
{

namespace
{

// The record's kind word and the four words before the name.
constexpr uint32_t TransferKind = 1;
// Four words of four bytes each: the kind, the file size, the compressed flag and the name length.
constexpr int32_t HeaderSize = 16;
// The receiver writes what it has once this much is readable (or the file's rest, or a whole window).
constexpr int32_t ReceiveChunk = 2048;

// ---- sending

class CFileSendState final : public CNetStreamState
{
public:
    std::vector<uint8_t> transfer; // header, name and the file's bytes
    // Offset of the next byte to hand to the stream, counted from the start of the header and not
    // of the file.
    size_t position = 0;
};

void SendText(const CStr& text)
{
    CDPNetBase::SendChat(-1, text.ToWStr());
}

// Both numbers count the whole record. A file of 100 bytes with a name of 5 characters ends at 121
// of 121.
void ReportUpload(const COutNet& stream, size_t sent, size_t total)
{
    const auto hook = CDPNetBase::OnUploadProgress;
    if (hook.fn != nullptr)
        hook.fn(stream.GetPeerId(), static_cast<uint32_t>(sent), static_cast<uint32_t>(total), hook.context);
}

// Writes the lowest byte first. The caller must have sized the buffer to at least at + 4.
void PutWord(std::vector<uint8_t>& bytes, size_t at, uint32_t value)
{
    for (size_t i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

// The whole record of a file: none (with a trace line) when the file cannot be read or is too large.
std::optional<std::vector<uint8_t>> ReadTransfer(const char* fileName)
{
    CStr physical;
    CSWDFileSystem::Instance().GetPhysicalPath(physical, fileName);
    CFileStream file;
    if (physical.IsEmpty() || file.Open(physical.c_str(), CStream::ModeRead) == 0)
    {
        TraceLog("Net: file %s not sent: it is no file of its own in the file system\n", fileName);
        return std::nullopt;
    }
    // A negative size is tested on its own, before the cast would turn it into a large unsigned
    // number.
    const int32_t size = file.GetFileSize();
    if (size < 0 || static_cast<uint32_t>(size) > MaxFileSize)
    {
        TraceLog("Net: file %s not sent: %d bytes are more than a peer takes\n", fileName, size);
        file.Close();
        return std::nullopt;
    }
    const size_t nameLength = std::strlen(fileName);
    // With a name of 5 characters and 100 bytes of data this makes 121 bytes: the name starts at
    // 16 and the data at 21. The name has no terminator, since its length is in the header.
    std::vector<uint8_t> transfer(HeaderSize + nameLength + static_cast<size_t>(size));
    PutWord(transfer, 0, TransferKind);
    PutWord(transfer, 4, static_cast<uint32_t>(size));
    PutWord(transfer, 8, 0); // the file is read plain
    PutWord(transfer, 12, static_cast<uint32_t>(nameLength));
    std::copy(fileName, fileName + nameLength, transfer.begin() + HeaderSize);
    // An empty file is a valid transfer whose record ends after the name.
    if (size > 0)
        file.read(transfer.data() + HeaderSize + nameLength, size);
    const bool good = file.IsGood();
    file.Close();
    if (!good)
    {
        TraceLog("Net: file %s not sent: it could not be read\n", fileName);
        return std::nullopt;
    }
    return transfer;
}

// ---- receiving

class CHeaderState final : public CNetStreamState
{
public:
    enum : uint8_t
    {
        PhaseKind = 0,
        PhaseKindKnown = 1,
        PhaseHeader = 2,
        PhaseNameComplete = 3,
    };
    uint32_t kind = 0;
    // Where FileReceiveHeader resumes when the header arrives in several pieces.
    uint8_t phase = PhaseKind;
    // The three words after the kind, read one after the other: size, compressed flag, name length.
    std::array<uint32_t, 3> words = {};
    // Goes from 0 to 3 and stays at 3 while the name is still arriving.
    int32_t wordsRead = 0;
    std::string name;
};

// Why a transfer is taken.
enum class EGrant
{
    Host,     // a client takes what its host sends
    Entries,  // the peer's entries of the files this peer asked for
    JoinSave, // the host's saved game of a join
};

// Lives from StartFile to the end of FileReceiveDone. The bytes received so far are total - left,
// and the file is complete when left reaches 0.
class CReceiveState final : public CNetStreamState
{
public:
    std::string relative; // below the output folder: "Download\..."
    std::string target;
    std::string temporary;
    std::unique_ptr<CFileStream> file;
    uint32_t total = 0;
    uint32_t left = 0;
    uint32_t sender = 0;
    // Decided before the first byte is taken, and checked against the file's id by TakeGrant once
    // the file is stored.
    EGrant grant = EGrant::Host;
    // Set by the first failed write. The remaining bytes are still read from the stream, so that
    // the next header is found; FileReceiveDone then drops the file.
    bool failed = false;
};

class CSkipState final : public CNetStreamState
{
public:
    uint32_t left = 0;
};

// One entry allows one file, and equal entries add up. The fileId counts for entries of kind
// FileId; the other kinds carry an empty one.
struct SExpected
{
    uint32_t dpnid = 0;
    EExpectedFile kind = EExpectedFile::AnyFile;
    CGuid fileId;
};

// An empty outputFolder stands for the file system's own output folder, and an empty freeSpace for
// the platform's measurement.
struct SReceiverSettings
{
    std::string outputFolder;
    FreeSpaceProbe freeSpace;
    std::vector<SExpected> expected;
};

// The one instance is made at the first call and shared by all streams.
SReceiverSettings& Settings()
{
    static SReceiverSettings settings;
    return settings;
}

// Changes A to Z alone and does not depend on the locale, so names compare alike on every machine.
char LowerAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualNoCase(const std::string& a, const char* b)
{
    const size_t length = std::strlen(b);
    if (a.size() != length)
        return false;
    for (size_t i = 0; i < length; ++i)
        if (LowerAscii(a[i]) != LowerAscii(b[i]))
            return false;
    return true;
}

// Leaves out the colon, control characters and all bytes above 127, so neither a drive prefix nor
// an encoded character gets into a path. Separators are handled by MakeDownloadName before this
// test.
bool IsPlainCharacter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
           c == '.' || c == ' ';
}

// A peer's name as a trace line may show it: bytes other than printable ASCII as "\xHH".
std::string Printable(const std::string& name)
{
    static constexpr char Digits[] = "0123456789ABCDEF";
    std::string text;
    for (const char c : name)
    {
        // The unsigned type matters: where char is signed, a byte above 127 would be negative and
        // the shift below would give a negative index into Digits.
        const auto byte = static_cast<uint8_t>(c);
        if (byte >= 0x20 && byte < 0x7F)
            text += c;
        else
        {
            text += "\\x";
            text += Digits[byte >> 4];
            text += Digits[byte & 0xF];
        }
    }
    return text;
}

bool PathExists(const std::string& path)
{
    return platform::GetPathStatus(platform::MapPath(path)).exists;
}

// "folder\base.ext" → ("folder\base", ".ext"); the extension of the last component only.
std::pair<std::string, std::string> SplitExtension(const std::string& path)
{
    // The dot must come after the last separator: "a.b\c" has no extension, because its dot
    // belongs to the folder.
    const size_t separator = path.find_last_of("\\/");
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos || (separator != std::string::npos && dot < separator))
        return {path, ""};
    return {path.substr(0, dot), path.substr(dot)};
}

// The first of path, then "base_1.ext", "base_2.ext", ... that no file takes (at most MaxNameTries tries; the last
// try is taken then). Paths are relative to the folder.
std::string FreeName(const std::string& folder, const std::string& path)
{
    // The number is put on the original base each time, so suffixes do not pile up: with "a.sav"
    // and "a_1.sav" present the result is "a_2.sav", not "a_1_2.sav".
    const auto [base, extension] = SplitExtension(path);
    std::string candidate = path;
    for (int32_t counter = 1; counter <= MaxNameTries && PathExists(folder + candidate); ++counter)
        candidate = base + "_" + std::to_string(counter) + extension;
    return candidate;
}

// An empty result means that the free space is unknown; StartFile then lets the file through.
std::optional<uint64_t> FreeSpace(const std::string& folder)
{
    const SReceiverSettings& settings = Settings();
    return settings.freeSpace ? settings.freeSpace(folder) : platform::GetFreeDiskSpace(platform::MapPath(folder));
}

// The result points into the caller's array, so it is valid as long as that array lives and until
// it is filled again.
const char* GuidText(const CGuid& id, std::array<char, 37>& text)
{
    text = id.ToText();
    return text.data();
}

// Whether the peer may send this file now, and why; a trace line says why not.
std::optional<EGrant> DecideGrant(uint32_t sender, const std::string& relative)
{
    if (CDPNetBase::IsPlayerConnected(sender) == 0)
    {
        TraceLog("Net: file %s refused: %u is no connected player\n", relative.c_str(), sender);
        return std::nullopt;
    }
    const std::vector<SExpected>& expected = Settings().expected;
    // A single JoinSave entry for any player puts the whole receiver into this mode: until it is
    // gone, entries of the other kinds give no permission.
    const bool joining = std::any_of(expected.begin(), expected.end(),
                                     [](const SExpected& entry) { return entry.kind == EExpectedFile::JoinSave; });
    if (joining)
    {
        // Three things must agree: the sender is the host, a JoinSave entry names this very
        // sender, and the file is a ".sav".
        const bool fromHost = sender == CDPNetBase::GetHostId();
        const bool asked = std::any_of(expected.begin(), expected.end(),
                                       [sender](const SExpected& entry)
                                       { return entry.kind == EExpectedFile::JoinSave && entry.dpnid == sender; });
        if (fromHost && asked && EqualNoCase(SplitExtension(relative).second, ".sav"))
            return EGrant::JoinSave;
        TraceLog("Net: file %s refused: a joining player takes the host's saved game alone\n", relative.c_str());
        return std::nullopt;
    }
    // Entries come before the host rule, so a client that asked its host for certain files accepts
    // only those while entries for the host remain.
    if (GetExpectedFileCount(sender) > 0)
        return EGrant::Entries;
    // A hosting peer has no host to take files from, so entries are its only way to accept one.
    const bool hosting = (CDPNetBase::GetSessionFlags() & CNetSession::SESSION_HOSTING) != 0;
    if (!hosting && sender == CDPNetBase::GetHostId())
        return EGrant::Host;
    TraceLog("Net: file %s refused: nobody asked player %u for it\n", relative.c_str(), sender);
    return std::nullopt;
}

// Whether a received file with this id is the one its grant allows; uses up the entry it matches.
bool TakeGrant(uint32_t sender, EGrant grant, const CGuid& id)
{
    std::vector<SExpected>& expected = Settings().expected;
    // Gives true so that the returns below can combine finding an entry and using it up in one
    // expression.
    auto erase = [&expected](std::vector<SExpected>::iterator entry)
    {
        expected.erase(entry);
        return true;
    };
    switch (grant)
    {
        case EGrant::Host:
            return true;
        case EGrant::JoinSave:
        {
            const auto entry = std::find_if(expected.begin(), expected.end(),
                                            [sender](const SExpected& e)
                                            { return e.dpnid == sender && e.kind == EExpectedFile::JoinSave; });
            return entry != expected.end() && erase(entry);
        }
        case EGrant::Entries:
            break;
    }
    // The exact id is tried before AnyFile. With one entry for id X and one AnyFile, receiving X
    // uses up the first and leaves AnyFile for a different file; the other order could leave X's
    // entry behind, unmatched by the next file.
    auto entry = std::find_if(expected.begin(), expected.end(),
                              [sender, &id](const SExpected& e)
                              { return e.dpnid == sender && e.kind == EExpectedFile::FileId && e.fileId == id; });
    if (entry == expected.end())
        entry = std::find_if(expected.begin(), expected.end(),
                             [sender](const SExpected& e)
                             { return e.dpnid == sender && e.kind == EExpectedFile::AnyFile; });
    return entry != expected.end() && erase(entry);
}

// Starts discarding the bytes of a refused file; the next header follows them.
int32_t SkipFile(CInNet& stream, uint32_t size)
{
    auto skip = std::make_unique<CSkipState>();
    skip->left = size;
    stream.SetReceiver(&FileReceiveSkip, std::move(skip));
    return FileReceiveSkip(stream, stream.ReceiverState());
}

// The transfer cannot go on: where the next file would begin is lost. The stream is closed to files: what it
// carries from here on is read and dropped (so it neither stalls its sender nor asks for its opening packet again)
// until the peer opens a new stream.
int32_t AbandonStream(CInNet& stream)
{
    // No state goes with this receiver, so the header state of the broken transfer is given up
    // here.
    stream.SetReceiver(&FileReceiveDiscard, nullptr);
    return FileReceiveDiscard(stream, stream.ReceiverState());
}

// Phase 3: the header is complete. Checks the file and opens its temporary file.
int32_t StartFile(CInNet& stream, std::unique_ptr<CNetStreamState>& state)
{
    // The static cast relies on FileReceiveHeader, the only caller, having checked the type
    // already.
    auto* header = static_cast<CHeaderState*>(state.get());
    const uint32_t size = header->words[0];
    // Copied, because the header state is replaced as soon as another receiver is installed.
    const std::string name = header->name;
    const uint32_t sender = stream.GetPeerId();

    // Tested before everything else, since the refusals further down skip exactly this many bytes.
    // A size beyond the limit is not used as a distance, so the stream is given up instead.
    if (size > MaxFileSize)
    {
        TraceLog("Net: file %s refused: %u bytes are more than %u; the stream from %u is closed to files\n",
                 Printable(name).c_str(), size, MaxFileSize, sender);
        return AbandonStream(stream);
    }
    // From here on just the checked relative name is used for paths; the peer's own spelling goes
    // to the trace alone, through Printable.
    const std::optional<std::string> relative = MakeDownloadName(name);
    if (!relative)
    {
        TraceLog("Net: file refused: the name \"%s\" is no plain relative name of a data file\n",
                 Printable(name).c_str());
        return SkipFile(stream, size);
    }
    const std::optional<EGrant> grant = DecideGrant(sender, *relative);
    if (!grant)
        return SkipFile(stream, size);
    const std::string output = GetReceiveOutputFolder();
    if (output.empty())
    {
        TraceLog("Net: file %s refused: there is no output folder\n", relative->c_str());
        return SkipFile(stream, size);
    }
    // MaxFileSize bytes must stay free beyond the file itself, so a space of MaxFileSize + 100
    // admits at most 100 bytes. The first test keeps the unsigned subtraction from wrapping round.
    // As no file is larger than MaxFileSize, the reserve also has room for the second copy that
    // FileReceiveDone makes.
    if (const std::optional<uint64_t> space = FreeSpace(output);
        space && (*space < MaxFileSize || size > *space - MaxFileSize))
    {
        TraceLog("Net: file %s refused: %u bytes do not fit the free space of the output folder\n", relative->c_str(),
                 size);
        return SkipFile(stream, size);
    }

    auto record = std::make_unique<CReceiveState>();
    record->relative = *relative;
    record->target = output + *relative;
    // FreeName gives a numbered name when the plain one exists, so transfers from several senders
    // at the same time do not write to one temporary file.
    record->temporary = output + FreeName(output, std::string(TemporaryFolder) + TemporaryName + ".tmp");
    record->total = size;
    record->left = size;
    record->sender = sender;
    record->grant = *grant;
    record->file = std::make_unique<CFileStream>();
    if (record->file->Open(record->temporary.c_str(), CStream::ModeWrite) == 0)
    {
        // The file's bytes are passed over, so that the files after it still arrive.
        TraceLog("Net: file %s dropped: the temporary file %s cannot be made\n", relative->c_str(),
                 record->temporary.c_str());
        return SkipFile(stream, size);
    }
    // The data step runs at once for the bytes that came along with the header. An empty file is
    // finished in this same call.
    stream.SetReceiver(&FileReceiveData, std::move(record));
    return FileReceiveData(stream, stream.ReceiverState());
}

// A received file would bring names of its own into the file system (an archive's directory) or stand for another
// file on this disk (an alias).
bool IsArchiveOrAlias(const std::string& target)
{
    CEntryHeader header;
    // A file without a readable header counts as neither. FileReceiveDone still deletes it unless
    // the file system finds a file id for it.
    if (CEntryHeader::ReadFile(platform::MapPath(target).c_str(), header) != CEntryHeader::Result::Read)
        return false;
    return (header.flags & CEntryHeader::FlagAlias) != 0 || header.typeWord == CEntryHeader::kArchiveTypeWord;
}

// Removes a received file that is not to be kept.
void Discard(const std::string& relative, const std::string& target)
{
    CSWDFileSystem::Instance().Remove(relative.c_str());
    platform::DeleteFile(platform::MapPath(target));
}

} // namespace

// Turns a peer's name into one below the download folder, or refuses it. "Editor/maps/x.ext"
// becomes the download folder followed by "maps\x.ext", provided that the extension is on the
// list.
std::optional<std::string> MakeDownloadName(const std::string& name)
{
    // Starts with one empty component, so back() is valid for the first character and an empty
    // name is refused by the check below.
    std::vector<std::string> components(1);
    for (const char c : name)
    {
        if (c == '\\' || c == '/')
            components.emplace_back();
        else if (IsPlainCharacter(c))
            components.back() += c;
        else
            return std::nullopt;
    }
    for (const std::string& component : components)
    {
        // An empty component comes from a leading, trailing or doubled separator. Together with
        // "." and ".." it is refused, so the path cannot climb out of the download folder or start
        // at a root.
        if (component.empty() || component == "." || component == "..")
            return std::nullopt;
    }
    // Drops one leading folder, so that a name already below "Download" does not get that folder
    // twice. A name of a single component is left alone, or nothing would remain of it.
    if (components.size() > 1 && (EqualNoCase(components[0], "Download") || EqualNoCase(components[0], "Editor")))
        components.erase(components.begin());
    std::string relative = DownloadFolder;
    // Joins with backslashes whichever separator the peer used.
    for (size_t i = 0; i < components.size(); ++i)
        relative += (i > 0 ? "\\" : "") + components[i];
    const std::string extension = SplitExtension(components.back()).second;
    const bool known = std::any_of(std::begin(AllowedExtensions), std::end(AllowedExtensions),
                                   [&extension](const char* allowed) { return EqualNoCase(extension, allowed); });
    // The file system's own test sees the finished path, folder included, and not the peer's text.
    if (!known || !CSWDFileSystem::IsSafeRelativeName(relative.c_str()))
        return std::nullopt;
    return relative;
}

// ---- sending

int32_t SendFile(uint32_t dpnid, const char* fileName, const std::shared_ptr<platform::net::PeerSession>& peer)
{
    // Returns 1 only when a transfer starts now. A name that was queued gives 0 just like a
    // failure, so callers cannot tell the two apart by the result.
    dpnet::CScopedNetLock lock;
    // The length limit is the one FileReceiveHeader applies: a longer name would make the receiver
    // close its stream to files, not merely refuse this one.
    if (fileName == nullptr || *fileName == '\0' || std::strlen(fileName) > MaxNameLength)
    {
        TraceLog("Net: file %s not sent: no name, or a name longer than %u\n", fileName != nullptr ? fileName : "",
                 MaxNameLength);
        return 0;
    }
    if (CSWDFileSystem::Instance().GetFileTime(fileName) == 0)
    {
        TraceLog("Net: file %s not sent: the file system has no such file\n", fileName);
        return 0;
    }
    COutNet* stream = dpnet::FindOutStream(dpnid, COutNet::FileStreamId);
    // One file at a time goes out on a player's file stream. Just the name waits, so the contents
    // are read when its turn comes and include changes made until then.
    if (stream != nullptr && stream->IsBusy())
    {
        if (stream->PushWaitingName(CStr(fileName)) == 0)
            TraceLog("Net: file %s not sent: %d files wait for player %u already\n", fileName,
                     COutNet::NameRingSlots - 1, dpnid);
        return 0;
    }
    // Read before a stream is opened, so a file that cannot be read does not leave a new, idle
    // stream behind.
    std::optional<std::vector<uint8_t>> transfer = ReadTransfer(fileName);
    if (!transfer)
        return 0;
    if (stream == nullptr)
    {
        const auto made = CRefCountedPtr<COutNet>::Adopted(
            new COutNet(COutNet::FilePacketData, dpnid, COutNet::FileStreamId, COutNet::FileWindow));
        if (made->Open(peer) == 0)
        {
            TraceLog("Net: file %s not sent: no stream to player %u\n", fileName, dpnid);
            return 0;
        }
        // Looked up again because made gives up its reference at the end of this block; the plain
        // pointer used afterwards relies on the session holding the stream.
        stream = dpnet::FindOutStream(dpnid, COutNet::FileStreamId);
        if (stream == nullptr)
            return 0;
    }
    // Set before the producer is installed, so that another SendFile for this player queues its
    // name and does not replace the running transfer.
    stream->SetBusy(true);
    // Takes the size back out of the record: 121 bytes less 16 for the header and 5 for the name
    // give 100.
    const uint32_t size = static_cast<uint32_t>(transfer->size() - HeaderSize - std::strlen(fileName));
    CStr text;
    text.Format("%s have size %d", fileName, static_cast<int32_t>(size));
    SendText(text);
    auto state = std::make_unique<CFileSendState>();
    state->transfer = std::move(*transfer);
    stream->SetBudget(COutNet::BudgetStart);
    // The state now belongs to the stream. The producer is called directly afterwards, so sending
    // starts without waiting for the next network event.
    stream->SetProducer(&FileSendStep, std::move(state));
    stream->CallProducer();
    return 1;
}

int32_t SendFile(uint32_t dpnid, const char* fileName)
{
    // Held over both the reading of the peer and the sending. The call below takes the lock again,
    // so it has to be re-entrant, as it does for SendFileToSlot.
    dpnet::CScopedNetLock lock;
    return SendFile(dpnid, fileName, dpnet::State().peer);
}

// Hands over one portion per call and keeps its place in position. The result is 0 when the stream
// is inactive or the state is not a send state, and 1 when there is nothing to do but wait for the
// next call.
int32_t FileSendStep(COutNet& stream, std::unique_ptr<CNetStreamState>& state)
{
    auto* send = dynamic_cast<CFileSendState*>(state.get());
    if (stream.IsActive() == 0 || send == nullptr)
        return 0;
    if (stream.IsFull() != 0)
        return 1;
    const size_t total = send->transfer.size();
    if (send->position < total)
    {
        const size_t rest = total - send->position;
        // Fill counts in a signed 32-bit number, so a larger rest is offered in parts.
        int32_t count = static_cast<int32_t>(std::min<size_t>(rest, 0x7FFFFFFF));
        // On the way in count is the number of bytes offered, on the way out the number taken.
        // Position advances by the latter, so bytes that did not fit are offered again next time.
        const int32_t filled = stream.Fill(send->transfer.data() + send->position, count);
        if (count > 0)
            send->position += std::min(static_cast<size_t>(count), rest);
        ReportUpload(stream, send->position, total);
        return filled != 0 ? stream.Flush() : 1;
    }
    // Reached on the call after the last portion was taken, since the branch above always returns.
    stream.SetFinalPokes(COutNet::FinalPokes);
    ReportUpload(stream, total, total);
    // No new state is passed: FileSendDone needs the send state still in place and does nothing
    // when it is null.
    stream.SetProducer(&FileSendDone);
    FileSendDone(stream, stream.ProducerState());
    return 1;
}

int32_t FileSendDone(COutNet& stream, std::unique_ptr<CNetStreamState>& state)
{
    if (stream.IsActive() == 0 || state == nullptr)
        return 0;
    // Frees the copy of the file. The null state also makes a second call return at the top, so
    // the completion is announced once.
    state.reset();
    stream.SetBusy(false);
    SendText(CStr("Send complete"));
    // Must come before the loop below: SendFile installs a producer for the next file, which
    // clearing it afterwards would remove.
    stream.SetProducer(nullptr);
    // The next waiting file that can be read goes out on the same stream, its numbering continued.
    const std::shared_ptr<platform::net::PeerSession> peer = stream.GetPeerShared();
    CStr name;
    // Starting a file makes the stream busy and ends the loop. A file that cannot be sent leaves
    // it idle, so the following name is tried and one missing file does not hold up the queue.
    while (!stream.IsBusy() && stream.PopWaitingName(name))
        SendFile(stream.GetPeerId(), name.c_str(), peer);
    return 0;
}

// ---- receiving

int32_t FileReceiveHeader(CInNet& stream, std::unique_ptr<CNetStreamState>& state)
{
    // A null state marks the start of a new record; the steps that end or skip a file pass null
    // for this reason.
    if (state == nullptr)
        state = std::make_unique<CHeaderState>();
    auto* header = dynamic_cast<CHeaderState*>(state.get());
    if (header == nullptr)
    {
        state.reset();
        return 0;
    }
    // Runs through as many phases as the received bytes allow, so a header that arrived whole is
    // handled in one call.
    for (;;)
    {
        switch (header->phase)
        {
            case CHeaderState::PhaseKind:
            {
                std::array<uint8_t, 4> bytes = {};
                int32_t count = 4;
                // A short read is not stored, so this relies on the stream holding back the bytes
                // until all four are there, unlike the name below, which is read with 0 and
                // collected in pieces.
                if (stream.Read(bytes.data(), count, 1) == 0 || count != 4)
                    return 1;
                header->kind = ReadNetWord(bytes.data());
                header->phase = CHeaderState::PhaseKindKnown;
                break;
            }
            case CHeaderState::PhaseKindKnown:
                if (header->kind != TransferKind)
                {
                    TraceLog("Net: transfer of kind %u from %u dropped\n", header->kind, stream.GetPeerId());
                    state.reset();
                    return 0;
                }
                header->wordsRead = 0;
                header->phase = CHeaderState::PhaseHeader;
                break;
            case CHeaderState::PhaseHeader:
            {
                while (header->wordsRead < 3)
                {
                    std::array<uint8_t, 4> bytes = {};
                    int32_t count = 4;
                    if (stream.Read(bytes.data(), count, 1) == 0 || count != 4)
                        return 1;
                    header->words[static_cast<size_t>(header->wordsRead++)] = ReadNetWord(bytes.data());
                    if (header->wordsRead == 3)
                    {
                        const uint32_t length = header->words[2];
                        // Checked before the name is read, because the buffer below holds
                        // MaxNameLength bytes. With a wrong length the start of the file's data is
                        // unknown, so skipping by the file size would not lead to the next header.
                        if (length == 0 || length > MaxNameLength)
                        {
                            TraceLog("Net: transfer from %u abandoned: a name of %u bytes; the stream is closed to "
                                     "files\n",
                                     stream.GetPeerId(), length);
                            return AbandonStream(stream);
                        }
                        header->name.reserve(length);
                    }
                }
                const size_t length = header->words[2];
                // Pieces are appended as they come. For a name of 12 bytes of which 5 have
                // arrived, the next read asks for 7, so it never reaches into the file's data.
                while (header->name.size() < length)
                {
                    std::array<uint8_t, MaxNameLength> bytes = {};
                    int32_t count = static_cast<int32_t>(length - header->name.size());
                    if (stream.Read(bytes.data(), count, 0) == 0 || count <= 0)
                        return 1;
                    header->name.append(reinterpret_cast<const char*>(bytes.data()), static_cast<size_t>(count));
                }
                header->phase = CHeaderState::PhaseNameComplete;
                break;
            }
            case CHeaderState::PhaseNameComplete:
                // StartFile installs the next receiver and with it a new state, so header must not
                // be used after this call.
                return StartFile(stream, state);
            default:
                state.reset();
                return 0;
        }
    }
}

// Moves received bytes into the temporary file, at most one portion per call, and returns 1 until
// the file is complete.
int32_t FileReceiveData(CInNet& stream, std::unique_ptr<CNetStreamState>& state)
{
    auto* record = dynamic_cast<CReceiveState*>(state.get());
    if (record == nullptr)
        return 0;
    const int32_t available = stream.GetAvailable();
    // Waits for a worthwhile portion: with 5000 bytes left, 1500 available ones stay in the stream
    // and 2049 are written. The rest of the file is taken however small it is. So is the end of a
    // window, since waiting for more than the window holds could stall the transfer.
    if (available > 0 && record->left > 0 &&
        (static_cast<uint32_t>(available) >= record->left || available > ReceiveChunk ||
         stream.IsRestOfWindowReceived()))
    {
        // Limited to what is left of this file, as bytes beyond that are the header of the next
        // one.
        std::vector<uint8_t> bytes(std::min(static_cast<uint32_t>(available), record->left));
        int32_t count = static_cast<int32_t>(bytes.size());
        if (stream.Read(bytes.data(), count, 0) != 0 && count > 0)
        {
            record->file->write(bytes.data(), count);
            // Counts the bytes taken from the stream whether or not the write worked, which keeps
            // the position in the stream right after a disk error.
            record->left -= static_cast<uint32_t>(count);
            if (!record->failed && !record->file->IsGood())
            {
                TraceLog("Net: file %s could not be written to %s\n", record->relative.c_str(),
                         record->temporary.c_str());
                record->failed = true;
            }
        }
    }
    const auto hook = CDPNetBase::OnDownloadProgress;
    if (record->left > 0)
    {
        if (hook.fn != nullptr)
            hook.fn(record->sender, record->total - record->left, record->total, hook.context);
        return 1;
    }
    if (hook.fn != nullptr)
        hook.fn(record->sender, record->total, record->total, hook.context);
    // Passes no new state, so FileReceiveDone finds the same record.
    stream.SetReceiver(&FileReceiveDone);
    return FileReceiveDone(stream, stream.ReceiverState());
}

// Stores the finished file under its final name, then checks it there. The file id can be looked
// up only after the file is in the file system, so a file that fails a check is taken out again by
// Discard.
int32_t FileReceiveDone(CInNet& stream, std::unique_ptr<CNetStreamState>& state)
{
    auto* record = dynamic_cast<CReceiveState*>(state.get());
    if (record == nullptr)
        return 0;
    SendText(CStr("Save complete"));
    // Close stands first, so the file is closed even after a failed write. It must also come
    // before the copy, which reads the file by its path.
    const bool closed = record->file->Close() != 0 && !record->failed;
    record->file.reset();
    const std::string output = GetReceiveOutputFolder();
    const std::string temporary = platform::MapPath(record->temporary);
    if (closed)
    {
        std::string relative = record->relative;
        // Without overwriting, a file that exists already stays and the new one gets a number. The
        // numbered name is then the one registered and reported.
        if (CDPNetBase::GetDownloadOverwrite() == 0)
            relative = FreeName(output, relative);
        const std::string target = output + relative;
        CreateDirectories(target.c_str());
        CSWDFileSystem& files = CSWDFileSystem::Instance();
        if (!platform::CopyFile(temporary, platform::MapPath(target), true))
            TraceLog("Net: file %s could not be stored as %s\n", record->relative.c_str(), target.c_str());
        else if (IsArchiveOrAlias(target))
        {
            // Found out before AddFile, so the contents of an archive or the target of an alias
            // never become known to the file system through this step.
            TraceLog("Net: file %s deleted: an archive or an alias is no file a peer may send\n", relative.c_str());
            Discard(relative, target);
        }
        else
        {
            files.AddFile(output.c_str(), relative.c_str());
            CSWDFileInfo info;
            const bool entry = files.Lookup(relative.c_str(), info) != nullptr && info.guid;
            const CGuid id = entry ? info.guid->GetGuid() : CGuid();
            std::array<char, 37> text = {};
            // Tested before TakeGrant, which uses up an entry. A file without an id therefore
            // leaves the entry in place, and the file can still be sent again.
            if (!entry || !id.IsSet())
            {
                TraceLog("Net: file %s deleted: it is no file-system entry with a file id\n", relative.c_str());
                Discard(relative, target);
            }
            else if (!TakeGrant(record->sender, record->grant, id))
            {
                TraceLog("Net: file %s deleted: its id %s is not the one asked for\n", relative.c_str(),
                         GuidText(id, text));
                Discard(relative, target);
            }
            else
            {
                TraceLog("Net: file %s received from %u as %s\n", relative.c_str(), record->sender, GuidText(id, text));
                const auto hook = CDPNetBase::OnFileReceived;
                // The hook gets the sender's slot and the id's bytes. It must copy the bytes if it
                // needs them later, as id ends with this block.
                if (hook.fn != nullptr)
                    hook.fn(CDPNetBase::FindSlot(record->sender), id.ToBytes().data(), hook.context);
            }
        }
    }
    else
        TraceLog("Net: file %s dropped: its temporary file is incomplete\n", record->relative.c_str());
    // Done on every path, whether the file was kept, refused or incomplete.
    platform::DeleteFile(temporary);
    // A further file may follow on the same stream.
    stream.SetReceiver(&FileReceiveHeader, nullptr);
    return FileReceiveHeader(stream, stream.ReceiverState());
}

// Reads and drops exactly the refused file's bytes. The remainder is kept in the state between
// calls, and at 0 the stream goes back to reading headers.
int32_t FileReceiveSkip(CInNet& stream, std::unique_ptr<CNetStreamState>& state)
{
    auto* skip = dynamic_cast<CSkipState*>(state.get());
    if (skip == nullptr)
        return 0;
    while (skip->left > 0)
    {
        std::array<uint8_t, 4096> bytes = {};
        // Never more than what is left, or the beginning of the next header would be lost.
        int32_t count = static_cast<int32_t>(std::min<uint32_t>(skip->left, bytes.size()));
        if (stream.Read(bytes.data(), count, 0) == 0 || count <= 0)
            return 1;
        skip->left -= static_cast<uint32_t>(count);
    }
    stream.SetReceiver(&FileReceiveHeader, nullptr);
    return FileReceiveHeader(stream, stream.ReceiverState());
}

// Installs no other receiver, so a stream that gets here stays in this step; 1 means that it waits
// for more bytes to drop.
int32_t FileReceiveDiscard(CInNet& stream, std::unique_ptr<CNetStreamState>& /*state*/)
{
    for (;;)
    {
        std::array<uint8_t, 4096> bytes = {};
        int32_t count = static_cast<int32_t>(bytes.size());
        if (stream.Read(bytes.data(), count, 0) == 0 || count <= 0)
            return 1;
    }
}

void InstallFileReceiver()
{
    // New transfers start without a state, which FileReceiveHeader makes on its first call.
    dpnet::SetNewTransferReceiver(&FileReceiveHeader);
}

void SetReceiveOutputFolder(const char* folder)
{
    // Null and an empty text both bring back the file system's output folder.
    Settings().outputFolder = folder != nullptr ? folder : "";
}

std::string GetReceiveOutputFolder()
{
    std::string folder = Settings().outputFolder;
    if (folder.empty())
        folder = CSWDFileSystem::Instance().GetOutputFolder().c_str();
    // Callers append a relative name directly, so the separator must be there: "out" becomes
    // "out\". An empty folder stays empty, which StartFile takes as having no output folder.
    if (!folder.empty() && folder.back() != '\\' && folder.back() != '/')
        folder += '\\';
    return folder;
}

void SetFreeSpaceProbe(FreeSpaceProbe probe)
{
    Settings().freeSpace = std::move(probe);
}

// ---- the files asked for

void ExpectFile(uint32_t dpnid, EExpectedFile kind)
{
    dpnet::CScopedNetLock lock;
    // Every call adds an entry, so two calls with AnyFile allow two files. The id is not looked at
    // for these kinds.
    Settings().expected.push_back({dpnid, kind, CGuid()});
}

void ExpectFile(uint32_t dpnid, const CGuid& fileId)
{
    dpnet::CScopedNetLock lock;
    // Allows one file with exactly this id; TakeGrant prefers such an entry to an AnyFile one of
    // the same player.
    Settings().expected.push_back({dpnid, EExpectedFile::FileId, fileId});
}

void ForgetExpectedFiles(uint32_t dpnid)
{
    dpnet::CScopedNetLock lock;
    std::vector<SExpected>& expected = Settings().expected;
    // Removes entries of every kind. If the last JoinSave entry goes with them, the other entries
    // and the host rule apply again in DecideGrant.
    expected.erase(std::remove_if(expected.begin(), expected.end(),
                                  [dpnid](const SExpected& entry) { return entry.dpnid == dpnid; }),
                   expected.end());
}

void ForgetAllExpectedFiles()
{
    dpnet::CScopedNetLock lock;
    Settings().expected.clear();
}

int32_t GetExpectedFileCount(uint32_t dpnid)
{
    dpnet::CScopedNetLock lock;
    const std::vector<SExpected>& expected = Settings().expected;
    // Counts all kinds. DecideGrant asks only when no JoinSave entry exists, so there the number
    // covers AnyFile and FileId entries.
    return static_cast<int32_t>(std::count_if(expected.begin(), expected.end(),
                                              [dpnid](const SExpected& entry) { return entry.dpnid == dpnid; }));
}

} // namespace netfile

int32_t CDPNetBase::SendFileToSlot(int32_t slot, const char* fileName)
{
    // Keeps the slot from changing hands between the check and the send, as far as other code
    // changes it under this lock.
    dpnet::CScopedNetLock lock;
    // The range is tested before the slot is used as an index. A dpnid of 0 marks a slot without a
    // player.
    if (slot < 0 || slot >= MaxSlots || m_aPlayers[static_cast<size_t>(slot)].dpnid == 0)
        return 0;
    return netfile::SendFile(m_aPlayers[static_cast<size_t>(slot)].dpnid, fileName);
}
