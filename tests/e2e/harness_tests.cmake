# The harness's own pieces: options, trace lines, settings errors, round loop.
file(GLOB HARNESS_TESTS CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/harness/*.cpp)
add_executable(harness_tests ${HARNESS_TESTS})
target_link_libraries(harness_tests PRIVATE ventaro_host_core ventaro_core GTest::gtest
                                            GTest::gtest_main)
gtest_discover_tests(harness_tests DISCOVERY_TIMEOUT 60)
