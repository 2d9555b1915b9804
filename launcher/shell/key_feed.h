#pragma once

#include <functional>
#include <vector>

namespace bkw {

// Keys pressed since the last frame that are already up again never reached the GUI as held
// keys; each one that the GUI navigates with is sent to it as a press followed by a release.
void feedQuickKeys(const std::vector<int>& pressed, const std::function<bool(int)>& isDown);

} // namespace bkw
