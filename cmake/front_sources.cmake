# The sources of the maker (pack/), the portable tool (cli/) and the host
# tools' system layers (host/posix, host/win32), by name, so that a file is
# built only where it is listed.

# Writing archives: the maker (pack/) and its encoder (pack/encoder/). Both
# systems; what they differ in is behind host/host_system.h.
set(QUORVEX_PACK_SOURCES
    archive_names.cpp archive_size.cpp coding_pool.cpp comment_text.cpp container.cpp cp932_form.cpp entry_times.cpp
    entry_window.cpp input_file.cpp maker.cpp maker_header.cpp payload.cpp staged_output.cpp
    stub_image.cpp tree_walk.cpp
    encoder/code_writer.cpp encoder/encoder.cpp encoder/lazy_parse.cpp encoder/match_finder.cpp
    encoder/parse_prices.cpp encoder/piece_parser.cpp encoder/round_parse.cpp encoder/symbol_models.cpp)
list(TRANSFORM QUORVEX_PACK_SOURCES PREPEND ${PROJECT_SOURCE_DIR}/pack/)

# The portable tool: what both systems build, then what each adds, and its
# entry.
set(QUORVEX_CLI_SOURCES
    archive_access.cpp calendar.cpp cli_files.cpp command_line.cpp convert_command.cpp destination.cpp entry_patterns.cpp
    extract_commands.cpp extract_front.cpp json_text.cpp listing.cpp pack_command.cpp pack_failure.cpp pack_terminal.cpp
    password_source.cpp print.cpp progress_bar.cpp run_terminal.cpp shown_text.cpp version.cpp)
set(QUORVEX_CLI_MAIN main.cpp)
foreach(list QUORVEX_CLI_SOURCES QUORVEX_CLI_MAIN)
  list(TRANSFORM ${list} PREPEND ${PROJECT_SOURCE_DIR}/cli/)
endforeach()
# The host tools' system layer, one per system: what the maker asks of the
# system, the code page 932 texts and the texts in the user's language
# (host/host_system.h, host/cp932_text.h, host/translation.h) and the other
# archive formats (host/archive_formats.h: libarchive on Linux), built with the
# maker; the tool's terminal and file layer (host/terminal.h,
# host/extract_files.h), built with the tool.
set(QUORVEX_POSIX_HOST_SOURCES host/name_patterns.cpp host/translation.cpp host/posix/archive_formats.cpp host/posix/libarchive_loaded.cpp host/posix/loaded_library.cpp host/posix/compressed_stream_check.cpp
    host/posix/cp932_text.cpp host/posix/host_system.cpp host/posix/translation.cpp)
set(QUORVEX_WIN32_HOST_SOURCES host/name_patterns.cpp host/translation.cpp host/carried_catalog.cpp
    host/archive_formats_absent.cpp host/win32/cp932_text.cpp host/win32/host_system.cpp host/win32/translation.cpp)
# The page's (make web): its files are the worker's file table, its
# terminal the page, its catalog carried as on Windows.
set(QUORVEX_WEB_HOST_SOURCES host/name_patterns.cpp host/translation.cpp host/carried_catalog.cpp
    host/archive_formats_absent.cpp host/web/cp932_text.cpp host/web/extract_files.cpp host/web/host_system.cpp host/web/terminal.cpp
    host/web/translation.cpp)
set(QUORVEX_CLI_POSIX_SOURCES host/posix/terminal.cpp host/posix/extract_files.cpp)
set(QUORVEX_CLI_WIN32_SOURCES host/win32/terminal.cpp host/win32/extract_files.cpp)
foreach(list QUORVEX_POSIX_HOST_SOURCES QUORVEX_WIN32_HOST_SOURCES QUORVEX_WEB_HOST_SOURCES QUORVEX_CLI_POSIX_SOURCES
             QUORVEX_CLI_WIN32_SOURCES)
  list(TRANSFORM ${list} PREPEND ${PROJECT_SOURCE_DIR}/)
endforeach()

include(${PROJECT_SOURCE_DIR}/cmake/source_lists.cmake)
quorvex_check_listed(${PROJECT_SOURCE_DIR} "pack;pack/encoder;cli;host;host/posix;host/win32;host/web" ${QUORVEX_PACK_SOURCES}
                     ${QUORVEX_CLI_SOURCES} ${QUORVEX_CLI_POSIX_SOURCES} ${QUORVEX_CLI_WIN32_SOURCES} ${QUORVEX_CLI_MAIN}
                     ${QUORVEX_POSIX_HOST_SOURCES} ${QUORVEX_WIN32_HOST_SOURCES} ${QUORVEX_WEB_HOST_SOURCES})

# The version `quorvex --version` tells, from project(VERSION).
set_source_files_properties(${PROJECT_SOURCE_DIR}/cli/version.cpp PROPERTIES
    COMPILE_DEFINITIONS QUORVEX_VERSION="${PROJECT_VERSION}")

# quorvex_carry_stub(TARGET STUB [DEPENDS...]): TARGET carries the stub
# STUB, a file the build has made (pack/carried_stub.h).
function(quorvex_carry_stub target stub)
  set(source ${CMAKE_CURRENT_BINARY_DIR}/carried_stub.cpp)
  add_custom_command(OUTPUT ${source}
      COMMAND ${CMAKE_COMMAND} -DSTUB=${stub} -DOUTPUT=${source} -DSIZE=${QUORVEX_STUB_SIZE}
              -P ${PROJECT_SOURCE_DIR}/cmake/carry_stub.cmake
      DEPENDS ${stub} ${ARGN} ${PROJECT_SOURCE_DIR}/cmake/carry_stub.cmake
      COMMENT "Carrying the built stub"
      VERBATIM)
  target_sources(${target} PRIVATE ${source})
endfunction()

# quorvex_carry_catalog(TARGET): TARGET carries po/ja.po made into a catalog
# by msgfmt (host/carried_catalog.h), for a system without gettext.
function(quorvex_carry_catalog target)
  find_program(QUORVEX_MSGFMT msgfmt REQUIRED)
  set(catalog ${CMAKE_BINARY_DIR}/locale/ja/quorvex.mo)
  add_custom_command(OUTPUT ${catalog}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/locale/ja
      COMMAND ${QUORVEX_MSGFMT} --check -o ${catalog} ${PROJECT_SOURCE_DIR}/po/ja.po
      DEPENDS ${PROJECT_SOURCE_DIR}/po/ja.po
      VERBATIM)
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/carried_catalog_ja.cpp
      COMMAND ${CMAKE_COMMAND} -DCATALOG=${catalog} -DLANGUAGE=ja -DOUTPUT=${CMAKE_BINARY_DIR}/carried_catalog_ja.cpp
              -P ${PROJECT_SOURCE_DIR}/cmake/carry_catalog.cmake
      DEPENDS ${catalog} ${PROJECT_SOURCE_DIR}/cmake/carry_catalog.cmake
      VERBATIM)
  target_sources(${target} PRIVATE ${CMAKE_BINARY_DIR}/carried_catalog_ja.cpp)
endfunction()
