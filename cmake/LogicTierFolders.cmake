# The folders of the logic tier, and what lies around it (read by the build and by the include check).
set(TARNHELVE_LOGIC_FOLDERS
    app/state
    objects
    world
    players
    script/natives
    script/mission
    ai
    graphics/services
    core/INTERFACE3/services
    ui/services
    sound/services
    core/Network2/services
    editor/services
    lobby/services)
# What the logic tier may include besides its own folders.
set(TARNHELVE_LOGIC_BELOW platform core script/runtime)
# What lies above it although it sits in a folder below: never included or linked by the logic.
set(TARNHELVE_LOGIC_FORBIDDEN platform/media core/INTERFACE3 core/Network core/Network2 platform/audio platform/net)
