// FileBytes: small file helpers for the tests, exact bytes in and out.
#pragma once

#include <sys/stat.h>

#include <set>
#include <string>

// Small file helpers for the tests: exact bytes in, exact bytes out.
std::string readBytes(const std::string& path);
void writeBytes(const std::string& path, const std::string& bytes);
struct stat statOf(const std::string& path);
struct stat lstatOf(const std::string& path);
// Names of the entries of a folder ("." and ".." left out).
std::set<std::string> entriesOf(const std::string& folder);
// Exactly `size` bytes (at least 2) of CR LF lines, the last one ending at the end.
std::string fillerLines(std::size_t size);
