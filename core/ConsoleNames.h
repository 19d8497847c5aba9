#pragma once

// Every console command and variable name of the program, in one place, so that names are chosen once and
// scripts, profiles and tests can rely on them. Each subsystem registers its entries under these names.
namespace ConsoleNames
{

// The console's own commands.
inline constexpr char ListCommands[] = "Console.List";
inline constexpr char ListScheduled[] = "Console.ListScheduled";
inline constexpr char RemoveScheduled[] = "Console.RemoveScheduled";
// The debug output's quiet switch (0 by default; not 0 silences DebugPrint).
inline constexpr char DebugQuiet[] = "Debug.Quiet";

// The shell's fixed commands (scripts and checks rely on them).
inline constexpr char GameQuit[] = "Game.Quit";
inline constexpr char GameEmpty[] = "Game.Empty";
// A single game on the fixed demo scene: the demo world's terrain under one view over the whole screen.
inline constexpr char GameDemoScene[] = "Game.DemoScene";
// Starts a single game on the mission "Levels\NAME.mis": "Game.StartMission NAME [SIDE [SEED]]", the local human
// as SIDE (0 by default), every other side of the mission a computer side; a SEED seeds the random streams.
inline constexpr char GameStartMission[] = "Game.StartMission";
// Chooses a slot of the next "Game.StartMission": "Game.Slot SLOT human|computer|closed [RACE [AISCRIPT]]", a
// computer slot with the AI script "Scripts\AIPlayers\AISCRIPT.kco". Not open to scripts.
inline constexpr char GameSlot[] = "Game.Slot";
// Starts the role-playing mission "Levels\NAME.mis" with the local human's character on side 0:
// "Game.StartQuest NAME [SEED]".
inline constexpr char GameStartQuest[] = "Game.StartQuest";
// Queues a command for every unit of a side: "Game.OrderSide SIDE COMMAND X Y LEVEL [PARAM [TYPE]]"; a command on
// an object names it: "... X Y LEVEL object [UNITTYPE]" or "... X Y LEVEL nearest TYPE [UNITTYPE]".
inline constexpr char GameOrderSide[] = "Game.OrderSide";
// A side's rule as a mission sets it: "Game.SideRule SIDE money AMOUNT", "... SIDE limit VALUE TYPE" (the most
// objects of a type, -1: none) or "... SIDE room VALUE TYPE" (units housed per building of a building type).
inline constexpr char GameSideRule[] = "Game.SideRule";
// Takes hit points from a side's objects of a type, leaving each at least one: "Game.DamageSide SIDE AMOUNT TYPE".
inline constexpr char GameDamageSide[] = "Game.DamageSide";
// One trace line per side in play: units alive now and at the start, their hit points, their mean distance from
// the side's start position.
inline constexpr char GameSummary[] = "Game.Summary";
// Sends one unit of TYPE of a side up its first empty tower (command 14): "Game.ManTower SIDE TYPE".
inline constexpr char GameManTower[] = "Game.ManTower";
// The next tick of a side tries an idle encounter between two of its units: "Game.IdleEncounter SIDE".
inline constexpr char GameIdleEncounter[] = "Game.IdleEncounter";
// A side's air strike (not for scripts): "Game.Bomb SIDE X Y TYPE COUNT RADIUS DELAY [CARRIER]".
inline constexpr char GameBomb[] = "Game.Bomb";
// Kills the object that stands on a cell of level 0 of the shown world (debugging switch, not for scripts):
// "Game.DestroyAt X Y".
inline constexpr char GameDestroyAt[] = "Game.DestroyAt";
// Gives every unit of TYPE of a side the unit script "Scripts\Units\FILE.kco" (not open to scripts):
// "Game.AttachScript SIDE TYPE FILE".
inline constexpr char GameAttachScript[] = "Game.AttachScript";
// Replays a stored dialog scene of the profile's "Dialogs" folder over the world shown: "Game.ReplayTalk GUID" (the
// file's name, ".tds" may follow); "Game.ReplayTalk end" ends the replay that runs. Not open to scripts.
inline constexpr char GameReplayTalk[] = "Game.ReplayTalk";
// Plays a talk of the language table for the side played here: "Game.PlayTalk NAME" (the keys "translateTalk" NAME
// "1", "2", ...). Not open to scripts.
inline constexpr char GamePlayTalk[] = "Game.PlayTalk";
// The in-game assistant's global switch (1 at start; 0 freezes every hint). Not open to scripts.
inline constexpr char GameAssistant[] = "Game.Assistant";
// The side played here stops playing and watches the game on: "Game.BecomeObserver" (as the prompt after a lost
// character offers). Not open to scripts.
inline constexpr char GameBecomeObserver[] = "Game.BecomeObserver";
// The game thread runs ticks one after the other without waiting for their time (0 or 1).
inline constexpr char GameUnpaced[] = "Game.Unpaced";
// Developers' repeatable time. "Game.FixedFrameTime MS": the main loop's clock moves exactly MS milliseconds per
// frame, so the interface clock, the camera and the renderer's timers see the same times on the same frames in every
// run (0: the real time). "Game.FrameLockedTicks N": the game thread runs exactly N ticks for each frame and the
// frame waits for them before it is drawn (0: ticks follow their time). With both, frame k shows tick k x N.
inline constexpr char GameFixedFrameTime[] = "Game.FixedFrameTime";
inline constexpr char GameFrameLockedTicks[] = "Game.FrameLockedTicks";
// Puts the mouse point over the main window at "X Y" (pixels from its top left), as a motion of the mouse would.
inline constexpr char GameMousePoint[] = "Game.MousePoint";
// Traces the human player's controller as its keys left it: pause, recording, selection, groups, camera markers,
// the preview's angle and the last command a key sent.
inline constexpr char GameController[] = "Game.Controller";
// Dialog templates come first from the resource pack "Interface\NAME.rpk": "Interface.LoadResources NAME"; without
// a name only the program's own templates are used.
inline constexpr char InterfaceLoadResources[] = "Interface.LoadResources";
// Runs a script module from the console: "Script.Run NAME [STEPS]" (closed to level scripts).
inline constexpr char ScriptRun[] = "Script.Run";
// Reloads every loaded script module whose file changed; answers how many were reloaded (closed to level scripts).
inline constexpr char ScriptReloadAll[] = "Script.ReloadAll";
// The computer players (closed to level scripts). Each takes a player number N, a side of the world shown:
// "AI.On N" and "AI.Off N" switch its computer player on or off; "AI.PlatoonMode N VALUE" gives every platoon of it
// the mode command 128 with VALUE; the AI.Force commands run one think task of player N once at its next think step
// (one player number is shared by every request); "AI.Status N" traces its state, switches, main enemy, orders by
// kind, platoons with their members and bases.
inline constexpr char AIOn[] = "AI.On";
inline constexpr char AIOff[] = "AI.Off";
inline constexpr char AIPlatoonMode[] = "AI.PlatoonMode";
inline constexpr char AIForceCrossing[] = "AI.ForceCrossing";
inline constexpr char AIForceBridgeRebuild[] = "AI.ForceBridgeRebuild";
inline constexpr char AIForceClearBase[] = "AI.ForceClearBase";
inline constexpr char AIForcePlatoonAttack[] = "AI.ForcePlatoonAttack";
inline constexpr char AIForceGeneralAttack[] = "AI.ForceGeneralAttack";
inline constexpr char AIForceTowers[] = "AI.ForceTowers";
inline constexpr char AIForceMapPatrol[] = "AI.ForceMapPatrol";
inline constexpr char AIForceBasePatrol[] = "AI.ForceBasePatrol";
inline constexpr char AIStatus[] = "AI.Status";
// Reloads the current world's mission script, or the campaign script, when its file changed; answers the reload's
// code (1 reloaded, 111 unchanged, another code when the reload failed) or 0 when there is no such script (closed
// to level scripts).
inline constexpr char MissionReloadScript[] = "Mission.ReloadScript";
inline constexpr char CampaignReloadScript[] = "Campaign.ReloadScript";
// The campaign (closed to level scripts): "Game.StartCampaign NAME [ARG]" starts "Scripts\Campaigns\NAME.kco" with
// the start text ARG; "Campaign.QueueMission WORLD MISSION" queues a mission of its table for the next frame;
// "Campaign.EndWorldMission WORLD RESULT" ends a world's mission; "Campaign.ActiveWorlds MASK" sets the worlds it
// steps; "Campaign.LoadTerrain N" loads "Terrains\TEREN<N>.dat". The variables: the value sent to the campaign
// script as its event 0 on the next tick (-1: none) and the start argument word.
inline constexpr char GameStartCampaign[] = "Game.StartCampaign";
inline constexpr char CampaignQueueMission[] = "Campaign.QueueMission";
inline constexpr char CampaignEndWorldMission[] = "Campaign.EndWorldMission";
inline constexpr char CampaignActiveWorlds[] = "Campaign.ActiveWorlds";
inline constexpr char CampaignLoadTerrain[] = "Campaign.LoadTerrain";
inline constexpr char CampaignEvent[] = "Campaign.Event";
inline constexpr char CampaignStartArgument[] = "Campaign.StartArgument";
// 1 lifts every mission's game rectangle: the rules read a rectangle that limits nothing (0 or 1, 0 at start;
// closed to level scripts).
inline constexpr char MissionNoGameRect[] = "Mission.NoGameRect";
// The human player's goals, for level designers (closed to level scripts): "Goals.Add TEXT" registers TEXT ("\n"
// starts a new line) as a goal after the last one and shows it; "Goals.SetState GOAL STATE" sets a goal's state
// (0..2).
inline constexpr char GoalsAdd[] = "Goals.Add";
inline constexpr char GoalsSetState[] = "Goals.SetState";
// Objects files of the game-types folder, for level designers (closed to level scripts): "Objects.SaveArea X, Y,
// LEVEL, RADIUS NAME" writes the objects around a cell; "Objects.LoadArea X, Y, LEVEL, ROTATION NAME" places a file's
// objects for the human player, turned by quarter turns.
inline constexpr char ObjectsSaveArea[] = "Objects.SaveArea";
inline constexpr char ObjectsLoadArea[] = "Objects.LoadArea";
// The level editor's switch: levels are saved into "Levels" itself instead of "Editor\Levels".
inline constexpr char EditorAltFolder[] = "Editor.AltFolder";
// The editor's game rectangle, which the minimap frames in place of the mission's while the switch is on.
inline constexpr char EditorGameRectOverride[] = "Editor.GameRectOverride";
inline constexpr char EditorGameRect[] = "Editor.GameRect";
// The settings command of the player settings ("Profile.Setting TalkTooltips 0"; the profile script's lines).
inline constexpr char ProfileSetting[] = "Profile.Setting";
// The developers' commands of the shell; those named Debug.* act only after Debug.Enable (or "dbg"), outside
// network games and with a controller.
inline constexpr char GameReapplyRate[] = "Game.ReapplyRate";
inline constexpr char GameRate[] = "Game.Rate";
inline constexpr char GameFrameRate[] = "Game.FrameRate";
inline constexpr char GameCatchUpDivisor[] = "Game.CatchUpDivisor";
inline constexpr char GameArtefactDivisor[] = "Game.ArtefactDivisor";
inline constexpr char GameNothing[] = "Game.Nothing";
inline constexpr char SoundMusic[] = "Sound.Music";
// Bytes of wave samples held in memory.
inline constexpr char SoundWaveBytes[] = "Sound.WaveBytes";
// Writes what the mixer produces next into a WAV file of the output folder: "Sound.Capture FILE SECONDS".
inline constexpr char SoundCapture[] = "Sound.Capture";
// Plays a wave as an interface sound: "Sound.Play NAME".
inline constexpr char SoundPlay[] = "Sound.Play";
// Picks a variant of a wave pack and plays it, printing the pick: "Sound.Pack NAME [GROUP]".
inline constexpr char SoundPack[] = "Sound.Pack";
// Reads every wave pack and wave again from the files.
inline constexpr char SoundReloadPacks[] = "Sound.ReloadPacks";
// The game sound: the ducking factor of the main menu's background scene (256ths), the interface volume and the
// volume of movie music (0..255).
inline constexpr char SoundDucking[] = "Sound.Ducking";
inline constexpr char SoundInterfaceVolume[] = "Sound.InterfaceVolume";
inline constexpr char SoundMovieVolume[] = "Sound.MovieVolume";
// On an offline sound output each game tick mixes one tick of sound, so that an unpaced run captures all of it.
inline constexpr char SoundGameTime[] = "Sound.GameTime";
// Streams a game track: "Music.Play NAME" (a file of the virtual file system, e.g. "Music\\SettlersDay.tws").
inline constexpr char MusicPlayCommand[] = "Music.Play";
inline constexpr char DebugEnable[] = "Debug.Enable";
inline constexpr char DebugEnableShort[] = "dbg";
inline constexpr char DebugViewWorld[] = "Debug.ViewWorld";
inline constexpr char DebugViewWorldShort[] = "vw";
inline constexpr char DebugNextWorld[] = "Debug.NextWorld";
inline constexpr char DebugMessageText[] = "Debug.MessageText";
inline constexpr char DebugConsoleText[] = "Debug.ConsoleText";
inline constexpr char FileAdd[] = "File.Add";
// The developers' commands on the shown world (Debug.Enable first).
inline constexpr char DebugRain[] = "Debug.Rain";
inline constexpr char DebugSnow[] = "Debug.Snow";
inline constexpr char DebugWeather8[] = "Debug.Weather8";
inline constexpr char DebugStorm[] = "Debug.Storm";
inline constexpr char DebugMeteorRain[] = "Debug.MeteorRain";
inline constexpr char DebugWind[] = "Debug.Wind";
inline constexpr char DebugRemoveCloud[] = "Debug.RemoveCloud";
inline constexpr char DebugWindVector[] = "Debug.WindVector";
inline constexpr char DebugShiftWindVector[] = "Debug.ShiftWindVector";
inline constexpr char DebugMeteor[] = "Debug.Meteor";
inline constexpr char DebugMeteorRainAtCursor[] = "Debug.MeteorRainAtCursor";
inline constexpr char DebugMeteorRainAtCursorShort[] = "mr";
inline constexpr char DebugRevealAround[] = "Debug.RevealAround";
inline constexpr char DebugRevealAroundShort[] = "ra";
inline constexpr char DebugRevealAroundFlags[] = "Debug.RevealAroundFlags";
inline constexpr char DebugHideAround[] = "Debug.HideAround";
inline constexpr char DebugHideAroundShort[] = "ha";
inline constexpr char DebugRevealWorld[] = "Debug.RevealWorld";
inline constexpr char DebugRevealWorldShort[] = "rw";
inline constexpr char DebugShowAllObjects[] = "Debug.ShowAllObjects";
inline constexpr char DebugShowAllObjectsShort[] = "sao";
inline constexpr char DebugRecomputeWorld[] = "Debug.RecomputeWorld";
inline constexpr char DebugTintLightMap[] = "Debug.TintLightMap";
inline constexpr char DebugMissionEvent[] = "Debug.MissionEvent";
// The developers' commands on players, the selection and the object under the cursor (Debug.Enable first).
inline constexpr char DebugGiveMoneyTo[] = "Debug.GiveMoneyTo";
inline constexpr char DebugGiveMoney[] = "Debug.GiveMoney";
inline constexpr char DebugGiveMoneyShort[] = "gm";
inline constexpr char DebugMoneyMaximum[] = "Debug.MoneyMaximum";
inline constexpr char DebugTypeLimit[] = "Debug.TypeLimit";
inline constexpr char DebugEnablePlayerCommand[] = "Debug.EnablePlayerCommand";
inline constexpr char DebugDisablePlayerCommand[] = "Debug.DisablePlayerCommand";
inline constexpr char DebugTriggerPlayerAction[] = "Debug.TriggerPlayerAction";
inline constexpr char DebugViewPlayer[] = "Debug.ViewPlayer";
inline constexpr char DebugViewPlayerShort[] = "vp";
inline constexpr char DebugHealSelection[] = "Debug.HealSelection";
inline constexpr char DebugHealSelectionShort[] = "heal";
inline constexpr char DebugKillSelection[] = "Debug.KillSelection";
inline constexpr char DebugKillSelectionShort[] = "ks";
inline constexpr char DebugKillEnemiesAround[] = "Debug.KillEnemiesAround";
inline constexpr char DebugKillEnemiesAroundShort[] = "kea";
inline constexpr char DebugKillAround[] = "Debug.KillAround";
inline constexpr char DebugKillAroundShort[] = "ka";
inline constexpr char DebugDamageEnemiesAround[] = "Debug.DamageEnemiesAround";
inline constexpr char DebugDamageEnemiesAroundShort[] = "dea";
inline constexpr char DebugKillVisibleEnemies[] = "Debug.KillVisibleEnemies";
inline constexpr char DebugKillVisibleEnemiesShort[] = "kve";
inline constexpr char DebugKillCursorObject[] = "Debug.KillCursorObject";
inline constexpr char DebugRemoveCursorObject[] = "Debug.RemoveCursorObject";
inline constexpr char DebugDamageCursorPercent[] = "Debug.DamageCursorPercent";
inline constexpr char DebugDrainMagicPercent[] = "Debug.DrainMagicPercent";
inline constexpr char DebugAdjustCounterA[] = "Debug.AdjustCounterA";
inline constexpr char DebugAdjustCounterB[] = "Debug.AdjustCounterB";
inline constexpr char DebugAdjustMagicMaximum[] = "Debug.AdjustMagicMaximum";
inline constexpr char DebugExperienceLevel[] = "Debug.ExperienceLevel";
inline constexpr char DebugExperiencePoints[] = "Debug.ExperiencePoints";
inline constexpr char DebugRpgExperience[] = "Debug.RpgExperience";
inline constexpr char DebugRpgMax[] = "Debug.RpgMax";
inline constexpr char DebugRpgPointsA[] = "Debug.RpgPointsA";
inline constexpr char DebugRpgPointsB[] = "Debug.RpgPointsB";
inline constexpr char DebugRpgPointsC[] = "Debug.RpgPointsC";
inline constexpr char DebugRpgRecalc[] = "Debug.RpgRecalc";
inline constexpr char DebugAddLevelName[] = "Debug.AddLevelName";
inline constexpr char DebugSelectUnit[] = "Debug.SelectUnit";
inline constexpr char DebugSelectBuilding[] = "Debug.SelectBuilding";
inline constexpr char DebugTeleport[] = "Debug.Teleport";
inline constexpr char DebugLinkHolders[] = "Debug.LinkHolders";
inline constexpr char DebugCreateObjects[] = "Debug.CreateObjects";
inline constexpr char DebugCreateObjectsShort[] = "co";
inline constexpr char DebugCreateObjectsShort2[] = "create";
inline constexpr char DebugObjectSizes[] = "Debug.ObjectSizes";
inline constexpr char DebugReloadSelectionMeshes[] = "Debug.ReloadSelectionMeshes";
inline constexpr char DebugReloadCursorMeshes[] = "Debug.ReloadCursorMeshes";
inline constexpr char DebugReloadCellMeshes[] = "Debug.ReloadCellMeshes";
// Levels, terrains and saved games by name.
inline constexpr char LevelLoad[] = "Level.Load";
inline constexpr char LevelSave[] = "Level.Save";
inline constexpr char TerrainLoad[] = "Terrain.Load";
inline constexpr char TerrainSave[] = "Terrain.Save";
inline constexpr char GameSave[] = "Game.Save";
inline constexpr char GameLoad[] = "Game.Load";
// The shell's switches.
inline constexpr char GameExitAtOnce[] = "Game.ExitAtOnce";
inline constexpr char GamePauseWhenInactive[] = "Game.PauseWhenInactive";

// The switches of the eight network trace logs, and the one that lets channels 2 to 7 write outside network games.
inline constexpr char TraceNet1[] = "Trace.Net1";
inline constexpr char TraceNet2[] = "Trace.Net2";
inline constexpr char TraceNet3[] = "Trace.Net3";
inline constexpr char TraceNet4[] = "Trace.Net4";
inline constexpr char TraceNet5[] = "Trace.Net5";
inline constexpr char TraceNet6[] = "Trace.Net6";
inline constexpr char TraceNetRand[] = "Trace.NetRand";
inline constexpr char TraceNetEx1[] = "Trace.NetEx1";
inline constexpr char TraceNetLogsOffline[] = "Trace.NetLogsOffline";

// The game module's switches.
inline constexpr char GameNetworkSaving[] = "Game.NetworkSaving";
inline constexpr char GameCommandEndsPause[] = "Game.CommandEndsPause";
inline constexpr char GameEditorReducedStep[] = "Game.EditorReducedStep";
inline constexpr char GameAutosaveFixedInterval[] = "Game.AutosaveFixedInterval";
inline constexpr char GameAutosaveLongInterval[] = "Game.AutosaveLongInterval";
inline constexpr char GameAutosaveNumbering[] = "Game.AutosaveNumbering";
inline constexpr char GameSaveLimit[] = "Game.SaveLimit";
inline constexpr char GameGroupMarks[] = "Game.GroupMarks";
inline constexpr char GameSpeedMessages[] = "Game.SpeedMessages";

// The limits of the terrain rules (not for scripts).
inline constexpr char TerrainSpanLimit[] = "Terrain.SpanLimit";
inline constexpr char TerrainBendLimit[] = "Terrain.BendLimit";
inline constexpr char TerrainLinkTolerance[] = "Terrain.LinkTolerance";
inline constexpr char TerrainDiagonalTolerance[] = "Terrain.DiagonalTolerance";
inline constexpr char TerrainDeepWater[] = "Terrain.DeepWater";
// The height difference a bridge line allows between its deck and the bank it ends on (not for scripts).
inline constexpr char TerrainBridgeTolerance[] = "Terrain.BridgeTolerance";

// The graphics device and set-up. The eight texture-coordinate adjustments are "Graph.AdjustXYLeft" and its
// siblings, named after their settings.
inline constexpr char GraphResetDevice[] = "Graph.ResetDevice";
inline constexpr char GraphMouseLagFrames[] = "Graph.MouseLagFrames";
inline constexpr char GraphSunColor[] = "Graph.SunColor";
inline constexpr char GraphAmbientColor[] = "Graph.AmbientColor";
inline constexpr char GraphGamma[] = "Graph.Gamma";
inline constexpr char GraphKatmai[] = "Graph.Katmai";
inline constexpr char GraphLightMapWeight[] = "Graph.LightMapWeight";
// Textures.
inline constexpr char GraphTextures[] = "Graph.Textures";
inline constexpr char GraphReportReloads[] = "Graph.ReportReloads";
inline constexpr char GraphReloadTextures[] = "Graph.ReloadTextures";
inline constexpr char GraphReloadTexturesButTerrain[] = "Graph.ReloadTexturesButTerrain";
inline constexpr char GraphTextureMemory[] = "Graph.TextureMemory";
// The debug text screen, the frame-rate overlay's column, screenshots and frame dumps.
inline constexpr char GraphDebugScreen[] = "Graph.DebugScreen";
inline constexpr char GraphDebugScreenClear[] = "Graph.DebugScreenClear";
inline constexpr char GraphStatsColumn[] = "Graph.StatsColumn";
inline constexpr char GraphScreenshot[] = "Graph.Screenshot";
inline constexpr char GraphFrameDump[] = "Graph.FrameDump";
inline constexpr char GraphFrameDumpSequence[] = "Graph.FrameDumpSequence";
inline constexpr char GraphFrameDumpStart[] = "Graph.FrameDumpStart";
inline constexpr char GraphFrameDumpWidth[] = "Graph.FrameDumpWidth";
inline constexpr char GraphFrameDumpHeight[] = "Graph.FrameDumpHeight";
inline constexpr char GraphFrameDumpContinue[] = "Graph.FrameDumpContinue";
// The performance report on the debug screen: watched timers ("Graph.ReportTimer NAME,LABEL,COLUMN,ROW" adds one,
// "Graph.ReportRemoveTimer NAME" drops one, "*" all), their switches and reset periods in game ticks, the memory and
// processor lines and the frame's particle and vertex counts.
inline constexpr char GraphReport[] = "Graph.Report";
inline constexpr char GraphReportTimer[] = "Graph.ReportTimer";
inline constexpr char GraphReportRemoveTimer[] = "Graph.ReportRemoveTimer";
inline constexpr char GraphReportResetTimers[] = "Graph.ReportResetTimers";
inline constexpr char GraphReportMilliseconds[] = "Graph.ReportMilliseconds";
inline constexpr char GraphReportMaxima[] = "Graph.ReportMaxima";
inline constexpr char GraphReportResetPeriod[] = "Graph.ReportResetPeriod";
inline constexpr char GraphReportMaximaPeriod[] = "Graph.ReportMaximaPeriod";
inline constexpr char GraphReportMemory[] = "Graph.ReportMemory";
inline constexpr char GraphReportFrameStatistics[] = "Graph.ReportFrameStatistics";

// The frame renderer: the adaptive draw distance (the minimum is the curve parameter p of the lower bound
// p^3 / 65536 + 5), the frame's switches, the day cycle, the interface lights file and the level's sun angle.
inline constexpr char GraphDrawDistance[] = "Graph.DrawDistance";
inline constexpr char GraphMinDrawDistance[] = "Graph.MinDrawDistance";
inline constexpr char GraphMaxDrawDistance[] = "Graph.MaxDrawDistance";
inline constexpr char GraphDrawDistanceLock[] = "Graph.DrawDistanceLock";
inline constexpr char GraphDrawObjects[] = "Graph.DrawObjects";
inline constexpr char GraphCursor3D[] = "Graph.Cursor3D";
inline constexpr char GraphShadowDecals[] = "Graph.ShadowDecals";
inline constexpr char GraphShadowDecals2[] = "Graph.ShadowDecals2";
inline constexpr char GraphShadowHeight[] = "Graph.ShadowHeight";
inline constexpr char GraphShadowStrength[] = "Graph.ShadowStrength";
inline constexpr char GraphShadowTextureTest[] = "Graph.ShadowTextureTest";
inline constexpr char GraphPreviews[] = "Graph.Previews";
inline constexpr char GraphHideInterface[] = "Graph.HideInterface";
// The cursor pass: the cursor's size in pixels (0: from the screen), a shape drawn instead of the interface's (-1:
// none), and the selection frame's colour in its three modes (all, adding, removing).
inline constexpr char GraphCursorSize[] = "Graph.CursorSize";
inline constexpr char GraphCursorShape[] = "Graph.CursorShape";
inline constexpr char GraphFrameColour0[] = "Graph.FrameColour0";
inline constexpr char GraphFrameColour1[] = "Graph.FrameColour1";
inline constexpr char GraphFrameColour2[] = "Graph.FrameColour2";
// The logos shown for 64 frames, and a picture over the screen ("NAME X0, Y0, X1, Y1").
inline constexpr char GraphLogos[] = "Graph.Logos";
inline constexpr char GraphPicture[] = "Graph.Picture";
// Display aids: a texture shown at the top left by name, and the banner's 16 images in a grid.
inline constexpr char GraphTextureView[] = "Graph.TextureView";
// The magnifier's factor at the mouse point (0: off).
inline constexpr char GraphMagnifier[] = "Graph.Magnifier";
// Checkerboards drawn one texel a pixel with the plain (1) or blurred (2) texture adjustments (0: off).
inline constexpr char GraphTexelTest[] = "Graph.TexelTest";
inline constexpr char GraphFrameGrid[] = "Graph.FrameGrid";
inline constexpr char GraphViewFrames[] = "Graph.ViewFrames";
inline constexpr char GraphTextureStress[] = "Graph.TextureStress";
inline constexpr char GraphDayCycle[] = "Graph.DayCycle";
inline constexpr char GraphLoadLights[] = "Graph.LoadLights";
// Takes the five status-effect meshes again from their files.
inline constexpr char GraphReloadEffectMeshes[] = "Graph.ReloadEffectMeshes";
inline constexpr char GraphSunLightAngle[] = "Graph.SunLightAngle";
// The object passes: a direction every placed object takes (-1: off) and the squared distances in cells beyond which
// objects take their second and third mesh.
inline constexpr char GraphObjectDirection[] = "Graph.ObjectDirection";
inline constexpr char GraphObjectDetailNear[] = "Graph.ObjectDetailNear";
inline constexpr char GraphObjectDetailFar[] = "Graph.ObjectDetailFar";
// The status bars over units and buildings: on, after damage, after repair, how many game ticks each lasts, the
// size factors of single-cell and larger objects and the view's scale of every bar.
inline constexpr char GraphBars[] = "Graph.Bars";
inline constexpr char GraphBarsDamage[] = "Graph.BarsDamage";
inline constexpr char GraphBarsRepair[] = "Graph.BarsRepair";
inline constexpr char GraphBarsDamageTicks[] = "Graph.BarsDamageTicks";
inline constexpr char GraphBarsRepairTicks[] = "Graph.BarsRepairTicks";
inline constexpr char GraphBarsSmallSize[] = "Graph.BarsSmallSize";
inline constexpr char GraphBarsLargeSize[] = "Graph.BarsLargeSize";
inline constexpr char GraphBarsScale[] = "Graph.BarsScale";
// Translucent quads where objects raise the walkable surface above the ground (blue) or it lies below (red).
inline constexpr char GraphBoxes[] = "Graph.Boxes";
// The terrain renderer: its numbered feature switches, fog and the developer test pattern.
inline constexpr char TerrainEnableFeature[] = "Terrain.EnableFeature";
inline constexpr char TerrainDisableFeature[] = "Terrain.DisableFeature";
inline constexpr char TerrainReloadTunnels[] = "Terrain.ReloadTunnels";
inline constexpr char TerrainTunnelAmbient[] = "Terrain.TunnelAmbient";
inline constexpr char TerrainFogMode[] = "Terrain.FogMode";
inline constexpr char TerrainCloudShadows[] = "Terrain.CloudShadows";
inline constexpr char TerrainSmoothFogPasses[] = "Terrain.SmoothFogPasses";
inline constexpr char TerrainForbiddenTunnelTest[] = "Terrain.ForbiddenTunnelTest";
// How long a rain streak is, in frames of its motion at 20 frames per second.
inline constexpr char TerrainRainStreakLength[] = "Terrain.RainStreakLength";

// The water: strength of the caustics and of the shore foam, the foam's blur passes and its debugging view.
inline constexpr char WaterCaustics[] = "Water.Caustics";
inline constexpr char WaterFoam[] = "Water.Foam";
inline constexpr char WaterFoamBlur[] = "Water.FoamBlur";
inline constexpr char WaterFoamDebug[] = "Water.FoamDebug";

// The game interface: its flag word (bit 15 locks the camera), the yaw of the locked camera, the speed of the
// middle-button pan, the wheel delta of one zoom unit, the sideways drag that turns a placement and the start-up
// profile option.
inline constexpr char InterfaceFlags[] = "Interface.Flags";
inline constexpr char InterfaceLockedCameraAngle[] = "Interface.LockedCameraAngle";
inline constexpr char InterfacePanFactor[] = "Interface.PanFactor";
inline constexpr char InterfaceWheelUnit[] = "Interface.WheelUnit";
inline constexpr char InterfacePlacementRotation[] = "Interface.PlacementRotation";
inline constexpr char InterfaceStartupProfile[] = "Interface.StartupProfile";
// Interface sets: read the loaded set again; set the scheme's variant (bits 0-3 of the flags) and rebuild.
inline constexpr char InterfaceReload[] = "Interface.Reload";
inline constexpr char InterfaceScheme[] = "Interface.Scheme";
// The menus: the network information before the multiplayer screen (on), the real-time game's buttons hidden (on),
// the network information's do-not-show-again box offered (off), the front end's role-playing mode.
inline constexpr char InterfaceNetworkInfo[] = "Interface.NetworkInfo";
inline constexpr char InterfaceHideRealTimeGame[] = "Interface.HideRealTimeGame";
inline constexpr char InterfaceNetworkInfoCheckBox[] = "Interface.NetworkInfoCheckBox";
inline constexpr char InterfaceFrontEndRPG[] = "Interface.FrontEndRPG";
// The keyboard options page writes its rows (command and key) to the trace log while this is 1.
inline constexpr char InterfaceKeyListTrace[] = "Interface.KeyListTrace";
// The in-game interface: tooltips on the interface bar's buttons, and game messages in boxes that do not hold the
// game.
inline constexpr char InterfaceBarTooltips[] = "Interface.BarTooltips";
inline constexpr char InterfaceNonModalMessages[] = "Interface.NonModalMessages";
// Writes the in-game windows (the bar and its buttons, the panels, the message lines) to the trace log.
inline constexpr char InterfacePrintWindows[] = "Interface.PrintWindows";
// The portraits of the interface's mesh buttons: the override switch and its five view values and three rotation
// speeds, the portrait's and the production button's rotation, the automatic refresh, and the refresh itself.
inline constexpr char InterfacePortraitOverride[] = "Interface.PortraitOverride";
inline constexpr char InterfacePortraitViewValue[] = "Interface.PortraitViewValue";
inline constexpr char InterfacePortraitOffsetX[] = "Interface.PortraitOffsetX";
inline constexpr char InterfacePortraitOffsetY[] = "Interface.PortraitOffsetY";
inline constexpr char InterfacePortraitViewB[] = "Interface.PortraitViewB";
inline constexpr char InterfacePortraitViewC[] = "Interface.PortraitViewC";
inline constexpr char InterfacePortraitRotationX[] = "Interface.PortraitRotationX";
inline constexpr char InterfacePortraitRotationY[] = "Interface.PortraitRotationY";
inline constexpr char InterfacePortraitRotationZ[] = "Interface.PortraitRotationZ";
inline constexpr char InterfacePortraitRotation[] = "Interface.PortraitRotation";
inline constexpr char InterfaceProductionRotation[] = "Interface.ProductionRotation";
inline constexpr char InterfacePortraitAutoRefresh[] = "Interface.PortraitAutoRefresh";
inline constexpr char InterfaceRefreshPortraits[] = "Interface.RefreshPortraits";
// The interface switches: tooltips on the command panel's buttons and portrait, shortcut lines in them, and the
// command panel window's group shortcut and units list strips.
inline constexpr char InterfacePanelTooltips[] = "Interface.PanelTooltips";
inline constexpr char InterfacePortraitTooltip[] = "Interface.PortraitTooltip";
inline constexpr char InterfaceShortcutLines[] = "Interface.ShortcutLines";
inline constexpr char InterfaceGroupShortcutStrip[] = "Interface.GroupShortcutStrip";
inline constexpr char InterfaceUnitsListStrip[] = "Interface.UnitsListStrip";
// Switches of the interface: load an interface set by name, the current view's tunnel level (1) or surface (0),
// the bar with both message windows, the message windows alone, the compass, the mouse cursor.
inline constexpr char InterfaceLoadSet[] = "Interface.LoadSet";
inline constexpr char InterfaceWorldView[] = "Interface.WorldView";
inline constexpr char InterfaceShow[] = "Interface.Show";
inline constexpr char InterfaceShowMessages[] = "Interface.ShowMessages";
inline constexpr char InterfaceCompass[] = "Interface.Compass";
inline constexpr char InterfaceCursor[] = "Interface.Cursor";

// Cameras: the settings in force, the switches and the commands on the current view's camera.
inline constexpr char CameraFriction[] = "Camera.Friction";
inline constexpr char CameraForce[] = "Camera.Force";
inline constexpr char CameraFrictionH[] = "Camera.FrictionH";
inline constexpr char CameraForceH[] = "Camera.ForceH";
inline constexpr char CameraViewAngleMax[] = "Camera.ViewAngleMax";
inline constexpr char CameraViewAngleMin[] = "Camera.ViewAngleMin";
inline constexpr char CameraZoomMax[] = "Camera.ZoomMax";
inline constexpr char CameraZoomMin[] = "Camera.ZoomMin";
inline constexpr char CameraViewAngleAuto[] = "Camera.ViewAngleAuto";
inline constexpr char CameraDefaultPerspective[] = "Camera.DefaultPerspective";
inline constexpr char CameraPitchLimit[] = "Camera.PitchLimit";
inline constexpr char CameraBorder[] = "Camera.Border";
inline constexpr char CameraDebug[] = "Camera.Debug";
inline constexpr char CameraEarOffset[] = "Camera.EarOffset";
inline constexpr char CameraEarDistance[] = "Camera.EarDistance";
inline constexpr char CameraLoadSettings[] = "Camera.LoadSettings";
inline constexpr char CameraSelectSettings[] = "Camera.SelectSettings";
inline constexpr char CameraPerspective[] = "Camera.Perspective";
inline constexpr char CameraSet[] = "Camera.Set";
inline constexpr char CameraTransition[] = "Camera.Transition";
inline constexpr char CameraFollow[] = "Camera.Follow";
inline constexpr char CameraFollowDirection[] = "Camera.FollowDirection";
inline constexpr char CameraPrint[] = "Camera.Print";

// The database checks (developers; closed to level scripts): objects of every type made, placed for the local
// player or for every player, names translated, texture, mesh and wave files loaded.
inline constexpr char TestObjects[] = "Test.Objects";
inline constexpr char TestCreateObjects[] = "Test.CreateObjects";
inline constexpr char TestCreateObjectsForAll[] = "Test.CreateObjectsForAll";
inline constexpr char TestNames[] = "Test.Names";
inline constexpr char TestTextures[] = "Test.Textures";
inline constexpr char TestMeshes[] = "Test.Meshes";
inline constexpr char TestWaves[] = "Test.Waves";
// The minimap's tunables: refresh, partial uploads, following the camera, zooming by dragging with both buttons, and
// the highlight of the camera area (added to blue, green and red; the alpha of a colour that has none).
inline constexpr char MiniMapRefresh[] = "MiniMap.Refresh";
inline constexpr char MiniMapPartialUploads[] = "MiniMap.PartialUploads";
inline constexpr char MiniMapFollowCamera[] = "MiniMap.FollowCamera";
inline constexpr char MiniMapDragZoom[] = "MiniMap.DragZoom";
inline constexpr char MiniMapHighlightBlue[] = "MiniMap.HighlightBlue";
inline constexpr char MiniMapHighlightGreen[] = "MiniMap.HighlightGreen";
inline constexpr char MiniMapHighlightRed[] = "MiniMap.HighlightRed";
inline constexpr char MiniMapHighlightAlpha[] = "MiniMap.HighlightAlpha";
// The developers' entries on the current world: its flag word, shade step and border, the cell overlay selector
// (0..17, read by the terrain), growing the map into a square (level editor), the players' start cells, pictures of
// the search rings and discs, and a path test "x1, y1 x2, y2". Only the overlay and the players' list are open to
// level scripts.
inline constexpr char WorldFlags[] = "World.Flags";
inline constexpr char WorldShadeStep[] = "World.ShadeStep";
inline constexpr char WorldBorder[] = "World.Border";
inline constexpr char WorldOverlay[] = "World.Overlay";
inline constexpr char WorldMakeSquare[] = "World.MakeSquare";
inline constexpr char WorldPlayers[] = "World.Players";
inline constexpr char WorldRingPicture[] = "World.RingPicture";
inline constexpr char WorldDiscPicture[] = "World.DiscPicture";
inline constexpr char WorldPathTest[] = "World.PathTest";
inline constexpr char WorldDigTunnel[] = "World.DigTunnel";
// Network play for developers and tests (see app/NetCommands.h): hosting ("Net.Host NAME PORT [PASSWORD]"),
// joining ("Net.Join ADDRESS[:PORT] [PASSWORD]"), a chat line, the session's state to the trace, leaving, and a line
// run once the session has a number of players ("Net.WhenPlayers N LINE").
inline constexpr char NetHost[] = "Net.Host";
inline constexpr char NetJoin[] = "Net.Join";
inline constexpr char NetChat[] = "Net.Chat";
inline constexpr char NetStatus[] = "Net.Status";
inline constexpr char NetClose[] = "Net.Close";
inline constexpr char NetWhenPlayers[] = "Net.WhenPlayers";
// File transfer for developers and tests: the host sends a file of its file system to a player
// ("Net.SendFile PLAYER NAME").
inline constexpr char NetSendFile[] = "Net.SendFile";
// The game streams' turn parameters: while the switch is on, a new session takes the turn length in game-thread
// ticks, the turn-length setting (the turn length at 30 ticks a second), the most turns a player's input may lag and
// the most turns the players' executed turns may differ from these values instead of the built-in ones.
inline constexpr char NetTurnParams[] = "Net.TurnParams";
inline constexpr char NetTurnLength[] = "Net.TurnLength";
inline constexpr char NetTurnSetting[] = "Net.TurnSetting";
inline constexpr char NetMaxLag[] = "Net.MaxLag";
inline constexpr char NetMaxClientDiff[] = "Net.MaxClientDiff";
// A line run once every other player has left the session ("Net.WhenAlone LINE").
inline constexpr char NetWhenAlone[] = "Net.WhenAlone";
// Players joining a running game, for developers and tests: the answer to every join question ("Net.AcceptJoins
// 0|1", -1 asks the host's user again), the running game opened to joiners, and a join that waits for such a game
// ("Net.JoinRunning ADDRESS[:PORT]").
inline constexpr char NetAcceptJoins[] = "Net.AcceptJoins";
// Voice chat for developers and tests (see app/NetVoiceCommands.h).
inline constexpr char NetVoice[] = "Net.Voice";
inline constexpr char NetVoiceTargets[] = "Net.VoiceTargets";
inline constexpr char NetVoiceEnabled[] = "Net.VoiceEnabled";
inline constexpr char NetVoiceFile[] = "Net.VoiceFile";
inline constexpr char NetOpenRunningGame[] = "Net.OpenRunningGame";
inline constexpr char NetJoinRunning[] = "Net.JoinRunning";
// The network set-up wizard without its pages, for developers and tests (see app/WizardCommands.h): taking the
// session's events, the scripts list, a client's ready state, the slot table to the trace, and a line run once a
// condition of the set-up holds ("Wizard.When COND LINE").
inline constexpr char WizardSetup[] = "Wizard.Setup";
inline constexpr char WizardHello[] = "Wizard.Hello";
inline constexpr char WizardReady[] = "Wizard.Ready";
inline constexpr char WizardStatus[] = "Wizard.Status";
inline constexpr char WizardWhen[] = "Wizard.When";
// The set-up pages made headless (see app/WizardCommands.h): hosting or joining with the page open, and the page
// events a player's click, selection or Enter raises; the game flow's switch for saving network games.
inline constexpr char WizardHost[] = "Wizard.Host";
inline constexpr char WizardJoin[] = "Wizard.Join";
inline constexpr char WizardControl[] = "Wizard.Control";
inline constexpr char WizardSelect[] = "Wizard.Select";
inline constexpr char WizardText[] = "Wizard.Text";
inline constexpr char WizardNetworkSaves[] = "Wizard.NetworkSaves";
// Game state checksums of network games: the switch (1 by default) and the developers' planted difference on this
// peer only, "Game.Perturb height|position X Y" (the height of cell X, Y, or the position of the unit nearest to it;
// only while TARNHELVE_TEST_RUN=1 is set).
inline constexpr char NetCheckSync[] = "Net.CheckSync";
// The game speed balance of network games: its steps up and down, the limit of the correction while turns pile up,
// its clamp and its smoothing factor.
inline constexpr char NetBalanceUp[] = "Net.BalanceUp";
inline constexpr char NetBalanceDown[] = "Net.BalanceDown";
inline constexpr char NetBalanceLimit[] = "Net.BalanceLimit";
inline constexpr char NetBalanceClamp[] = "Net.BalanceClamp";
inline constexpr char NetBalanceFactor[] = "Net.BalanceFactor";
inline constexpr char GamePerturb[] = "Game.Perturb";
// The mesh cache.
inline constexpr char MeshPreload[] = "Mesh.Preload";
inline constexpr char MeshReloadAll[] = "Mesh.ReloadAll";
inline constexpr char MeshDrawTypeLod[] = "Mesh.DrawTypeLod";
inline constexpr char MeshTessellationLevels[] = "Mesh.TessellationLevels";
inline constexpr char MeshMemory[] = "Mesh.Memory";
inline constexpr char MeshForceSoftwarePath[] = "Mesh.ForceSoftwarePath";
inline constexpr char MeshSpotPoolIntensity[] = "Mesh.SpotPoolIntensity";
inline constexpr char MeshOmniPoolIntensity[] = "Mesh.OmniPoolIntensity";
inline constexpr char MeshBeamColour[] = "Mesh.BeamColour";
inline constexpr char MeshGlowColour[] = "Mesh.GlowColour";
inline constexpr char MeshGlowDepthBias[] = "Mesh.GlowDepthBias";
// The particle system: stepping on or off, and the particle budget (thinning on or off, the current budget and the
// budgets of the three quality levels).
inline constexpr char ParticlesStep[] = "Particles.Step";
inline constexpr char ParticlesBudget[] = "Particles.Budget";
inline constexpr char ParticlesBudgetOn[] = "Particles.BudgetOn";
inline constexpr char ParticlesLowBudget[] = "Particles.LowBudget";
inline constexpr char ParticlesMediumBudget[] = "Particles.MediumBudget";
inline constexpr char ParticlesHighBudget[] = "Particles.HighBudget";
inline constexpr char ParticlesDraw[] = "Particles.Draw";
inline constexpr char ParticlesDrawFlag8[] = "Particles.DrawFlag8";
inline constexpr char ParticlesFaces[] = "Particles.Faces";
inline constexpr char ParticlesMeshes[] = "Particles.Meshes";
inline constexpr char ParticlesGround[] = "Particles.Ground";
inline constexpr char ParticlesTrails[] = "Particles.Trails";
inline constexpr char ParticlesLights[] = "Particles.Lights";

} // namespace ConsoleNames
