# The sources of the maker (pack/) and the portable tool (cli/), by name, so
# that a file is built only where it is listed.

# Writing archives: the container, the encoder, the maker. Linux only.
set(QUORVEX_PACK_SOURCES
    archive_names.cpp code_writer.cpp container.cpp encoder.cpp entry_times.cpp lz_parse.cpp maker.cpp
    match_finder.cpp optimal_parse.cpp optimal_parser.cpp parse_prices.cpp payload.cpp payload_files.cpp
    progress_bar.cpp staged_output.cpp symbol_models.cpp tree_walk.cpp)
list(TRANSFORM QUORVEX_PACK_SOURCES PREPEND ${PROJECT_SOURCE_DIR}/pack/)

# The portable tool: what both systems build, then what each adds.
set(QUORVEX_CLI_SOURCES cli_files.cpp cli_front.cpp extract_commands.cpp main.cpp)
set(QUORVEX_CLI_POSIX_SOURCES pack_command.cpp)
set(QUORVEX_CLI_WIN32_SOURCES console_win32.cpp pack_unavailable_win32.cpp)
foreach(list QUORVEX_CLI_SOURCES QUORVEX_CLI_POSIX_SOURCES QUORVEX_CLI_WIN32_SOURCES)
  list(TRANSFORM ${list} PREPEND ${PROJECT_SOURCE_DIR}/cli/)
endforeach()
