# The plug-in: compiled once into objects that both the shared library and
# the unit tests use. It does not link the host framework: those symbols come
# from the process that loads it.
file(GLOB VENTARO_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/*/*.cpp)
add_library(ventaro_core OBJECT ${VENTARO_SOURCES})
target_include_directories(ventaro_core PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(ventaro_core PUBLIC PkgConfig::JSONCPP yaml-cpp Boost::headers)
set_target_properties(ventaro_core PROPERTIES
  CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)

# GCC marks the static locals of inline functions as unique symbols, and the
# dynamic linker never unloads a library that defines one: a host that
# reloads the plug-in would keep running the first copy.
target_compile_options(ventaro_core PRIVATE $<$<CXX_COMPILER_ID:GNU>:-fno-gnu-unique>)

add_library(ventaro SHARED $<TARGET_OBJECTS:ventaro_core>)
target_link_libraries(ventaro PRIVATE PkgConfig::JSONCPP yaml-cpp Boost::headers)
# Only the entry is exported.
set(VENTARO_EXPORT_MAP ${PROJECT_SOURCE_DIR}/src/plugin/exports.map)
target_link_options(ventaro PRIVATE "LINKER:--version-script=${VENTARO_EXPORT_MAP}")
set_target_properties(ventaro PROPERTIES LINK_DEPENDS ${VENTARO_EXPORT_MAP})

# The stand-in host framework: bodies of the host's classes plus the
# stand-in's own observer and Modbus-master plumbing.
file(GLOB VHOST_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/host/src/*.cpp)
pkg_check_modules(LIBMODBUS REQUIRED IMPORTED_TARGET libmodbus)
add_library(vhost SHARED ${VHOST_SOURCES})
target_include_directories(vhost PUBLIC ${PROJECT_SOURCE_DIR}/host/include ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(vhost PUBLIC PkgConfig::JSONCPP Boost::headers PkgConfig::LIBMODBUS)

foreach(dir common harness simulator bench)
  if(EXISTS ${PROJECT_SOURCE_DIR}/${dir}/CMakeLists.txt)
    add_subdirectory(${PROJECT_SOURCE_DIR}/${dir} ${CMAKE_BINARY_DIR}/${dir}-build)
  endif()
endforeach()
