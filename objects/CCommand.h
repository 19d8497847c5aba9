#pragma once

#include "core/CByte3.h"
#include "core/CRefObject.h"
#include "objects/PooledClass.h"
#include "script/runtime/ScriptCommandCall.h"

#include <cstdint>

class CGeneric;

// The one record in which every order travels: from input, scripts and computer players into a side's command
// queue, across the network, into units' command lists and into saves. Many holders share it by reference; records
// come from their own pool. The target object, when there is one, is held by one reference.
class CCommand : public CRefObject
{
public:
    TARNHELVE_POOLED_CLASS(CCommand)
    // Command number 2 is no command.
    static constexpr uint16_t NoCommand = 2;

    CCommand() : CCommand(NoCommand) {}
    explicit CCommand(uint16_t command) : m_nCom(command) {}
    // A new record (one reference of its own) with every field of the other; the target gains one reference.
    CCommand(const CCommand& other);
    CCommand& operator=(const CCommand&) = delete;
    ~CCommand() override;

    uint32_t GetClassId() const override;
    // The reference part, number, sequence number, both positions, parameter, both object types by record name,
    // the target as an object reference (a stream that is no object archive writes a null one).
    int Load(CStream& stream) override;
    int Save(CStream& stream) override;

    CGeneric* GetTarget() const { return m_pTarget; }
    // Holds the new target (one reference) and drops the old one.
    void SetTarget(CGeneric* target);
    // The fields as a script's command entry gets them: the target as its script handle.
    ScriptCommandFields GetScriptFields() const;

    uint16_t m_nCom = NoCommand;
    // Given when a side executes the command: its world's counter, 1 to 65535.
    uint16_t m_wSequence = 0;
    CByte3 m_pos1;
    CByte3 m_pos2;
    uint32_t m_dwParam = 0;
    int32_t m_dwObjID = -1;
    int32_t m_dwObjID2 = -1;

private:
    CGeneric* m_pTarget = nullptr;
};
