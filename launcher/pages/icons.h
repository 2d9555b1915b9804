#pragma once

// Font Awesome 6 solid icons the launcher draws, as UTF-8 string literals, so that a label is one
// literal: BKW_ICON_PLAY "  PLAY". The font atlas merges these code points into the text fonts.

#define BKW_ICON_DISPLAY "\xee\x85\xa3" // U+E163 display
#define BKW_ICON_IMAGE "\xef\x80\xbe" // U+F03E image
#define BKW_ICON_VOLUME "\xef\x80\xa8" // U+F028 volume-high
#define BKW_ICON_PUZZLE "\xef\x84\xae" // U+F12E puzzle-piece
#define BKW_ICON_USERS "\xef\x83\x80" // U+F0C0 users
#define BKW_ICON_NETWORK "\xef\x9b\xbf" // U+F6FF network-wired
#define BKW_ICON_GEAR "\xef\x80\x93" // U+F013 gear
#define BKW_ICON_WARNING "\xef\x81\xb1" // U+F071 triangle-exclamation
#define BKW_ICON_CIRCLE_UP "\xef\x8d\x98" // U+F358 circle-arrow-up
#define BKW_ICON_DOWNLOAD "\xef\x80\x99" // U+F019 download
#define BKW_ICON_HAMMER "\xef\x9b\xa3" // U+F6E3 hammer
#define BKW_ICON_PLAY "\xef\x81\x8b" // U+F04B play
#define BKW_ICON_INFO "\xef\x81\x9a" // U+F05A circle-info
#define BKW_ICON_COPY "\xef\x83\x85" // U+F0C5 copy
#define BKW_ICON_PASTE "\xef\x83\xaa" // U+F0EA paste
#define BKW_ICON_DELETE_LEFT "\xef\x95\x9a" // U+F55A delete-left
#define BKW_ICON_CHECK "\xef\x80\x8c" // U+F00C check
#define BKW_ICON_FOLDER_OPEN "\xef\x81\xbc" // U+F07C folder-open
#define BKW_ICON_SERVER "\xef\x88\xb3" // U+F233 server
#define BKW_ICON_ROTATE "\xef\x80\xa1" // U+F021 rotate
#define BKW_ICON_SIGN_IN "\xef\x8b\xb6" // U+F2F6 right-to-bracket
#define BKW_ICON_COMMENTS "\xef\x82\x86" // U+F086 comments
#define BKW_ICON_FILE_LINES "\xef\x85\x9c" // U+F15C file-lines
#define BKW_ICON_FLASK "\xef\x83\x83" // U+F0C3 flask
#define BKW_ICON_ARROWS_ROTATE "\xef\x8b\xb1" // U+F2F1 arrows-rotate
