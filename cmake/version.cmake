# One version for the plug-in, the tools and the packages: the project's
# VERSION, and where the sources are a git checkout, what `git describe`
# says about the commit they were built from (a hash when no release tag
# is reachable, "-dirty" for uncommitted changes). A tag vX.Y.Z on the
# commit itself gives the plain X.Y.Z. A build root that cannot see the
# checkout's git (the armhf cross build) passes the text in as
# VENTARO_GIT_DESCRIBE.
include(${CMAKE_CURRENT_LIST_DIR}/git-describe.cmake)
set(VENTARO_VERSION ${PROJECT_VERSION})
if(DEFINED VENTARO_GIT_DESCRIBE)
  set(describe "${VENTARO_GIT_DESCRIBE}")
else()
  ventaro_git_describe(${PROJECT_SOURCE_DIR} describe)
endif()
if(describe AND NOT describe STREQUAL "v${PROJECT_VERSION}")
  # A Debian version may hold '+' and '.', not '-' after the upstream part.
  string(REGEX REPLACE "^v${PROJECT_VERSION}-" "" describe "${describe}")
  string(REPLACE "-" "." describe "${describe}")
  set(VENTARO_VERSION "${PROJECT_VERSION}+git.${describe}")
endif()
# A commit in this checkout moves its HEAD log: configure again then, so
# the version follows the commit without a clean build.
if(GIT_EXECUTABLE AND NOT DEFINED VENTARO_GIT_DESCRIBE AND EXISTS ${PROJECT_SOURCE_DIR}/.git)
  execute_process(COMMAND ${GIT_EXECUTABLE} rev-parse --git-path logs/HEAD
                  WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                  OUTPUT_VARIABLE head_log OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(head_log AND NOT IS_ABSOLUTE "${head_log}")
    set(head_log ${PROJECT_SOURCE_DIR}/${head_log})
  endif()
  if(head_log AND EXISTS "${head_log}")
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${head_log}")
  endif()
endif()
message(STATUS "ventaro version ${VENTARO_VERSION}")
