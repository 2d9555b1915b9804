#pragma once

// The GUI library's GLFW and OpenGL 3 backends over the launcher's window.

namespace bkw {

// Creates the GUI context. Fonts and style are added between this and endGuiBackendInit.
void beginGuiBackendInit();
// Connects the context to the window and the renderer.
bool endGuiBackendInit();
// The backend's new frame, which also reads the keyboard's state; the pointer and the mouse
// buttons come from the window's queue of mouse events instead. The backend's own gamepad mapping
// is kept out: the launcher feeds gamepad navigation itself.
void guiBackendNewFrame();
void clearFrame(unsigned char red, unsigned char green, unsigned char blue);
// Renders the finished GUI frame into the window.
void renderGuiFrame();
void shutdownGuiBackend();

} // namespace bkw
