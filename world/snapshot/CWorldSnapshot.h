#pragma once

#include "core/CGuid.h"
#include "core/CInt4.h"
#include "core/CStr.h"
#include "core/CWStr.h"
#include "world/CLevelInfo.h"
#include "world/CNamedPointListArray.h"
#include "world/weather/CWorldWeather.h"

#include <cstdint>
#include <vector>

class CLocalPlayer;
class CObjectArchive;
class CObjectRefList;
class CScriptInstance;
class CStream;
class CW;

// A deep copy of a rectangle of a world: every cell and block layer there, the object-grid buckets (one reference to
// each live object), the shroud masks, the players' relations, the camera and the world's own values. Talk scenes
// keep one in a ".tds" file; a replay reads it into a temporary world over the same cells and puts the live world's
// cells back from a second one afterwards. The owner destroys it (the destructor does, too).
class CWorldSnapshot
{
public:
    static constexpr uint32_t HeaderWord = 0x003C5347;
    static constexpr uint32_t FileTypeWord = 0x01004357;
    static constexpr int32_t Players = 16;

    CWorldSnapshot() = default;
    ~CWorldSnapshot();
    CWorldSnapshot(const CWorldSnapshot&) = delete;
    CWorldSnapshot& operator=(const CWorldSnapshot&) = delete;

    // Frees every copy: the buckets' references, the weather, the named points, the strings and the script
    // instance. The snapshot is empty afterwards.
    void Destroy();

    // Whether a header word is one this reader takes: the third byte 60, the top byte 0.
    static bool IsHeaderAccepted(uint32_t word);
    // Whether a rectangle can be a snapshot's: on 16-cell edges, inside the cell space, not empty.
    static bool IsRectAccepted(const CInt4& rect);

    // The body of a ".tds" file (everything behind the entry header), written to and read from a snapshot archive
    // (see CSnapshotArchive). LoadBody reads into an empty snapshot: 0 when the header word is refused (nothing
    // read behind it) or the rectangle is refused (state 2, nothing allocated); 1 otherwise, a read error further
    // in leaving the stream's state set and the snapshot as far as it was read.
    // The body ends with the controller's talk part when a controller is given (the human player's, for the talk
    // files). A body written without one (by a tool) has no such part: the reader takes it only when bytes follow
    // the interface state, so such a body reads whole with a controller too.
    void SaveBody(CObjectArchive& archive, int32_t worldIndex, CLocalPlayer* controller = nullptr);
    int32_t LoadBody(CObjectArchive& archive, int32_t worldIndex, CLocalPlayer* controller = nullptr);

    // The talk file of the snapshot's GUID in the profile's "Dialogs" folder. Save sets the stream state on failure
    // and answers whether the file was written; Load reads a file into an empty snapshot: 1 when read, 0 when the
    // file cannot be opened or its header word is refused.
    int32_t Save(int32_t worldIndex);
    int32_t Load(const CGuid& guid, int32_t worldIndex);

    // The rectangle's size in cells and in 4 x 4 blocks.
    int32_t Width() const { return m_rc.right - m_rc.left; }
    int32_t Height() const { return m_rc.bottom - m_rc.top; }
    int32_t BlockCount() const { return (Width() / 4) * (Height() / 4); }

    struct SView
    {
        float x = 0;
        float y = 0;
        float distance = 0;
        float angleX = 0;
        float angleY = 0;
    };
    // The world script host's values (all 0 without a host).
    struct SHostValues
    {
        uint32_t missionNum = 0;
        CInt4 gameRect;
        CInt4 limitedRect;
        uint16_t limitedSides = 0;
        uint32_t soundFlags = 0;
        uint32_t interfaceOptions = 0;
    };

    CWStr m_wsTitle;
    CGuid m_guid;
    CInt4 m_rc;
    uint32_t m_nTick = 0;
    uint16_t m_awAllies[Players] = {};
    uint16_t m_awNeutral[Players] = {};
    uint16_t m_awEnemies[Players] = {};
    SView m_view;
    std::vector<uint16_t> m_height;
    std::vector<uint8_t> m_surface;
    std::vector<uint8_t> m_resource;
    std::vector<uint8_t> m_tunnelByte;
    // One per block of the rectangle, row by row; null for an empty bucket.
    std::vector<CObjectRefList*> m_apBuckets;
    std::vector<uint32_t> m_cellWord;
    std::vector<uint8_t> m_flags;
    std::vector<uint16_t> m_groundClass;
    std::vector<uint16_t> m_presenceMask;
    std::vector<uint8_t> m_halfBytes;
    std::vector<uint16_t> m_levelTag[2];
    std::vector<uint16_t> m_referenceHeight;
    std::vector<uint16_t> m_tunnelHeight;
    std::vector<uint8_t> m_blockRecord;
    std::vector<uint16_t> m_blockPlayerMask;
    std::vector<uint16_t> m_water;
    std::vector<uint8_t> m_blockByte;
    std::vector<uint32_t> m_decal;
    std::vector<uint32_t> m_rendererCache;
    CStr m_sWorldName;
    CWStr m_wsWorldName;
    uint32_t m_nWorldTick = 0;
    CLevelInfo m_LevelInfo;
    int32_t m_bHasTunnels = 0;
    float m_wind[3] = {};
    int32_t m_windInt[3] = {};
    CWorldWeather m_Weather;
    CNamedPointListArray m_aNamedPoints;
    uint8_t m_byMaxResources = 0;
    int32_t m_nSRGS = 0;
    int32_t m_anSRGS[7] = {};
    float m_fSMPR = 0;
    int32_t m_bHasResources = 0;
    int16_t m_nCommandCounter = 0;
    // The world script host's instance: the world's own (borrowed) in a capture, a new one read from a file (owned).
    CScriptInstance* m_pScript = nullptr;
    bool m_bOwnsScript = true;
    SHostValues m_host;
    std::vector<uint16_t> m_shroud[2];

    // Sizes every copy for m_rc (zero-filled, buckets null).
    void Allocate();
};

// Talk files: the folder of a talk's files without extension ("<profile save folder>\Dialogs\<guid>").
CStr GetTalkDialogFolder(const CGuid& guid);
// Reads fields 1 to 4 of a talk's ".tds" file; 1 when the header word is accepted and the fields were read.
int32_t ReadTalkHeader(const CGuid& guid, CWStr& title, CInt4& rect);
int32_t ReadTalkHeader(const CGuid& guid);
// The same for a file of the game's file system by its name (leveltool and tests).
int32_t ReadTalkHeaderFile(const char* name, CWStr& title, CInt4& rect, CGuid& guid, uint32_t& tick);
