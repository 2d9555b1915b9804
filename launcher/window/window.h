#pragma once

// The launcher's one window, its monitor, input queues and frame clock. There is exactly one
// window per process, so these are free functions over it; the core may call them too (Play hides
// the window while the game runs).

#include <cstdint>
#include <string>
#include <vector>

struct GLFWwindow;

namespace bkw {

struct WindowOptions {
    int width = 0;
    int height = 0;
    std::string title;
    bool vsync = true;
    bool multisample4x = true;
    bool resizable = true;
};

struct MonitorSize {
    int width = 0;
    int height = 0;
};

// Keys of the keyboard, numbered as GLFW numbers them.
enum Key : int {
    KeySpace = 32,
    KeyEnter = 257,
    KeyTab = 258,
    KeyBackspace = 259,
    KeyDelete = 261,
    KeyRight = 262,
    KeyLeft = 263,
    KeyDown = 264,
    KeyUp = 265,
    KeyPageUp = 266,
    KeyPageDown = 267,
    KeyHome = 268,
    KeyEnd = 269,
    KeyEscape = 256,
    KeyKeypadEnter = 335,
};

// False when no window can be made (no display, no OpenGL 3.2); the reason is in `error`.
bool initWindow(const WindowOptions& options, std::string& error);
void closeWindow();
bool windowShouldClose();

void setWindowUndecorated(bool undecorated);
void setWindowSize(int width, int height);
void setWindowMinSize(int width, int height);
void setWindowPosition(int x, int y);
// The vertical component of the window's content scale (Xft.dpi / 96 on X11).
float windowScaleDpiY();
// The monitor the window lies on, or the primary one.
MonitorSize currentMonitorSize();

void hideWindow();
void showWindow();
bool isWindowHidden();

// Seconds since the window was made, and the length of the last frame.
double windowTime();
float frameTime();

// Collects input: keyboard, dropped files, gamepad 0. Starts a new input frame.
void pollInputEvents();
void waitSeconds(double seconds);
// Shows what was drawn and keeps the frame rate at or below 60 per second (vsync alone does not
// hold it on a virtual screen).
void presentFrame();

// The presses and releases of keys and the characters typed since the last poll, in the order
// they came, held until the next poll. A typed character has `character` set (a Unicode code
// point); its key is 0.
struct KeyEvent {
    int key;
    bool down;
    unsigned int character = 0;
};
const std::vector<KeyEvent>& keyEvents();
// Takes a typed character into the key events; the GUI backend installs it in place of its own
// direct path, so that characters keep their order with the keys.
void recordTypedCharacter(unsigned int codepoint);

GLFWwindow* nativeWindow();
// The window system's id of the window (an HWND on Windows, an X window id on X11); 0 before the
// window exists.
std::uintptr_t nativeWindowId();

} // namespace bkw
