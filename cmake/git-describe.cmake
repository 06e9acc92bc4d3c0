# What `git describe` says about the checkout's commit, for the version:
# the nearest release tag vX.Y.Z, the commits since and the hash, "-dirty"
# for uncommitted changes; a bare hash when no tag is reachable. Empty where
# the sources are no git checkout.
# Run as a script (cmake -DSOURCE_DIR=DIR -P git-describe.cmake) it prints
# the text: a build root without the checkout's git is handed it this way.
function(ventaro_git_describe source_dir out)
  find_package(Git QUIET)
  set(describe "")
  if(GIT_FOUND AND EXISTS ${source_dir}/.git)
    execute_process(COMMAND ${GIT_EXECUTABLE} describe --tags --always --dirty --match "v[0-9]*"
                    WORKING_DIRECTORY ${source_dir}
                    OUTPUT_VARIABLE describe OUTPUT_STRIP_TRAILING_WHITESPACE
                    RESULT_VARIABLE describe_failed ERROR_QUIET)
    if(describe_failed)
      set(describe "")
    endif()
  endif()
  set(${out} "${describe}" PARENT_SCOPE)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  ventaro_git_describe(${SOURCE_DIR} describe)
  execute_process(COMMAND ${CMAKE_COMMAND} -E echo "${describe}")
endif()
