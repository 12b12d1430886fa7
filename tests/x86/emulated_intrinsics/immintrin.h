// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// <immintrin.h> for the sources compiled against the emulated AVX-512 intrinsics: found
// before the compiler's own on their include path. Their lanes carry no target attribute, so
// nothing in them is compiled for AVX-512.
#include "tests/x86/avx512_emulation.h"

#define QUELMORA_AVX512
