# SPDX-License-Identifier: GPL-3.0-or-later
# The whole detection loop per frame beside speexdsp's preprocessor on the same 60 s of speech
# in noise (the suppressor's 10 s clip, six times).
find_package(PkgConfig REQUIRED)
pkg_check_modules(LOOP_BENCH_PEERS REQUIRED IMPORTED_TARGET speexdsp)
target_sources(quelmora-bench PRIVATE loop_bench.cpp)
target_link_libraries(quelmora-bench PRIVATE quelmora_loop PkgConfig::LOOP_BENCH_PEERS)
set_property(SOURCE loop_bench.cpp APPEND PROPERTY COMPILE_DEFINITIONS
  QUELMORA_SPEECH_CLIPS="${PROJECT_BINARY_DIR}/speech-clips")
