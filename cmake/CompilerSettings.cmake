# SPDX-License-Identifier: GPL-3.0-or-later
# Signal code is checked to the last bit: no contraction of a*b+c into fused operations
# behind our back, and never -ffast-math.
add_compile_options(-ffp-contract=off -fno-fast-math)
# GCC 12's SLP vectorizer drops the float rounding in pairs like
# `double x = float(a * b); double y = float(c * d);` stored side by side: keep it off.
add_compile_options(-fno-tree-slp-vectorize)
add_compile_options(-Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wno-sign-conversion)

if(QUELMORA_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

# The capture ring, the meter signal and the settings hand data between threads without locks:
# ThreadSanitizer checks those protocols. It cannot share a build with AddressSanitizer.
option(QUELMORA_TSAN "Build with ThreadSanitizer" OFF)
if(QUELMORA_TSAN)
  if(QUELMORA_SANITIZE)
    message(FATAL_ERROR "QUELMORA_TSAN and QUELMORA_SANITIZE cannot be combined")
  endif()
  # It does not model fences (GCC says so with -Wtsan); ours only order atomics against
  # atomics, which it checks access by access anyway.
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer -Wno-tsan)
  add_link_options(-fsanitize=thread)
endif()

# CI builds with warnings as errors so the tree stays warning-clean; off by default so a newer
# compiler's new warning never stops someone building by hand.
option(QUELMORA_WERROR "Treat compiler warnings as errors" OFF)
if(QUELMORA_WERROR)
  add_compile_options(-Werror)
endif()

# Portable binaries: no -march=native. Kernels that want wider instructions use
# function-level target attributes and a run-time dispatch.
