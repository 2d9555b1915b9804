#pragma once

// Font Awesome 6 solid icons of the Co-op and LAN pages, as UTF-8 string literals.

#define BKW_ICON_INFO "\xef\x81\x9a"        // U+F05A circle-info
#define BKW_ICON_COPY "\xef\x83\x85"        // U+F0C5 copy
#define BKW_ICON_PASTE "\xef\x83\xaa"       // U+F0EA paste
#define BKW_ICON_DELETE_LEFT "\xef\x95\x9a" // U+F55A delete-left
#define BKW_ICON_CHECK "\xef\x80\x8c"       // U+F00C check
#define BKW_ICON_FOLDER_OPEN "\xef\x81\xbc" // U+F07C folder-open
#define BKW_ICON_SERVER "\xef\x88\xb3"      // U+F233 server
#define BKW_ICON_ROTATE "\xef\x80\xa1"      // U+F021 rotate
#define BKW_ICON_SIGN_IN "\xef\x8b\xb6"     // U+F2F6 right-to-bracket
