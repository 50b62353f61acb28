# Native build: the logic over the POSIX platform layer, the tools and tests.
enable_testing()
find_package(GTest REQUIRED)

include(${PROJECT_SOURCE_DIR}/cmake/front_sources.cmake)

# Writing archives: the container, the encoder, the maker. Its code page 932
# conversions (platform/cp932_text.h) come with the POSIX layer here.
add_library(quorvex_pack STATIC ${QUORVEX_PACK_SOURCES})
find_package(Threads REQUIRED)
target_link_libraries(quorvex_pack PUBLIC quorvex_logic quorvex_posix Threads::Threads)

# The stub that `quorvex pack` puts in front of an archive. Until the win32
# build has made the real one, the maker falls back to a placeholder of the
# stub's exact size, made here; it is no program and says so in its bytes.
set(QUORVEX_STUB ${PROJECT_SOURCE_DIR}/build/win32/quorvex-stub.exe CACHE FILEPATH "The built stub")
set(QUORVEX_PLACEHOLDER_STUB ${PROJECT_BINARY_DIR}/placeholder-stub.bin)
set(placeholder_text "QUORVEX PLACEHOLDER STUB - not a program; build the win32 preset for the real stub.\n")
string(LENGTH "${placeholder_text}" placeholder_used)
math(EXPR placeholder_fill "25600 - ${placeholder_used}")
string(REPEAT "." ${placeholder_fill} placeholder_dots)
file(CONFIGURE OUTPUT ${QUORVEX_PLACEHOLDER_STUB} CONTENT "${placeholder_text}${placeholder_dots}" @ONLY)
target_compile_definitions(quorvex_pack PRIVATE QUORVEX_BUILT_STUB="${QUORVEX_STUB}"
                           QUORVEX_PLACEHOLDER_STUB="${QUORVEX_PLACEHOLDER_STUB}")

# The portable tool: its commands and terminal in a library, which the tests
# link too, and its entry.
add_library(quorvex_cli STATIC ${QUORVEX_CLI_SOURCES} ${QUORVEX_CLI_POSIX_SOURCES})
target_link_libraries(quorvex_cli PUBLIC quorvex_pack quorvex_posix)
add_executable(quorvex ${QUORVEX_CLI_MAIN})
target_link_libraries(quorvex PRIVATE quorvex_cli)
# The C++ runtime linked in: a tool that is started once per archive does
# not pay for loading and relocating the shared library each time.
target_link_options(quorvex PRIVATE -static-libstdc++ -static-libgcc)

# The manual page, as `man quorvex` finds it once installed.
include(GNUInstallDirs)
install(FILES ${PROJECT_SOURCE_DIR}/doc/quorvex.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

add_subdirectory(tests)
add_subdirectory(bench)
