// SPDX-License-Identifier: GPL-3.0-or-later
// --listen through the microphone module, loaded when first asked for.
#include "tools/replay/module_entries.h"
#include "tools/replay/platform_module.h"

namespace quelmora {
namespace {

const ModuleEntry<ListenEntry>& Listen() {
  static const auto loaded = LoadModule<ListenEntry>(kListenModule, kListenEntry);
  return loaded;
}

}  // namespace

bool MicrophoneAvailable() {
  return Listen().function != nullptr;
}

Recording ListenToMicrophone(int32_t seconds, std::FILE* err) {
  if (Listen().function == nullptr) {
    Recording recording;
    recording.error = "--listen no está disponible: " + Listen().error;
    return recording;
  }
  return Listen().function(seconds, err);
}

}  // namespace quelmora
