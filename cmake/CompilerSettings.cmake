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

# Portable binaries: no -march=native. Kernels that want wider instructions use
# function-level target attributes and a run-time dispatch.
