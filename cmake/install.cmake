# Install rules and packages (`make package` writes them to dist/).
#
# Everything goes into one folder, lib/ventaro/: the plug-in as the site host
# loads it, and beside it the harness, the stand-in host and the simulator.
# The harness loads the libventaro.so beside itself and finds libvhost.so
# through an RPATH of $ORIGIN, so an unpacked kit works wherever it lies.
# The plug-in has no RPATH: its libraries are the host process's.
#
# Components, each a package of its own: plugin (the stripped plug-in, the
# examples, the documents), debug (the plug-in's debug information, found
# by gdb through the plug-in's debug link) and tools.
set(VENTARO_LIBDIR lib/ventaro)

# The plug-in split into its stripped copy and its debug information.
set(stage ${CMAKE_BINARY_DIR}/install-stage)
add_custom_command(
  OUTPUT ${stage}/libventaro.so ${stage}/libventaro.so.debug
  COMMAND ${CMAKE_COMMAND} -E make_directory ${stage}
  COMMAND ${CMAKE_OBJCOPY} --only-keep-debug $<TARGET_FILE:ventaro> ${stage}/libventaro.so.debug
  COMMAND ${CMAKE_STRIP} --strip-unneeded -o ${stage}/libventaro.so $<TARGET_FILE:ventaro>
  COMMAND ${CMAKE_OBJCOPY} --add-gnu-debuglink=libventaro.so.debug ${stage}/libventaro.so
  WORKING_DIRECTORY ${stage}
  DEPENDS ventaro
  COMMENT "Splitting libventaro.so into the stripped plug-in and its debug information")
add_custom_target(ventaro_stripped ALL DEPENDS ${stage}/libventaro.so ${stage}/libventaro.so.debug)

install(FILES ${stage}/libventaro.so DESTINATION ${VENTARO_LIBDIR} COMPONENT plugin)
install(FILES ${stage}/libventaro.so.debug DESTINATION ${VENTARO_LIBDIR}/.debug COMPONENT debug)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/ DESTINATION share/ventaro/examples
        COMPONENT plugin)
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION share/doc/ventaro COMPONENT plugin)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/ DESTINATION share/doc/ventaro COMPONENT plugin
        FILES_MATCHING PATTERN "*.md")

if(TARGET ventaro-host AND TARGET ventaro-sim)
  set_target_properties(ventaro-host ventaro-sim vhost PROPERTIES INSTALL_RPATH "$ORIGIN")
  install(TARGETS ventaro-host ventaro-sim vhost
          RUNTIME DESTINATION ${VENTARO_LIBDIR} COMPONENT tools
          LIBRARY DESTINATION ${VENTARO_LIBDIR} COMPONENT tools)
  # The kit ships without the tools' debug information: it is for
  # commissioning a board, and it would make the package sixteen times larger.
  foreach(file ventaro-host ventaro-sim libvhost.so)
    install(CODE "execute_process(
                    COMMAND \"${CMAKE_STRIP}\" --strip-unneeded
                            \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${VENTARO_LIBDIR}/${file}\"
                    RESULT_VARIABLE failed)
                  if(failed)
                    message(FATAL_ERROR \"could not strip ${file}\")
                  endif()"
            COMPONENT tools)
  endforeach()
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/simulator/scenarios DESTINATION share/ventaro
          COMPONENT tools)
  foreach(tool ventaro-host ventaro-sim)
    install(CODE "file(MAKE_DIRECTORY \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin\")
                  file(CREATE_LINK ../${VENTARO_LIBDIR}/${tool}
                       \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin/${tool}\" SYMBOLIC)"
            COMPONENT tools)
  endforeach()
  set(CPACK_COMPONENTS_ALL plugin debug tools)
else()
  set(CPACK_COMPONENTS_ALL plugin debug)
endif()

# Packages: a .deb and a .tar.gz of each component, named with the version
# and the architecture.
execute_process(COMMAND dpkg --print-architecture OUTPUT_VARIABLE deb_arch
                OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
if(VENTARO_DEB_ARCH)
  set(deb_arch ${VENTARO_DEB_ARCH})
endif()
set(CPACK_GENERATOR DEB TGZ)
set(CPACK_PACKAGE_NAME ventaro)
set(CPACK_PACKAGE_VERSION ${VENTARO_VERSION})
set(CPACK_PACKAGE_VENDOR "ventaro")
set(CPACK_PACKAGE_CONTACT "ventaro maintainers <ventaro@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Device-driver plug-in for the fresh-air ventilation main board")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES OFF)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${deb_arch})
if(CMAKE_CROSSCOMPILING)
  # dpkg-shlibdeps knows this machine's packages only. A cross build's
  # Depends come from the target's own: scripts/cross/deb-depends.sh looks
  # up the owner of each library the binaries need in the root they were
  # linked against (the sysroot, or the build root the build runs in), at
  # the time cpack runs, when the binaries exist.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
  set(dpkg_root /)
  if(CMAKE_SYSROOT)
    set(dpkg_root ${CMAKE_SYSROOT})
  endif()
  set(depends_command bash ${PROJECT_SOURCE_DIR}/scripts/cross/deb-depends.sh ${dpkg_root}
                      ${deb_arch} ${CMAKE_LIBRARY_ARCHITECTURE} ${CMAKE_READELF})
  set(cross_depends "if(CPACK_GENERATOR STREQUAL \"DEB\")\n")
  function(ventaro_cross_depends component fixed)
    string(JOIN " " files ${ARGN})
    string(APPEND cross_depends
      "  execute_process(COMMAND ${depends_command} ${files}\n"
      "                  OUTPUT_VARIABLE depends OUTPUT_STRIP_TRAILING_WHITESPACE\n"
      "                  RESULT_VARIABLE failed)\n"
      "  if(failed)\n"
      "    message(FATAL_ERROR \"no Depends for the ${component} package\")\n"
      "  endif()\n"
      "  set(CPACK_DEBIAN_${component}_PACKAGE_DEPENDS \"${fixed}\${depends}\")\n")
    set(cross_depends "${cross_depends}" PARENT_SCOPE)
  endfunction()
  ventaro_cross_depends(PLUGIN "" ${stage}/libventaro.so)
  if(TARGET ventaro-host)
    ventaro_cross_depends(TOOLS "ventaro (= ${VENTARO_VERSION}), " $<TARGET_FILE:ventaro-host>
                          $<TARGET_FILE:ventaro-sim> $<TARGET_FILE:vhost>)
  endif()
  string(APPEND cross_depends "endif()\n")
  file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/CPackCrossDepends.cmake CONTENT "${cross_depends}")
  set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_BINARY_DIR}/CPackCrossDepends.cmake)
else()
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PLUGIN_PACKAGE_NAME ventaro)
set(CPACK_DEBIAN_DEBUG_PACKAGE_NAME ventaro-dbg)
set(CPACK_DEBIAN_TOOLS_PACKAGE_NAME ventaro-tools)
set(CPACK_DEBIAN_DEBUG_PACKAGE_DEPENDS "ventaro (= ${VENTARO_VERSION})")
set(CPACK_DEBIAN_TOOLS_PACKAGE_DEPENDS "ventaro (= ${VENTARO_VERSION})")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
foreach(component plugin debug tools)
  string(TOUPPER ${component} c)
  set(suffix "-${component}")
  if(component STREQUAL plugin)
    set(suffix "")
  endif()
  set(CPACK_ARCHIVE_${c}_FILE_NAME "ventaro${suffix}-${VENTARO_VERSION}-${deb_arch}")
endforeach()
set(CPACK_COMPONENT_PLUGIN_DESCRIPTION "The plug-in libventaro.so, its examples and documents")
set(CPACK_COMPONENT_DEBUG_DESCRIPTION "Debug information of libventaro.so")
set(CPACK_COMPONENT_TOOLS_DESCRIPTION
    "ventaro-host (harness), libvhost.so (stand-in host) and ventaro-sim (board simulator)")
include(CPack)
