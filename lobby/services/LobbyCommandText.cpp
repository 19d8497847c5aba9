/*
 * Turns a character name into a quoted argument and sends it with a number as one line through
 * LobbyService. A refused name ends the call before anything is sent.
 */
#include "lobby/services/LobbyCommandText.h"

#include "core/Format.h"
#include "core/TraceLog.h"
#include "core/Utf8Text.h"
#include "lobby/services/LobbyServices.h"

#include <string>

namespace
{

// C0 and C1 control characters, delete, and the line and paragraph separators.
bool IsControl(char16_t c)
{
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029;
}

} // namespace

bool QuoteLobbyArgument(const CWStr& value, CStr& quoted)
{
    const char16_t* wide = value.c_str();
    for (int32_t i = 0; i < value.GetLength(); ++i)
    {
        if (IsControl(wide[i]))
            return false;
    }
    const std::string text = Utf16ToUtf8(value.c_str(), value.GetLength());
    std::string result = "\"";
    // Working on bytes is enough, as UTF-8 uses only bytes of 0x80 and above inside longer
    // characters. The text a"b becomes "a\"b".
    for (const char c : text)
    {
        if (c == '"' || c == '\\')
            result.push_back('\\');
        result.push_back(c);
    }
    result.push_back('"');
    quoted = CStr(result.c_str());
    return true;
}

int32_t LobbySendCharacterInfo(const CWStr& name, int32_t number)
{
    CLobbyService& lobby = LobbyService();
    if (lobby.IsLobbyGameSet() == 0)
        return 0;
    CStr quoted;
    if (!QuoteLobbyArgument(name, quoted))
    {
        TraceLog("Lobby: a character name with control characters is not sent\n");
        return 0;
    }
    // The %s has no quotes of its own because quoted already carries them.
    return lobby.SendLobbyLine(StrFormat("/characterinfo %s \"%d\"", quoted, number)) != 0 ? 1 : 0;
}
