// Inside the file service: a DOS path's host file in the current folder.
#pragma once
#include <string>

namespace machine {

std::string ResolveDosPath(const char* path);   // empty when no host file matches

}  // namespace machine
