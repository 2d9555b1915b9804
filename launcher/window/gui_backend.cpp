/*
 * Creates the GUI context and empties the input, mouse and font-size stores that outlive it, then
 * attaches the GLFW and OpenGL backends. Clearing must precede rendering in a frame, and shutdown
 * undoes the setup in reverse.
 */
#include "gui_backend.h"

#include "imgui_compat.h"
#include "mouse_queue.h"
#include "window.h"

#include <backends/imgui_impl_glfw.h>
#include <backends/imgui_impl_opengl3.h>
#include <imgui.h>

#include <GLFW/glfw3.h>

namespace bkw {

void beginGuiBackendInit()
{
    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    gui::resetQueuedInput();
    gui::resetQueuedMouse();
    gui::forgetFontSizes();
}

bool endGuiBackendInit()
{
    if (!ImGui_ImplGlfw_InitForOpenGL(nativeWindow(), true))
        return false;
    // Set after the backend's init, which installs a character callback of its own; this one
    // replaces it, so typed characters go to recordTypedCharacter alone.
    glfwSetCharCallback(nativeWindow(), [](GLFWwindow*, unsigned int codepoint) { recordTypedCharacter(codepoint); });
    return ImGui_ImplOpenGL3_Init(nullptr);
}

void guiBackendNewFrame()
{
    ImGui_ImplOpenGL3_NewFrame();
    ImGuiIO& io = ImGui::GetIO();
    const ImGuiConfigFlags flags = io.ConfigFlags;
    // The GLFW backend maps the gamepad only while this flag is set, so it is off for that one
    // call and then restored.
    io.ConfigFlags &= ~ImGuiConfigFlags_NavEnableGamepad;
    ImGui_ImplGlfw_NewFrame();
    io.ConfigFlags = flags;
    gui::applyQueuedMouse();
}

void clearFrame(unsigned char red, unsigned char green, unsigned char blue)
{
    int width = 0, height = 0;
    glfwGetFramebufferSize(nativeWindow(), &width, &height);
    glViewport(0, 0, width, height);
    glClearColor(red / 255.0f, green / 255.0f, blue / 255.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
}

void renderGuiFrame()
{
    ImGui::Render();
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
}

void shutdownGuiBackend()
{
    ImGui_ImplOpenGL3_Shutdown();
    ImGui_ImplGlfw_Shutdown();
    ImGui::DestroyContext();
}

} // namespace bkw
