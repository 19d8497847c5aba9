#!/usr/bin/env bash
# Writes the seeds of the save-game and mission fuzz programs that come from the development data, with the
# project's own writers, into tests/fuzz/corpus/ (the missions the same bytes every run, the save but for a few
# bytes of time):
#   scripts/make-fuzz-seeds.sh BIN_DIR      (a build's bin folder with make-devdata, wdtool, tarnhelve and
#                                            interface-state-seeds; meshtool for the emitter seeds; particle-seeds)
# fuzz_mission: the missions of make-devdata (Demo, Skirmish4), each as its type word and body.
# fuzz_talk: the demo dialog scene of make-devdata, its body as the game reads it.
# fuzz_interface_state: the interface's saved block in each variant, written by the interface itself.
# fuzz_savegame: the four-side skirmish (seed 1, every side ordered to the middle at tick 30) saved by the game
# after 60 ticks, as its body (the save file's second zlib stream, inflated); and saved again at tick 62 with sounds
# playing (a wave, a pick of a pack and a weapon shot), so that its sound rows are filled.
# fuzz_interface_files: the demo interface set files (see its block below).
# fuzz_aod_emitter and fuzz_msh: the generated fire, sparks, ribbon and scorch emitters (meshtool gen), as text after
# its first line and packed.
# The fuzz programs add the development data to their file systems, so these seeds load whole.
set -euo pipefail
bin=$(cd "${1:?usage: scripts/make-fuzz-seeds.sh BIN_DIR}" && pwd)
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
corpus="$here/tests/fuzz/corpus"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$bin/make-devdata" "$work/data" >/dev/null

# The mission's type word (version 12 of the mission files), little-endian, then the body as the game reads it.
mission_word='\x4d\x44\x00\x0c'
for name in Demo Skirmish4; do
    { printf "$mission_word"; "$bin/wdtool" cat "$work/data/WDFiles" "Levels\\$name.mis"; } \
        >"$corpus/fuzz_mission/devdata_$name"
done

mkdir -p "$corpus/fuzz_interface_state"
"$bin/interface-state-seeds" "$corpus/fuzz_interface_state"

talk='Players\Default\Skirmish\Dialogs\5d3a0c11-7e42-4f0b-9a61-0c2d4e6f8a7d.tds'
"$bin/wdtool" cat "$work/data/WDFiles" "$talk" >"$corpus/fuzz_talk/devdata_demo"

home="$work/home"
mkdir -p "$home/config" "$home/lock" "$home/output" "$home/scripts" "$home/run"
{
    printf 'Game.Unpaced 1\nGame.StartMission Skirmish4 0 1\n'
    for side in 0 1 2 3; do
        printf 'Game.AtTick +30 Game.OrderSide %d 7 64 64 0\n' "$side"
    done
    printf 'Game.SaveAt +60 seed-tick60\n'
    printf 'Game.AtTick +61 Sound.Play Interface\\Click.wav\nGame.AtTick +61 Sound.Pack DevBuildingHum\n'
    printf 'Game.AtTick +61 Sound.Pack DevWeaponShot\nGame.SaveAt +62 seed-sounds\nGame.AtTick +63 Game.Quit\n'
} >"$home/scripts/autoexec.con"
env TARNHELVE_TEST_RUN=1 TARNHELVE_COMPUTER_NAME=seeds TARNHELVE_NO_MESSAGEBOX=1 HOME="$home" \
    XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home" XDG_RUNTIME_DIR="$home/run" TARNHELVE_LOCK_DIR="$home/lock" \
    TARNHELVE_OUTPUT_DIR="$home/output" TARNHELVE_USER_SETTINGS="$home/config/settings.ini" \
    TARNHELVE_MACHINE_SETTINGS="$work/data/machine-settings.ini" SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy \
    TARNHELVE_SOUND_OUTPUT=offline \
    timeout 120 "$bin/tarnhelve" -outputdir "$home/output" -addfiles "$home/scripts|*.con" >"$work/stdout" 2>&1 || {
    cat "$work/stdout" "$home"/output/*-Trace.txt >&2 || true
    exit 1
}

for seed in tick60 sounds; do
    save=$(find "$home/output" -name "seed-$seed*" -type f | head -n 1)
    if [[ -z "$save" ]]; then
        echo "the game wrote no save seed-$seed" >&2
        cat "$home"/output/*-Trace.txt >&2 || true
        exit 1
    fi
    python3 - "$save" "$corpus/fuzz_savegame/skirmish4_$seed" <<'PY'
import sys, zlib
data = open(sys.argv[1], "rb").read()
streams = []
at = 0
while at < len(data) - 2 and len(streams) < 2:
    if data[at] == 0x78:
        inflater = zlib.decompressobj()
        try:
            body = inflater.decompress(data[at:])
            if inflater.eof:
                streams.append(body)
                at = len(data) - len(inflater.unused_data)
                continue
        except zlib.error:
            pass
    at += 1
if len(streams) < 2:
    sys.exit("no second zlib stream in " + sys.argv[1])
open(sys.argv[2], "wb").write(streams[1])
PY
done
ls -l "$corpus/fuzz_interface_state"/* "$corpus/fuzz_mission"/devdata_* "$corpus/fuzz_talk"/devdata_* "$corpus/fuzz_savegame"/skirmish4_*

mkdir -p "$corpus/fuzz_aod_emitter"
for kind in fire sparks ribbon scorch; do
    "$bin/meshtool" gen "$kind" "$work/$kind.aod"
    tail -n +2 "$work/$kind.aod" >"$corpus/fuzz_aod_emitter/$kind"
    "$bin/meshtool" pack "$work/$kind.aod" "$corpus/fuzz_msh/emitter-$kind.msh" >/dev/null
done

# fuzz_interface_files: the demo interface set, a panel and a bar layout and the dialog layout, each after the byte
# that chooses its reader (0 set file, 1 panel layout, 2 dialog layout).
mkdir -p "$corpus/fuzz_interface_files"
for entry in "0 InterfaceMAINMENU.int set" "1 SetGamePanels.dat panels" "1 SetBarLayout.dat bar" \
    "2 SetDialogs.dat dialogs"; do
    read -r selector name seed <<<"$entry"
    { printf "\\x0$selector"; "$bin/wdtool" cat "$work/data/WDFiles" "Interface\\$name"; } \
        >"$corpus/fuzz_interface_files/devdata_$seed"
done

# fuzz_particles_load: the generated fire's particle object, fresh, running, stopped and with an owner, and a ring,
# written through an object archive by particle-seeds.
mkdir -p "$corpus/fuzz_particles_load"
"$bin/particle-seeds" "$corpus/fuzz_particles_load"
# fuzz_wave: RIFF waves (16-bit mono, 8-bit stereo) and Ogg Vorbis waves (mono, stereo) written by soundtool;
# chunk-between.wav is hand-made (a LIST chunk between "fmt " and "data", 13 data bytes).
mkdir -p "$corpus/fuzz_wave"
"$bin/soundtool" synth "$corpus/fuzz_wave/mono16.wav" sine seconds=0.02 freq=440
"$bin/soundtool" synth "$corpus/fuzz_wave/stereo8.wav" square channels=2 rate=11025 seconds=0.02 bits=8
"$bin/soundtool" ogg "$corpus/fuzz_wave/mono.ogg" noise seconds=0.05 lowpass=1000
"$bin/soundtool" ogg "$corpus/fuzz_wave/stereo.ogg" sine channels=2 seconds=0.05 pan=0.5

# fuzz_wpk: wave packs of both versions, with both groups and a forced record, written by wpktool from text.
mkdir -p "$corpus/fuzz_wpk"
printf 'version 0\n100 0 0 100 0 0x1 0x0 0 units\\step.wav\n90 2 30 120 4 0x0 0x0 0 units\\step2.wav\n' \
    >"$work/v0.txt"
printf 'version 1\n100 0 0 255 0 0x6 0x1 7 special\\loop.wav\ngroup 1\n80 0 0 50 0 0x80 0x0 0 hurt.wav\n' \
    >"$work/v1.txt"
"$bin/wpktool" pack "$corpus/fuzz_wpk/v0.wpk" "$work/v0.txt"
"$bin/wpktool" pack "$corpus/fuzz_wpk/v1.wpk" "$work/v1.txt"
