/*
 * Filters typed characters one at a time, then rewrites the whole field after an edit when the
 * join code's shape calls for it, carrying the text length from one edit to the next through the
 * user data.
 */
#include "join_code_field.h"

#include "join_code.h"

#include <string_view>

namespace bkw {

int joinCodeInputCallback(ImGuiInputTextCallbackData* data) {
    if (data->EventFlag == ImGuiInputTextFlags_CallbackCharFilter) {
        const unsigned kept = joinCodeCharacter(data->EventChar);
        if (kept == 0) {
            return 1;
        }
        data->EventChar = static_cast<ImWchar>(kept);
        return 0;
    }
    if (data->EventFlag == ImGuiInputTextFlags_CallbackEdit) {
        int& remembered = *static_cast<int*>(data->UserData);
        const JoinCodeFieldText after =
            joinCodeAfterEdit(std::string_view(data->Buf, data->BufTextLen), data->CursorPos, remembered);
        if (after.changed) {
            // The whole text is swapped, which moves the cursor, so cursor and selection are set
            // after these two calls.
            data->DeleteChars(0, data->BufTextLen);
            data->InsertChars(0, after.text.c_str(), after.text.c_str() + after.text.size());
            data->CursorPos = after.cursor;
            data->SelectionStart = data->SelectionEnd = after.cursor;
        }
        // Taken after the rewrite: when "AB12" becomes "AB12-", 5 is remembered, not 4.
        remembered = data->BufTextLen;
    }
    return 0;
}

} // namespace bkw
