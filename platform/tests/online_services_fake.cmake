# A stand-in for the online-services SDK that the launcher's tests drive its online code with.
add_library(bkw_online_services_fake STATIC ${CMAKE_CURRENT_SOURCE_DIR}/support/online_services_fake.cpp)
target_include_directories(bkw_online_services_fake PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/support)
target_link_libraries(bkw_online_services_fake PUBLIC bkw_platform)
target_link_libraries(platform_online_services_test PRIVATE bkw_online_services_fake)
