// What quorvex list prints on stdout: the header, then a line per entry, as
// text for people or as one JSON object per line.
#pragma once
#include <string>

// A folder entry's name (code page 932) without its final "\." (the lone
// "." stays): the folder's name as listed.
std::string folder_of_entry(const std::string& name);

// The archive's comment (from the session), launch target and protection.
void print_header(bool json);
// The entry the extraction run has just read (its record in run_state.h).
void print_entry(bool json, bool is_folder);
