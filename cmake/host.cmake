# Native build: the logic over the POSIX platform layer, the tools and tests.
enable_testing()
find_package(GTest REQUIRED)

include(${PROJECT_SOURCE_DIR}/cmake/front_sources.cmake)

# Writing archives: the container, the encoder, the maker, over the POSIX
# side of host/host_system.h and host/cp932_text.h.
add_library(quorvex_pack STATIC ${QUORVEX_PACK_SOURCES} ${QUORVEX_POSIX_HOST_SOURCES})
find_package(Threads REQUIRED)
target_link_libraries(quorvex_pack PUBLIC quorvex_logic quorvex_posix Threads::Threads)

# The stub that `quorvex pack` puts in front of an archive, carried inside the
# program: the one the win32 build made. Without it there is nothing to carry,
# and the build stops here rather than make a maker whose archives do not run.
set(QUORVEX_STUB ${PROJECT_SOURCE_DIR}/build/win32/quorvex-stub.exe CACHE FILEPATH
    "The built 32-bit stub that quorvex pack carries")
if(NOT EXISTS ${QUORVEX_STUB})
  message(FATAL_ERROR "The host build carries the stub of the win32 build, and ${QUORVEX_STUB} is missing. "
                      "Build the win32 preset first (make win32; make host and make build do it in that "
                      "order), or name a built stub with -DQUORVEX_STUB=FILE.")
endif()
quorvex_carry_stub(quorvex_pack ${QUORVEX_STUB})

# The portable tool: its commands and terminal in a library, which the tests
# link too, and its entry.
add_library(quorvex_cli STATIC ${QUORVEX_CLI_SOURCES} ${QUORVEX_CLI_POSIX_SOURCES})
target_link_libraries(quorvex_cli PUBLIC quorvex_pack quorvex_posix)
add_executable(quorvex ${QUORVEX_CLI_MAIN})
target_link_libraries(quorvex PRIVATE quorvex_cli)
# The C++ runtime linked in: a tool that is started once per archive does
# not pay for loading and relocating the shared library each time.
target_link_options(quorvex PRIVATE -static-libstdc++ -static-libgcc)

# cmake --install: the tool, the manual page as `man quorvex` finds it, the
# README and the licence.
include(GNUInstallDirs)
install(TARGETS quorvex RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_SOURCE_DIR}/doc/quorvex.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR})

# make package: quorvex_VERSION_amd64.deb, the installed files under /usr,
# stripped.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quorvex)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "the Quorvex authors")
set(CPACK_PACKAGE_CONTACT "the Quorvex authors")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "make, list, test and extract self-extracting archives for 32-bit Windows")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE amd64)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
# statx came with glibc 2.28.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6 (>= 2.28)")
include(CPack)

add_subdirectory(tests)
add_subdirectory(bench)
