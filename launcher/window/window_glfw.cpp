#include "window.h"

#include "dropped_files.h"
#include "gamepad.h"
#include "mouse_queue.h"

#include <GLFW/glfw3.h>
#ifdef _WIN32
#define GLFW_EXPOSE_NATIVE_WIN32
#include <GLFW/glfw3native.h>
#else
// GLFW's X11 accessor, declared as glfw3native.h declares it; that header also wants the
// headers of X11 extensions that nothing here uses.
extern "C" unsigned long glfwGetX11Window(GLFWwindow* window);
#endif

#include <chrono>
#include <thread>

namespace bkw {

namespace {

struct WindowState {
    GLFWwindow* window = nullptr;
    bool hidden = false;
    std::vector<KeyEvent> keys; // since the last poll
    std::vector<KeyEvent> keysNext; // collected by the callback during the poll
    double lastFrameStart = 0.0;
    float frameSeconds = 0.0f;
    // When the next frame is due, on a clock that changes of the system time do not move.
    std::chrono::steady_clock::time_point nextFrame{};
};

WindowState& state()
{
    static WindowState s;
    return s;
}

// The last error GLFW reported, kept so that initWindow can put the reason into its message.
std::string glfwErrorText;

void onGlfwError(int, const char* description) { glfwErrorText = description ? description : "unknown error"; }

void onKey(GLFWwindow*, int key, int, int action, int)
{
    if (action != GLFW_REPEAT)
        state().keysNext.push_back({key, action == GLFW_PRESS});
}

void onCursorPosition(GLFWwindow*, double x, double y)
{
    gui::addMousePositionEvent(static_cast<float>(x), static_cast<float>(y));
}

void onCursorEnter(GLFWwindow*, int entered)
{
    if (!entered)
        gui::addMouseLeftEvent();
}

void onMouseButton(GLFWwindow*, int button, int action, int)
{
    gui::addMouseButtonEvent(button, action == GLFW_PRESS);
}

void onDrop(GLFWwindow*, int count, const char** paths)
{
    std::vector<std::filesystem::path> files;
    // GLFW passes UTF-8 that is valid only during the callback, so each path is copied. Going
    // through char8_t tells std::filesystem the encoding; plain char would be read in the native
    // code page on Windows.
    for (int i = 0; i < count; ++i)
        files.emplace_back(std::u8string(reinterpret_cast<const char8_t*>(paths[i])));
    addDroppedFiles(files);
}

struct ButtonMapping {
    GamepadButton button;
    int glfwButton;
};

constexpr ButtonMapping gamepadButtons[] = {
    {GamepadButton::LeftFaceUp, GLFW_GAMEPAD_BUTTON_DPAD_UP},
    {GamepadButton::LeftFaceDown, GLFW_GAMEPAD_BUTTON_DPAD_DOWN},
    {GamepadButton::LeftFaceLeft, GLFW_GAMEPAD_BUTTON_DPAD_LEFT},
    {GamepadButton::LeftFaceRight, GLFW_GAMEPAD_BUTTON_DPAD_RIGHT},
    {GamepadButton::RightFaceDown, GLFW_GAMEPAD_BUTTON_A},
    {GamepadButton::RightFaceRight, GLFW_GAMEPAD_BUTTON_B},
    {GamepadButton::RightFaceLeft, GLFW_GAMEPAD_BUTTON_X},
    {GamepadButton::RightFaceUp, GLFW_GAMEPAD_BUTTON_Y},
    {GamepadButton::LeftTrigger1, GLFW_GAMEPAD_BUTTON_LEFT_BUMPER},
    {GamepadButton::RightTrigger1, GLFW_GAMEPAD_BUTTON_RIGHT_BUMPER},
    {GamepadButton::MiddleRight, GLFW_GAMEPAD_BUTTON_START},
};

// In the order of GamepadAxis, since readGlfwGamepad uses one index for both arrays.
constexpr int gamepadAxes[] = {GLFW_GAMEPAD_AXIS_LEFT_X, GLFW_GAMEPAD_AXIS_LEFT_Y, GLFW_GAMEPAD_AXIS_RIGHT_X,
    GLFW_GAMEPAD_AXIS_RIGHT_Y};

GamepadSnapshot readGlfwGamepad()
{
    GamepadSnapshot snapshot;
    GLFWgamepadstate pad;
    // With no joystick, or one GLFW has no gamepad mapping for, the default snapshot is returned:
    // unavailable, all buttons up, all axes 0.
    if (!glfwJoystickIsGamepad(GLFW_JOYSTICK_1) || !glfwGetGamepadState(GLFW_JOYSTICK_1, &pad))
        return snapshot;
    snapshot.available = true;
    for (const ButtonMapping& m : gamepadButtons)
        snapshot.button(m.button) = pad.buttons[m.glfwButton] == GLFW_PRESS;
    for (std::size_t a = 0; a < snapshot.axes.size(); ++a)
        snapshot.axes[a] = pad.axes[gamepadAxes[a]];
    return snapshot;
}

} // namespace

bool initWindow(const WindowOptions& options, std::string& error)
{
    glfwSetErrorCallback(onGlfwError);
    if (!glfwInit()) {
        error = "Cannot open a window: " + glfwErrorText;
        return false;
    }
    glfwWindowHint(GLFW_RESIZABLE, options.resizable ? GLFW_TRUE : GLFW_FALSE);
    glfwWindowHint(GLFW_SAMPLES, options.multisample4x ? 4 : 0);
    GLFWwindow* window = glfwCreateWindow(options.width, options.height, options.title.c_str(), nullptr, nullptr);
    if (!window && options.multisample4x) {
        glfwWindowHint(GLFW_SAMPLES, 0); // a display without multisampling still gets a window
        window = glfwCreateWindow(options.width, options.height, options.title.c_str(), nullptr, nullptr);
    }
    if (!window) {
        error = "Cannot open a window: " + glfwErrorText;
        glfwTerminate();
        return false;
    }
    WindowState& s = state();
    s.window = window;
    glfwMakeContextCurrent(window);
    glfwSwapInterval(options.vsync ? 1 : 0);
    // Installed before the GUI backend, which keeps and calls them from its own callbacks.
    glfwSetKeyCallback(window, onKey);
    glfwSetCursorPosCallback(window, onCursorPosition);
    glfwSetCursorEnterCallback(window, onCursorEnter);
    glfwSetMouseButtonCallback(window, onMouseButton);
    glfwSetDropCallback(window, onDrop);
    s.lastFrameStart = glfwGetTime();
    s.nextFrame = std::chrono::steady_clock::now();
    return true;
}

void closeWindow()
{
    WindowState& s = state();
    // A second call, or one after a failed initWindow, does nothing.
    if (!s.window)
        return;
    glfwDestroyWindow(s.window);
    s.window = nullptr;
    glfwTerminate();
}

bool windowShouldClose() { return glfwWindowShouldClose(state().window) != 0; }

void setWindowUndecorated(bool undecorated)
{
    glfwSetWindowAttrib(state().window, GLFW_DECORATED, undecorated ? GLFW_FALSE : GLFW_TRUE);
}

void setWindowSize(int width, int height) { glfwSetWindowSize(state().window, width, height); }

void setWindowMinSize(int width, int height)
{
    // Leaves the largest size unlimited.
    glfwSetWindowSizeLimits(state().window, width, height, GLFW_DONT_CARE, GLFW_DONT_CARE);
}

void setWindowPosition(int x, int y) { glfwSetWindowPos(state().window, x, y); }

float windowScaleDpiY()
{
    float x = 1.0f, y = 1.0f;
    glfwGetWindowContentScale(state().window, &x, &y);
    return y;
}

MonitorSize currentMonitorSize()
{
    int count = 0;
    GLFWmonitor** monitors = glfwGetMonitors(&count);
    GLFWmonitor* chosen = glfwGetPrimaryMonitor();
    int wx = 0, wy = 0, ww = 0, wh = 0;
    glfwGetWindowPos(state().window, &wx, &wy);
    glfwGetWindowSize(state().window, &ww, &wh);
    // The monitor holding the window's centre counts. With two 1920 wide monitors at x = 0 and x =
    // 1920, a window 800 wide at x = 1600 has its centre at 2000 and lies on the second. A centre
    // outside every monitor leaves the primary one chosen.
    const int cx = wx + ww / 2, cy = wy + wh / 2;
    for (int i = 0; i < count; ++i) {
        int mx = 0, my = 0;
        glfwGetMonitorPos(monitors[i], &mx, &my);
        const GLFWvidmode* mode = glfwGetVideoMode(monitors[i]);
        if (mode && cx >= mx && cx < mx + mode->width && cy >= my && cy < my + mode->height) {
            chosen = monitors[i];
            break;
        }
    }
    const GLFWvidmode* mode = chosen ? glfwGetVideoMode(chosen) : nullptr;
    // Without a monitor or its video mode the size is 0 x 0.
    return mode ? MonitorSize{mode->width, mode->height} : MonitorSize{};
}

void hideWindow()
{
    if (state().window) // core operations run in tests without a window
        glfwHideWindow(state().window);
    // Set even without a window, so isWindowHidden tells what was last asked for.
    state().hidden = true;
}

void showWindow()
{
    if (state().window)
        glfwShowWindow(state().window);
    state().hidden = false;
}

bool isWindowHidden() { return state().hidden; }

double windowTime() { return glfwGetTime(); }

float frameTime() { return state().frameSeconds; }

void pollInputEvents()
{
    WindowState& s = state();
    s.keysNext.clear();
    glfwPollEvents();
    s.keys.swap(s.keysNext);
    advanceGamepad(readGlfwGamepad());
    const double now = glfwGetTime();
    s.frameSeconds = static_cast<float>(now - s.lastFrameStart);
    s.lastFrameStart = now;
}

void waitSeconds(double seconds) { std::this_thread::sleep_for(std::chrono::duration<double>(seconds)); }

void presentFrame()
{
    WindowState& s = state();
    glfwSwapBuffers(s.window);
    // The integer division gives 16666 microseconds.
    constexpr auto period = std::chrono::microseconds(1000000 / 60);
    const auto now = std::chrono::steady_clock::now();
    // Counting from the last due time, not from now, keeps late wake-ups from adding up: waking 1
    // ms late makes the next wait 1 ms shorter.
    s.nextFrame += period;
    if (s.nextFrame < now)
        s.nextFrame = now; // after a stall, do not race to catch up
    else
        std::this_thread::sleep_until(s.nextFrame);
}

const std::vector<KeyEvent>& keyEvents() { return state().keys; }

void recordTypedCharacter(unsigned int codepoint) { state().keysNext.push_back({0, false, codepoint}); }

GLFWwindow* nativeWindow() { return state().window; }

std::uintptr_t nativeWindowId()
{
    if (!state().window)
        return 0;
#ifdef _WIN32
    return reinterpret_cast<std::uintptr_t>(glfwGetWin32Window(state().window));
#else
    return glfwGetX11Window(state().window);
#endif
}

} // namespace bkw
