// What quorvex --version tells: the version (project(VERSION) in
// CMakeLists.txt) and which stub `quorvex pack` puts in front by default.
#pragma once
#include <string>

// "quorvex 1.0.0" and a line on the carried stub, each ending in '\n'.
std::string version_text();

// The stub this program carries: "the one carried, 25600 bytes, SHA-256 ...".
std::string carried_stub_identity();
