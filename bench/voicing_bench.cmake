# SPDX-License-Identifier: GPL-3.0-or-later
target_sources(quelmora-bench PRIVATE voicing_bench.cpp)
target_link_libraries(quelmora-bench PRIVATE quelmora_voicing)
