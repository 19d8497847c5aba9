/*
 * Lets a test see which tasks a computer player ran and in what order, by replacing the task
 * methods with ones that append a line of text to a log. A native script writes its steps and
 * commands into the same log, so both appear in the order of their calls. The two are joined by
 * one pointer: the module owns it, the script holds a reference to it, and Attach or LogInto aims
 * it at a player's log. The log belongs to the player, so the pointer must be moved or cleared
 * before that player goes if the script may still run.
 */
#pragma once

// A computer player whose think tasks only record that they ran, and a native AI script that records its steps into
// the same log, for the tests of the scheduler and the console commands.
#include "ai/CAIPlayer.h"
#include "core/CGuid.h"
#include "objects/CGeneric.h"
#include "script/runtime/CCompiledScript.h"
#include "script/runtime/CNativeScript.h"
#include "script/runtime/CScriptInstance.h"

#include <string>
#include <vector>

namespace aitest
{

// The overrides do not call the base class, so a task leaves no trace but its entry. An entry is
// the method's name, in some cases followed by a space and the argument or a word for it; tests
// compare these texts, so changing one here means changing it there.
class RecordingAI : public CAIPlayer
{
public:
    RecordingAI() = default;
    explicit RecordingAI(CPlayer* player) : CAIPlayer(player) {}

    std::vector<std::string> log;

    // The entries of one name.
    int32_t Count(const std::string& name) const
    {
        // Whole entries are compared: "ManTowers" does not count "ManTowers 0", and Ran follows
        // the same rule.
        int32_t n = 0;
        for (const std::string& entry : log)
            n += entry == name ? 1 : 0;
        return n;
    }
    bool Ran(const std::string& name) const { return Count(name) > 0; }

    void BuildBuildingCatalogue() override { log.emplace_back("BuildBuildingCatalogue"); }
    void BuildUnitCatalogue() override { log.emplace_back("BuildUnitCatalogue"); }
    void OrganisePlatoons() override { log.emplace_back("OrganisePlatoons"); }
    void InitAllMagicModes() override { log.emplace_back("InitAllMagicModes"); }
    void InitUnitMagicModes(CGeneric* unit) override
    {
        // A null unit is logged as -1, otherwise the unit's type id is.
        log.emplace_back("InitUnitMagicModes " + std::to_string(unit != nullptr ? unit->GetTypeId() : -1));
    }
    void InitTakeEquipmentModes() override { log.emplace_back("InitTakeEquipmentModes"); }
    void InitHarvestModes() override { log.emplace_back("InitHarvestModes"); }
    void InitSmartAttackModes() override { log.emplace_back("InitSmartAttackModes"); }
    void SetBridgeLayout() override { log.emplace_back("SetBridgeLayout"); }
    void ComputeEnemyRoutes() override { log.emplace_back("ComputeEnemyRoutes"); }
    void UpdateMainEnemy(int32_t withDiplomacy) override
    {
        log.emplace_back("UpdateMainEnemy " + std::to_string(withDiplomacy));
    }
    void BuildEquipmentCatalogue() override { log.emplace_back("BuildEquipmentCatalogue"); }
    void PlanUnitProduction() override { log.emplace_back("PlanUnitProduction"); }
    void ExecuteOrders() override { log.emplace_back("ExecuteOrders"); }
    void ThinkConstruction() override { log.emplace_back("ThinkConstruction"); }
    void ThinkRepairs() override { log.emplace_back("ThinkRepairs"); }
    void ThinkCoBuilders() override { log.emplace_back("ThinkCoBuilders"); }
    void ThinkHarvesters() override { log.emplace_back("ThinkHarvesters"); }
    void ThinkHarvesterGuards(CGeneric* guard) override
    {
        // Records only whether a unit was passed, not which one.
        log.emplace_back(guard == nullptr ? "ThinkHarvesterGuards" : "ThinkHarvesterGuards unit");
    }
    void UpdateLostBuildings() override { log.emplace_back("UpdateLostBuildings"); }
    void ManTowers(int32_t takeMembers) override { log.emplace_back("ManTowers " + std::to_string(takeMembers)); }
    void ThinkPlatoonUpkeep() override { log.emplace_back("ThinkPlatoonUpkeep"); }
    void ThinkConversionRaid() override { log.emplace_back("ThinkConversionRaid"); }
    void ThinkCaptureRaid() override { log.emplace_back("ThinkCaptureRaid"); }
    void ThinkAbandonSites() override { log.emplace_back("ThinkAbandonSites"); }
    void ThinkHarvesterBuildings() override { log.emplace_back("ThinkHarvesterBuildings"); }
    void ThinkRebuild() override { log.emplace_back("ThinkRebuild"); }
    void ThinkDockWatch() override { log.emplace_back("ThinkDockWatch"); }
    void ThinkTowers() override { log.emplace_back("ThinkTowers"); }
    void ThinkDefence() override { log.emplace_back("ThinkDefence"); }
    void ClearBaseArea() override { log.emplace_back("ClearBaseArea"); }
    void ThinkPlatoonAttack() override { log.emplace_back("ThinkPlatoonAttack"); }
    void ThinkGeneralAttack() override { log.emplace_back("ThinkGeneralAttack"); }
    void PatrolMap() override { log.emplace_back("PatrolMap"); }
    void PatrolBase() override { log.emplace_back("PatrolBase"); }
    void ExpandBase() override { log.emplace_back("ExpandBase"); }
    void RebuildBridges() override { log.emplace_back("RebuildBridges"); }
    void PlanCrossing() override { log.emplace_back("PlanCrossing"); }
    void ThinkEquipment() override { log.emplace_back("ThinkEquipment"); }
    void ForgetOldPlaceEvents(CAIPlaceMemory& memory) override
    {
        // The memories are told apart by address, since the argument is a reference to the
        // player's own member; a memory from elsewhere is logged as other.
        log.emplace_back(&memory == &m_aBridgeLossMemory ? "ForgetOldPlaceEvents bridges"
                         : &memory == &m_aLossMemory     ? "ForgetOldPlaceEvents losses"
                                                         : "ForgetOldPlaceEvents other");
    }
};

// The set-up start tasks in their order.
inline const std::vector<std::string>& SetUpStartTasks()
{
    // Built at the first call and shared afterwards. The texts include the logged arguments, such
    // as "ManTowers 0" and "UpdateMainEnemy 1", so the list can be compared with a log directly.
    static const std::vector<std::string> tasks = {
        "BuildBuildingCatalogue", "BuildUnitCatalogue",     "ManTowers 0",       "OrganisePlatoons",
        "InitAllMagicModes",      "InitTakeEquipmentModes", "InitHarvestModes",  "InitSmartAttackModes",
        "SetBridgeLayout",        "ComputeEnemyRoutes",     "UpdateMainEnemy 1", "BuildEquipmentCatalogue"};
    return tasks;
}

// An AI script whose steps and commands go into a log; it sleeps 0 ticks, so it runs at every step.
class StepLogScript : public CNativeScript
{
public:
    // Takes the pointer itself by reference, not its present value, so the script follows each
    // later change of target without being told.
    explicit StepLogScript(std::vector<std::string>*& log) : m_log(log) {}
    uint32_t GetScriptKind() const override { return 0; }
    // Accepts every command number, so none has to be declared before a test uses it.
    bool HasCommand(int32_t) const override { return true; }
    int32_t RunState(CScriptInstance&, int32_t) override
    {
        if (m_log != nullptr)
            m_log->emplace_back("script step");
        return 0;
    }
    int32_t RunCommand(CScriptInstance&, int32_t command, const int32_t*, int32_t) override
    {
        // Only the command's number is logged, its arguments are not. With no log set, the command
        // still returns 0.
        if (m_log != nullptr)
            m_log->emplace_back("script command " + std::to_string(command));
        return 0;
    }

private:
    std::vector<std::string>*& m_log;
};

// The AI script module under a fixed id for as long as it lives; Attach gives a computer player an instance of it
// and points the script's log at the computer player's.
class AIScriptModule
{
public:
    AIScriptModule() : m_script(m_log)
    {
        // The twelve bytes not listed are zero. The id is the same for each module object, so two
        // alive at once would register under one id.
        const uint8_t bytes[16] = {0xA1, 0x07, 0x7C, 0x01};
        m_id = CGuid::FromBytes(bytes);
        NativeScripts::Register(m_id, &m_script);
    }
    // The registry was given the address of m_script. This body runs before the members are
    // destroyed, so the entry is removed while the script still exists.
    ~AIScriptModule() { NativeScripts::Unregister(m_id); }
    // A copy's script would still refer to the first object's m_log, and the registry knows only
    // the first one's address.
    AIScriptModule(const AIScriptModule&) = delete;
    AIScriptModule& operator=(const AIScriptModule&) = delete;

    void Attach(RecordingAI& ai)
    {
        // The log is set before the instance is created, so anything the script does from then on
        // is recorded for this player.
        m_log = &ai.log;
        CCompiledScript* module = CCompiledScript::GetByFileId(m_id);
        ai.SetScriptInstance(CScriptInstance::Create(module, nullptr));
        // Gives back what GetByFileId handed out, and only after Create has used the module.
        CCompiledScript::Release(module);
    }
    // The computer player whose log the script writes into (null: none).
    void LogInto(RecordingAI* ai) { m_log = ai != nullptr ? &ai->log : nullptr; }

private:
    // Starts as null, so the script logs nothing until a player is attached. It has to outlive
    // m_script, which refers to it; being declared first, it is destroyed later.
    std::vector<std::string>* m_log = nullptr;
    StepLogScript m_script;
    CGuid m_id;
};

} // namespace aitest
