// What quorvex list prints on stdout: the header, then a line per entry, as
// text for people or as one JSON object per line.
#pragma once
#include <string>

// A folder entry's name (code page 932) without its final "\." (the lone
// "." stays): the folder's name as listed.
std::string folder_of_entry(const std::string& name);

// The archive's comment (from the session), launch target and protection.
void print_header(bool json);
// The entry the run has just read (the session's record).
void print_entry(bool json);
