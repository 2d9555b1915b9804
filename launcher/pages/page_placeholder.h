#pragma once

namespace bkw {

// A page whose controls are not here yet: its title and one line saying what comes there.
void drawPagePlaceholder(const char* title, const char* comesHere);

} // namespace bkw
