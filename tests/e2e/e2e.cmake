# End-to-end: ventaro-host with the built plug-in against ventaro-sim, over
# loopback TCP and over RTU on socat pseudo-terminals.
file(GLOB E2E_SOURCES CONFIGURE_DEPENDS
  ${CMAKE_CURRENT_LIST_DIR}/*.cpp ${CMAKE_CURRENT_LIST_DIR}/support/*.cpp)
add_executable(e2e_tests ${E2E_SOURCES})
target_include_directories(e2e_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(e2e_tests PRIVATE vhost ventaro_common GTest::gtest GTest::gtest_main)
target_compile_definitions(e2e_tests PRIVATE
  VENTARO_HOST_PATH="$<TARGET_FILE:ventaro-host>"
  VENTARO_SIM_PATH="$<TARGET_FILE:ventaro-sim>"
  VENTARO_SCENARIOS_DIR="${PROJECT_SOURCE_DIR}/simulator/scenarios"
  VENTARO_EXAMPLES_DIR="${PROJECT_SOURCE_DIR}/examples")
add_dependencies(e2e_tests ventaro-host ventaro-sim ventaro)
gtest_discover_tests(e2e_tests DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 120)
