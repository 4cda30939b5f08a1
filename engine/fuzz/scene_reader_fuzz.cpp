// Feeds arbitrary bytes to the scene reader: it must give a result or a
// reason, never crash, and what it reads must write and read back the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "document/scene_json.h"
#include "platform/test_platform.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qs::TestPlatform platform;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string written;
  qs::reviveSceneText(text, &platform, [&](qs::ReviveResult r) {
    if (r.ok) written = qs::sceneText(r.objects);
  });
  if (!written.empty()) {
    std::string again;
    qs::reviveSceneText(written, &platform, [&](qs::ReviveResult r) {
      if (!r.ok) std::abort();
      again = qs::sceneText(r.objects);
    });
    if (again != written) std::abort();
  }
  return 0;
}
