// bkw_discpick with its dialogs replaced, for the tests under Wine, where nobody can click: the
// file dialog "chooses" what BKW_TEST_CHOICE holds (cancelled when it is empty) and every
// message box is appended to the file BKW_TEST_MESSAGES names, as "<kind> <text>".
#include "disc_picker.h"
#include "environment.h"
#include "file_dialog.h"
#include "message_box.h"
#include "path_text.h"

#include <fstream>

int main() {
    bkw::replaceFileDialogHandler([](const bkw::FileDialogRequest&) {
        const std::string choice = bkw::environmentValue("BKW_TEST_CHOICE").value_or("");
        if (choice.empty()) {
            return bkw::FileDialogResult{bkw::FileDialogStatus::Cancelled, {}, {}};
        }
        return bkw::FileDialogResult{bkw::FileDialogStatus::Chosen, bkw::pathFromUtf8(choice), {}};
    });
    bkw::replaceMessageBoxHandler([](const bkw::MessageBoxRequest& request) {
        std::ofstream messages(bkw::pathFromUtf8(bkw::environmentValue("BKW_TEST_MESSAGES").value_or("")),
                               std::ios::app | std::ios::binary);
        messages << (request.kind == bkw::MessageKind::Warning ? "warning " : "info ") << request.title << ": "
                 << request.text << "\n";
    });
    return bkw::discPickMain();
}
