# The real dialogs on a virtual screen of their own.
add_test(NAME platform_real_dialogs
         COMMAND xvfb-run -a -s "-noreset -screen 0 1280x1024x24"
                 $<TARGET_FILE:platform_real_dialogs_test> --gtest_filter=RealZenity.*
         WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
set_tests_properties(platform_real_dialogs PROPERTIES ENVIRONMENT BKW_REAL_DIALOG_TESTS=1 LABELS window TIMEOUT 600)
