# Long runs of the harness against the simulator, labelled "soak": `make soak`
# and CI run them; `make test` leaves them out.
file(GLOB SOAK_SOURCES CONFIGURE_DEPENDS
  ${CMAKE_CURRENT_LIST_DIR}/soak/*.cpp ${CMAKE_CURRENT_LIST_DIR}/support/*.cpp)
add_executable(soak_tests ${SOAK_SOURCES})
target_include_directories(soak_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(soak_tests PRIVATE vhost ventaro_common GTest::gtest GTest::gtest_main)
target_compile_definitions(soak_tests PRIVATE
  VENTARO_HOST_PATH="$<TARGET_FILE:ventaro-host>"
  VENTARO_SIM_PATH="$<TARGET_FILE:ventaro-sim>"
  VENTARO_SCENARIOS_DIR="${PROJECT_SOURCE_DIR}/simulator/scenarios")
add_dependencies(soak_tests ventaro-host ventaro-sim ventaro)
gtest_discover_tests(soak_tests DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300 LABELS soak)
