# The host framework's declarations that the plug-in, and the stand-in host
# with everything built on it, compile against. VENTARO_HOST_DECLARATIONS
# names a folder that holds plugin/host/*.hpp: by default the plug-in's own
# set in src/plugin/host/; an integrator names a folder of headers that
# declare the site host's classes under those names (see docs/integration.md).
set(VENTARO_HOST_DECLARATIONS ${PROJECT_SOURCE_DIR}/src CACHE PATH
    "Folder holding plugin/host/*.hpp: the host framework's declarations to build against")

# Each target looks there first, so these headers take the place of the
# plug-in's own set. A name the other folder lacks would silently come from
# src/plugin/host/ instead: every name the sources include must be there.
file(GLOB_RECURSE including_sources ${PROJECT_SOURCE_DIR}/src/*.?pp ${PROJECT_SOURCE_DIR}/host/*.?pp)
list(FILTER including_sources EXCLUDE REGEX "/src/plugin/host/")
set(missing_declarations "")
foreach(source ${including_sources})
  file(STRINGS ${source} includes REGEX "^#include \"plugin/host/[^\"]+\"")
  foreach(line ${includes})
    string(REGEX REPLACE "^#include \"([^\"]+)\".*" "\\1" header "${line}")
    if(NOT EXISTS ${VENTARO_HOST_DECLARATIONS}/${header})
      list(APPEND missing_declarations ${header})
    endif()
  endforeach()
endforeach()
if(missing_declarations)
  list(REMOVE_DUPLICATES missing_declarations)
  list(JOIN missing_declarations ", " missing_text)
  message(FATAL_ERROR "VENTARO_HOST_DECLARATIONS=${VENTARO_HOST_DECLARATIONS} lacks ${missing_text}")
endif()
include_directories(BEFORE ${VENTARO_HOST_DECLARATIONS})
message(STATUS "Host declarations: ${VENTARO_HOST_DECLARATIONS}/plugin/host")
