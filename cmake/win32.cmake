# Cross build for 32-bit Windows: the logic over the Win32 platform layer.
# Everything here links without the C++ runtime library.
# No -fdata-sections: for PE targets GCC then puts zero-initialised objects
# into .data$name sections that take file space (the 40 KB output window).
set(QUORVEX_STUB_FLAGS -Os -ffunction-sections -fno-asynchronous-unwind-tables
    -fno-stack-protector -fno-ident -mno-stack-arg-probe)
target_compile_options(quorvex_logic PRIVATE ${QUORVEX_STUB_FLAGS})
target_compile_options(quorvex_texts PRIVATE ${QUORVEX_STUB_FLAGS})

# The stub's platform layer; the host tools' own layer (host/win32: text
# conversions and what the maker asks of the system, with the C++ library)
# is built beside it for the tool only.
set(QUORVEX_WIN32_SOURCES platform/win32/win32_files.cpp platform/win32/win32_front.cpp)
quorvex_check_listed(${PROJECT_SOURCE_DIR} "platform/win32" ${QUORVEX_WIN32_SOURCES})
list(TRANSFORM QUORVEX_WIN32_SOURCES PREPEND ${PROJECT_SOURCE_DIR}/)
include(${PROJECT_SOURCE_DIR}/cmake/front_sources.cmake)
add_library(quorvex_win32 STATIC ${QUORVEX_WIN32_SOURCES})
target_link_libraries(quorvex_win32 PUBLIC quorvex_texts quorvex_logic)
target_compile_options(quorvex_win32 PRIVATE ${QUORVEX_LOGIC_FLAGS} ${QUORVEX_STUB_FLAGS})

# Code page 932 <-> UTF-8 (host/cp932_text.h) and the system calls of the
# maker (host/host_system.h) for the tool.
add_library(quorvex_host_win32 STATIC ${QUORVEX_WIN32_HOST_SOURCES})
target_include_directories(quorvex_host_win32 PUBLIC ${PROJECT_SOURCE_DIR})

# The tool's Japanese texts, carried (host/win32/translation.cpp).
quorvex_carry_catalog(quorvex_host_win32)
target_compile_options(quorvex_host_win32 PRIVATE -Wall -Wextra)

# The same sources also build as the stub's 64-bit twin (preset win64), which
# runs under 64-bit Wine where a machine cannot start 32-bit programs. The
# 32-bit ABI decorates C names with a leading underscore; x86_64 does not.
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  set(QUORVEX_C_SYMBOL_PREFIX _)
else()
  set(QUORVEX_C_SYMBOL_PREFIX "")
endif()

# Link options for programs that carry no C or C++ runtime start-up code and
# import only system DLLs. No time stamp in the PE header: the same sources
# give the same stub, so its SHA-256 (shown by --version) identifies them.
set(QUORVEX_BARE_LINK_OPTIONS -nostdlib -nostartfiles -static-libgcc -Wl,--gc-sections -s
    -Wl,--dynamicbase -Wl,--nxcompat -Wl,--no-insert-timestamp)
set(QUORVEX_BARE_LIBS kernel32 user32 gdi32 shell32 msvcrt gcc)

# Build check: the logic and the Win32 layer link into a program without
# libstdc++. A reference to any C++ runtime symbol fails this link.
add_executable(logic_link_check ${PROJECT_SOURCE_DIR}/cmake/logic_link_check.cpp)
target_compile_options(logic_link_check PRIVATE ${QUORVEX_LOGIC_FLAGS} ${QUORVEX_STUB_FLAGS})
target_link_options(logic_link_check PRIVATE ${QUORVEX_BARE_LINK_OPTIONS} -Wl,-e,${QUORVEX_C_SYMBOL_PREFIX}link_check_entry)
target_link_libraries(logic_link_check PRIVATE quorvex_win32 quorvex_logic ${QUORVEX_BARE_LIBS})
set_target_properties(logic_link_check PROPERTIES LINKER_LANGUAGE C)

add_subdirectory(app/win32)
# The Wine test driver and the small programs the end-to-end cases launch.
add_subdirectory(tests/e2e/driver ${CMAKE_BINARY_DIR}/e2e-driver)

# ---------------------------------------------------------------------------
# The portable tool, `quorvex list|test|extract|pack`, as a console program
# over the Win32 file layer, the maker over the wide-character side of
# host/host_system.h. Unlike the stub it is an ordinary C++ program with
# the standard library and the C runtime's start-up code, so none of the
# stub's bare link options apply; the C++ and GCC runtimes are linked in, so
# that it needs only the system's DLLs. It carries the stub this build makes
# (the 64-bit twin in the win64 build).
add_library(quorvex_pack STATIC ${QUORVEX_PACK_SOURCES})
target_compile_options(quorvex_pack PRIVATE -O2 -Wall -Wextra)
target_link_libraries(quorvex_pack PUBLIC quorvex_host_win32 quorvex_logic)
quorvex_carry_stub(quorvex_pack $<TARGET_FILE:quorvex-stub> quorvex-stub)
add_executable(quorvex ${QUORVEX_CLI_SOURCES} ${QUORVEX_CLI_WIN32_SOURCES} ${QUORVEX_CLI_MAIN})
target_compile_options(quorvex PRIVATE -Wall -Wextra)
target_link_options(quorvex PRIVATE -static -static-libgcc -static-libstdc++ -s -Wl,--subsystem,console)
target_link_libraries(quorvex PRIVATE quorvex_pack quorvex_win32 quorvex_logic quorvex_host_win32 user32 shell32)
set_target_properties(quorvex PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
