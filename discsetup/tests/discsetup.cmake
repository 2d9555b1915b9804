# Where the tests find the tool under test, with the shipped digest and with one chosen per test.
foreach(test_target discsetup_sha1_test discsetup_iso_image_test discsetup_disc_folder_test
                    discsetup_setup_tool_test discsetup_oracle_test discsetup_disc_picker_test)
  if(TARGET ${test_target})
    add_dependencies(${test_target} bkw_setup_with_digest bkw_setup)
    target_compile_definitions(${test_target} PRIVATE
      BKW_SETUP_WITH_DIGEST="$<TARGET_FILE:bkw_setup_with_digest>"
      BKW_SETUP_TOOL="$<TARGET_FILE:bkw_setup>"
      BKW_SHIPPED_SHA1="${BKW_EXPECTED_SHA1}")
  endif()
endforeach()

if(TARGET discsetup_disc_picker_test)
  add_dependencies(discsetup_disc_picker_test bkw_discpick)
  target_compile_definitions(discsetup_disc_picker_test PRIVATE BKW_DISCPICK="$<TARGET_FILE:bkw_discpick>")
endif()
