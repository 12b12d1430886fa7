# SPDX-License-Identifier: GPL-3.0-or-later
# The real FFT beside FFTW, and SuppressFrame beside speexdsp's preprocessor, on the same
# speech-in-noise frames (made by tools/make-clips.sh, as for the tests).
find_package(PkgConfig REQUIRED)
pkg_check_modules(DENOISE_BENCH_PEERS REQUIRED IMPORTED_TARGET fftw3 speexdsp)
target_sources(quelmora-bench PRIVATE denoise_bench.cpp)
target_link_libraries(quelmora-bench PRIVATE quelmora_denoise PkgConfig::DENOISE_BENCH_PEERS)
if(TARGET denoise_speech_clips)
  add_dependencies(quelmora-bench denoise_speech_clips)
endif()
set_property(SOURCE denoise_bench.cpp APPEND PROPERTY COMPILE_DEFINITIONS
  QUELMORA_SPEECH_CLIPS="${PROJECT_BINARY_DIR}/speech-clips")
