// SPDX-License-Identifier: GPL-3.0-or-later
// --listen through the microphone module, loaded when first asked for.
#include "tools/replay/module_entries.h"
#include "tools/replay/platform_module.h"

namespace quelmora {
namespace {

struct LoadedListen {
  ListenEntry entry = nullptr;
  std::string error;
};

const LoadedListen& Listen() {
  static const LoadedListen loaded = [] {
    LoadedListen listen;
    listen.entry =
        reinterpret_cast<ListenEntry>(LoadModuleEntry(kListenModule, kListenEntry, listen.error));
    return listen;
  }();
  return loaded;
}

}  // namespace

bool MicrophoneAvailable() {
  return Listen().entry != nullptr;
}

Recording ListenToMicrophone(int32_t seconds, std::FILE* err) {
  if (Listen().entry == nullptr) {
    Recording recording;
    recording.error = "--listen no está disponible: " + Listen().error;
    return recording;
  }
  return Listen().entry(seconds, err);
}

}  // namespace quelmora
