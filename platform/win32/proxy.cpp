// The user's Internet proxy settings.
#include <string>
#include <vector>

#include "platform/platform.h"

namespace platform {

std::vector<std::string> systemProxiesFor(const std::string&, int) { return {}; }

}  // namespace platform
