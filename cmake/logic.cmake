# The extractor's logic as libraries, defined once for the project and for
# the stand-alone fuzz build (tests/fuzz/CMakeLists.txt). QUORVEX_ROOT is the
# project's root.
#
#   quorvex_logic  archive/, decoder/, extract/ and platform/: no C++
#                  runtime (no exceptions, no RTTI, no allocating standard
#                  containers)
#   quorvex_texts  platform/texts.cpp, the extractor's texts: the one source
#                  whose literals must become code page 932 bytes, compiled
#                  with QUORVEX_CP932_TEXT_FLAGS. A build whose compiler has
#                  no such character set (clang) gives the object made
#                  elsewhere in QUORVEX_TEXTS_OBJECT.
#   quorvex_posix  the POSIX platform layer, for builds that are not Windows:
#                  no C++ runtime either


set(QUORVEX_LOGIC_FLAGS -fno-exceptions -fno-rtti -fno-threadsafe-statics -Wall -Wextra)
set(QUORVEX_CP932_TEXT_FLAGS -fexec-charset=CP932)

include(${QUORVEX_ROOT}/cmake/source_lists.cmake)

# The program image's size, as archive/format.h gives it: the one place the
# format's facts are written.
file(STRINGS ${QUORVEX_ROOT}/archive/format.h stub_size_line REGEX "^constexpr int32_t stub_size = [0-9]+;")
string(REGEX REPLACE "^.*stub_size = ([0-9]+).*$" "\\1" QUORVEX_STUB_SIZE "${stub_size_line}")
if(NOT QUORVEX_STUB_SIZE MATCHES "^[0-9]+$")
  message(FATAL_ERROR "archive/format.h no longer says stub_size as cmake/logic.cmake reads it")
endif()

set(QUORVEX_LOGIC_SOURCES
    platform/byte_string.cpp platform/cp932_step.cpp platform/platform.cpp
    archive/archive_opening.cpp archive/block_reader.cpp archive/crc16.cpp archive/failure_exits.cpp archive/header.cpp
    archive/password_check.cpp archive/signature.cpp
    decoder/code_table.cpp decoder/code_tree.cpp decoder/fast_symbols.cpp decoder/output_window.cpp
    decoder/symbol_decoder.cpp
    extract/entry_reader.cpp extract/extract_all.cpp extract/name_check.cpp extract/paths.cpp)
set(QUORVEX_TEXTS_SOURCE platform/texts.cpp)
set(QUORVEX_POSIX_SOURCES platform/posix/cp932_iconv.cpp platform/posix/posix_files.cpp platform/posix/read_ahead.cpp)
quorvex_check_listed(${QUORVEX_ROOT} "platform;archive;decoder;extract;platform/posix"
                     ${QUORVEX_LOGIC_SOURCES} ${QUORVEX_TEXTS_SOURCE} ${QUORVEX_POSIX_SOURCES})
foreach(list QUORVEX_LOGIC_SOURCES QUORVEX_TEXTS_SOURCE QUORVEX_POSIX_SOURCES)
  list(TRANSFORM ${list} PREPEND ${QUORVEX_ROOT}/)
endforeach()

add_library(quorvex_logic STATIC ${QUORVEX_LOGIC_SOURCES})
target_include_directories(quorvex_logic PUBLIC ${QUORVEX_ROOT})
target_compile_options(quorvex_logic PRIVATE ${QUORVEX_LOGIC_FLAGS})

if(EMSCRIPTEN)
  # The page shows the tool's texts (host/translation.h), never the stub's.
elseif(QUORVEX_TEXTS_OBJECT)
  add_library(quorvex_texts STATIC ${QUORVEX_TEXTS_OBJECT})
  set_target_properties(quorvex_texts PROPERTIES LINKER_LANGUAGE CXX)
else()
  add_library(quorvex_texts STATIC ${QUORVEX_TEXTS_SOURCE})
  target_compile_options(quorvex_texts PRIVATE ${QUORVEX_LOGIC_FLAGS} ${QUORVEX_CP932_TEXT_FLAGS})
endif()
if(TARGET quorvex_texts)
  target_link_libraries(quorvex_texts PUBLIC quorvex_logic)
endif()

if(NOT WIN32 AND NOT EMSCRIPTEN)
  find_package(Iconv REQUIRED)
  add_library(quorvex_posix STATIC ${QUORVEX_POSIX_SOURCES})
  target_link_libraries(quorvex_posix PUBLIC quorvex_logic Iconv::Iconv)
  target_compile_options(quorvex_posix PRIVATE ${QUORVEX_LOGIC_FLAGS})
endif()
