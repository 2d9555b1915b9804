#include "audio_input_page.h"

#include "page_placeholder.h"

namespace bkw {

void drawAudioInputPage(LauncherApp&)
{
    drawPagePlaceholder("Audio & Input", "Sound, volume, rumble and controller settings come here.");
}

} // namespace bkw
