#pragma once

#include "core/CGuid.h"
#include "core/CStr.h"
#include "core/Network2/CNetStream.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace platform::net
{
class PeerSession;
}

// Files sent between peers over the numbered stream 0xF0F0, one sending stream per destination, files queued
// behind each other. Each file travels as one record: kind 1, file size D, compressed flag, name length N (four
// little-endian 32-bit words), the N bytes of its file-system name and its D bytes. The receiver writes it to a
// temporary file below the output folder, moves it below "Download\", registers it in the file system and reports
// it through CDPNetBase::OnFileReceived.
//
// What a receiver takes is data from another computer: it refuses, before a byte is written, any name that is not a
// relative path of plain components with a known data extension, files above MaxFileSize or above the free space
// less MaxFileSize, and files nobody asked for; a file that does not register with a file id, or not with the id
// asked for, is deleted unreported. Every call runs under the network lock.
namespace netfile
{

// The data a peer may send: levels, lands, pictures, textures, compiled scripts and saved games.
inline constexpr const char* AllowedExtensions[] = {".mis", ".lnd", ".bmp", ".tex", ".kco", ".sav"};
// The largest file either side sends or takes, and the space a receiver keeps free besides it.
inline constexpr uint32_t MaxFileSize = 64u * 1024u * 1024u;
// The longest name a header may carry (a Windows path without its terminator).
inline constexpr uint32_t MaxNameLength = 259;
// The folder below the output folder that received files go to, and the temporary file's folder and name.
inline constexpr const char* DownloadFolder = "Download\\";
inline constexpr const char* TemporaryFolder = "InternetTemp\\";
inline constexpr const char* TemporaryName = "InternetDownload";
// Tries of a free name (temporary file and target) before the last one is taken.
inline constexpr int32_t MaxNameTries = 100;

// Checks a received name and makes its place below the output folder: "Download\" + the name, with a leading
// "Download\" kept and a leading "Editor\" replaced by it; separators become "\". None for a name that is not
// made of plain components (letters, digits, "_", "-", "." and blanks, no "." or ".." alone) separated by "\" or
// "/", or whose extension is not one of AllowedExtensions.
std::optional<std::string> MakeDownloadName(const std::string& name);

// ---- Sending. ----
// Starts sending a file of the file system to a peer (1), or queues its name behind the file being sent (0).
// 0 also when the file cannot be read, exceeds MaxFileSize or the queue is full (a trace line says which).
int32_t SendFile(uint32_t dpnid, const char* fileName, const std::shared_ptr<platform::net::PeerSession>& peer);
// The same over the session's peer session.
int32_t SendFile(uint32_t dpnid, const char* fileName);
// The producers of the sending stream: one packet of the file; after its last byte, the end of the file.
int32_t FileSendStep(COutNet& stream, std::unique_ptr<CNetStreamState>& state);
int32_t FileSendDone(COutNet& stream, std::unique_ptr<CNetStreamState>& state);

// ---- Receiving. ----
// The receive callbacks of the receiving stream: the header, the file's bytes and the file's end.
int32_t FileReceiveHeader(CInNet& stream, std::unique_ptr<CNetStreamState>& state);
int32_t FileReceiveData(CInNet& stream, std::unique_ptr<CNetStreamState>& state);
int32_t FileReceiveDone(CInNet& stream, std::unique_ptr<CNetStreamState>& state);
// Discards the bytes of a refused file, then reads the next header.
int32_t FileReceiveSkip(CInNet& stream, std::unique_ptr<CNetStreamState>& state);
// Discards everything: a header whose name length is 0 or above MaxNameLength, or whose size is above MaxFileSize,
// leaves no way to find the next file, and the stream takes no further file until the peer opens it anew.
int32_t FileReceiveDiscard(CInNet& stream, std::unique_ptr<CNetStreamState>& state);

// Makes FileReceiveHeader the callback of every new transfer (the session does so when it starts).
void InstallFileReceiver();
// The folder the receiver writes below (null or empty: the file system's output folder); tests and fuzzing give
// one of their own. The output folder the receiver writes below now, with its trailing separator.
void SetReceiveOutputFolder(const char* folder);
std::string GetReceiveOutputFolder();
// Tests: the free space of the output folder's disk (an empty function asks the disk).
using FreeSpaceProbe = std::function<std::optional<uint64_t>(const std::string& folder)>;
void SetFreeSpaceProbe(FreeSpaceProbe probe);

// ---- The files this peer asked for. ----
// What a peer may send: any file, the file of one id, or (joining a running game) the host's saved game alone.
enum class EExpectedFile : int32_t
{
    AnyFile,
    FileId,
    JoinSave,
};
// A client takes files from the host and from the players it asked; the host only from the players it asked; while
// a saved game of the host is expected, only that. A file taken against an entry uses it up.
void ExpectFile(uint32_t dpnid, EExpectedFile kind);
void ExpectFile(uint32_t dpnid, const CGuid& fileId);
// The entries of one peer (it left), or all (the session closed).
void ForgetExpectedFiles(uint32_t dpnid);
void ForgetAllExpectedFiles();
int32_t GetExpectedFileCount(uint32_t dpnid);

} // namespace netfile
