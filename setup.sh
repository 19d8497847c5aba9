#!/usr/bin/env bash
# Installs what is missing, builds the release build into build/release and starts the game.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"

scripts/install-packages.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DTARNHELVE_TESTS=OFF
cmake --build build/release

# Development data: the thirteen archives with the demo content and the machine settings that name them, made again
# whenever make-devdata is newer than them. The settings are also put beside the programs (where the game looks for
# machine-wide settings) unless some are there already; there the game opens with the intro videos (Escape skips
# one), which the development settings leave out for runs of tests and the headless runs below.
if [[ ! -f build/release/devdata/machine-settings.ini ||
    build/release/bin/make-devdata -nt build/release/devdata/machine-settings.ini ]]; then
    build/release/bin/make-devdata build/release/devdata >/dev/null
fi
if [[ ! -f build/release/bin/settings.ini ]]; then
    grep -v '^ShowOnStart = ' build/release/devdata/machine-settings.ini >build/release/bin/settings.ini
fi

build/release/bin/tarnhelve-selfcheck

# Start the game on the main menu as the player "Player". Without a display it runs headless on the offscreen video driver: the four-side skirmish of the
# development data, each side ordered to the middle of the map at tick 30 (side 0, the player's, in a square formation,
# made group 1 and recalled at ticks 31 and 32; side 1 in a line), unpaced so that its 1,800 ticks take
# seconds; the summary line of each side (units left of those at the start, their hit points, their mean distance
# from the side's start), a screenshot of what it drew (build/release/setup.png: from tick 900 the camera looks at the
# middle, where the sides meet), and the game quits by itself. The mission's rules for every side come first (money,
# room for 24 units in the factory: the twenty the side starts with and those it orders, at most 20 Swordsmen, Bowmen
# taking command 21 as they are made); at tick 50 the south-western side lays ferry decks across the river (command
# 345); at tick 60 each side orders an Engineer and two Swordsmen from its factory (command 348); at ticks 290 and 590
# each factory loses 300 hit points, and at ticks 300 and 600 each side's Engineers are ordered to repair it (command
# 100 on the side's factory nearest the middle): at 300 the one it starts with, at 600 the one its factory made too.
# At tick 900 side 0 sends two Bombers over side 3's base with six GyroBombs. Sides 1 to 3 are computer players with
# the demo AI script (Scripts\AIPlayers\Demo.kco); at the end each one's state is traced (AI.Status).
if [[ -n "${DISPLAY:-}" || -n "${WAYLAND_DISPLAY:-}" ]]; then
    exec build/release/bin/tarnhelve -player Player "$@"
fi
echo "No display (DISPLAY and WAYLAND_DISPLAY are unset): running the four-side skirmish headless."
headless=$(mktemp -d)
trap 'rm -rf "$headless"' EXIT
{
    printf 'Game.Unpaced 1\nTrace.NetLogsOffline 1\nTrace.Net5 1\n'
    # What the skirmish sounds like (build/release/setup.wav): the offline sound output mixes one tick of sound per
    # game tick, and the capture of its 60 seconds starts with the mission.
    printf 'Sound.GameTime 1\n'
    for side in 1 2 3; do
        printf 'Game.Slot %d computer -1 Demo\n' "$side"
    done
    printf 'Game.StartMission Skirmish4 0 1\n+1:Sound.Capture setup.wav 60\n'
    for side in 0 1 2 3; do
        printf 'Game.SideRule %d money 200\nGame.SideRule %d room 24 DevFactory\n' "$side" "$side"
        printf 'Game.SideRule %d limit 20 Swordsman\nGame.OrderSide %d 355 1 0 0 21 Bowman\n' "$side" "$side"
        case $side in
        0) printf '+30:Game.LocalOrder 7 64 64 0 2\n' ;;
        1) printf '+30:Game.OrderSide 1 7 64 64 0 3\n' ;;
        *) printf '+30:Game.OrderSide %d 7 64 64 0\n' "$side" ;;
        esac
        printf '+40:Game.ManTower %d Bowman\n' "$side"
        printf '+60:Game.OrderSide %d 348 64 64 0 0 Engineer\n' "$side"
        for _ in 1 2; do
            printf '+60:Game.OrderSide %d 348 64 64 0 0 Swordsman\n' "$side"
        done
        for tick in 300 600; do
            printf '+%d:Game.DamageSide %d 300 DevFactory\n' $((tick - 10)) "$side"
            printf '+%d:Game.OrderSide %d 100 64 64 0 nearest DevFactory Engineer\n' "$tick" "$side"
        done
    done
    printf '+31:Game.InterfaceCommand 237\n+32:Game.InterfaceCommand 247\n'
    printf '+50:Game.OrderSide 2 345 50 76 0 to 55 76 0\n'
    printf '+900:Game.Bomb 0 100 100 GyroBomb 6 2 0 Bomber\n'
    printf '+900:Camera.Set 64,64,40,24,29\n'
    printf '+1800:Game.Summary\n+1800:Graph.Screenshot setup.png\n'
    for side in 1 2 3; do
        printf '+1800:AI.Status %d\n' "$side"
    done
    printf '+1803:Game.Quit\n'
} >"$headless/autoexec.con"
status=0
SDL_VIDEODRIVER=offscreen LIBGL_ALWAYS_SOFTWARE=1 SDL_AUDIODRIVER=dummy TARNHELVE_NO_MESSAGEBOX=1 \
    TARNHELVE_SOUND_OUTPUT=offline TARNHELVE_MACHINE_SETTINGS=build/release/devdata/machine-settings.ini \
    build/release/bin/tarnhelve -outputdir "$headless/output" -addfiles "$headless|*.con" || status=$?
echo "The game ended with exit code $status. Its trace log:"
cat "$headless"/output/*-Trace.txt 2>/dev/null || echo "(none)"
echo "What is left of each side:"
grep -h '^Side [0-9]*: units=' "$headless"/output/*-Trace.txt 2>/dev/null | tr -d '\r' || echo "(no summary)"
echo "What the computer players of sides 1 to 3 know:"
grep -h '^AI.Status [0-9]*:' "$headless"/output/*-Trace.txt 2>/dev/null | tr -d '\r' || echo "(no status)"
if [[ -f "$headless/output/setup.wav" ]]; then
    cp "$headless/output/setup.wav" build/release/setup.wav
    echo "What the game sounded like: $(pwd)/build/release/setup.wav," \
        "$(grep -ho 'level [-0-9.]* dBFS' "$headless"/output/*-Trace.txt | tail -1 | tr -d '\r')"
fi
if [[ -f "$headless/output/setup.png" ]]; then
    cp "$headless/output/setup.png" build/release/setup.png
    echo "What the game drew: $(pwd)/build/release/setup.png"
fi

# Then the computer players' battle (Levels\AIBattle.mis with its game type AIBattle): side 0 is the player's, sides 1
# and 3 play the Aggressive computer player and side 2 the Builder; each side starts with a headquarters, a Carpenter,
# a harvester and six fighters in its corner. The computer players build, train, gather and fight each other (sides
# 2 and 3 take the player's side for neutral, side 1 fights it) for 10,000 ticks, unpaced; the mission script shows its briefing in the console line, sets
# the goals, pays a supply every 1,500 ticks and puts sides without units and buildings out of the game. Side 0 raids
# side 1's base: its units gather west of it at tick 2600, and at tick 3000 its fighters attack side 1's headquarters
# while its workers wait there. At tick 9890 the
# summary line of each side and the state of the computer players are traced; at mission time 9900 the script ends
# the mission with the player's result (won while its headquarters stands), and the game quits at tick 10100.
echo "Running the computer players' battle headless (10,000 ticks)."
battle=0
mkdir -p "$headless/battle"
{
    printf 'Game.Unpaced 1\nInterface.NonModalMessages 1\nTrace.NetLogsOffline 1\nTrace.Net4 1\nTrace.Net5 1\n'
    printf 'Game.Slot 1 computer -1 Aggressive\nGame.Slot 2 computer -1 Builder\nGame.Slot 3 computer -1 Aggressive\n'
    printf 'Game.StartMission AIBattle 0 1\n'
    printf '+2600:Game.OrderSide 0 7 74 26 0\n'
    for fighter in Swordsman Bowman; do
        printf '+3000:Game.OrderSide 0 9 90 28 0 foe DevHeadquarters %s\n' "$fighter"
    done
    printf '+9890:Game.Summary\n'
    for side in 1 2 3; do
        printf '+9890:AI.Status %d\n' "$side"
    done
    printf '+10100:Game.Quit\n'
} >"$headless/battle/autoexec.con"
SDL_VIDEODRIVER=offscreen LIBGL_ALWAYS_SOFTWARE=1 SDL_AUDIODRIVER=dummy TARNHELVE_NO_MESSAGEBOX=1 \
    TARNHELVE_SOUND_OUTPUT=null TARNHELVE_MACHINE_SETTINGS=build/release/devdata/machine-settings.ini \
    build/release/bin/tarnhelve -outputdir "$headless/battle-output" -addfiles "$headless/battle|*.con" \
    >/dev/null 2>&1 || battle=$?
echo "The battle ended with exit code $battle. What its trace log says of the sides, the computer players, the" \
    "interface and the end of the mission:"
grep -h -E '^(Side|AI|UI|Mission ended)' "$headless"/battle-output/*-Trace.txt 2>/dev/null | tr -d '\r' ||
    echo "(none)"
if [[ $status -eq 0 ]]; then
    status=$battle
fi

# Then what a player does, played by tests/e2e/skirmish.input on a first start (settings of its own, 640 x 480): the
# main menu, Skirmish, the four-side level and Start, a box around side 0's start with the left button and a right
# click on the ground to the east. Its five screenshots are kept in build/release/e2e/.
echo "Playing tests/e2e/skirmish.input: from the main menu to moving units."
rm -rf build/release/e2e
mkdir -p build/release/e2e
played=0
SDL_VIDEODRIVER=offscreen LIBGL_ALWAYS_SOFTWARE=1 SDL_AUDIODRIVER=dummy TARNHELVE_NO_MESSAGEBOX=1 \
    TARNHELVE_USER_SETTINGS="$headless/play-settings.ini" \
    TARNHELVE_MACHINE_SETTINGS=build/release/devdata/machine-settings.ini \
    build/release/bin/tarnhelve -player Player -outputdir "$headless/play" \
    -inputscript tests/e2e/skirmish.input >/dev/null 2>&1 || played=$?
echo "The play ended with exit code $played."
grep -h '^Side [0-9]*: units=' "$headless"/play/*-Trace.txt 2>/dev/null | tr -d '\r' || echo "(no summary)"
for shot in main-menu setup game-start selected moved; do
    if [[ -f "$headless/play/$shot.png" ]]; then
        cp "$headless/play/$shot.png" build/release/e2e/
        echo "$(pwd)/build/release/e2e/$shot.png"
    else
        echo "($shot.png was not taken)"
        played=1
    fi
done
if [[ $status -eq 0 ]]; then
    status=$played
fi
exit "$status"
