tarnhelve_fuzz_target(fuzz_particles_load ParticlesLoadFuzz.cpp LINK tarnhelve_graphics tarnhelve_meshtext)
# The seeds' writer (scripts/make-fuzz-seeds.sh runs it).
add_executable(particle-seeds ParticleSeeds.cpp)
target_link_libraries(particle-seeds PRIVATE tarnhelve_graphics tarnhelve_meshtext)
