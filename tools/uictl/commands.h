// uictl's commands, one function each: arguments after the command's name, exit code back.
#pragma once

#include <span>
#include <string>

int utf8Command(std::span<char*> args);
int headingCommand(std::span<char*> args);
int gifCommand(std::span<char*> args);
int pngCommand(std::span<char*> args);
int galleryCommand(std::span<char*> args);

// Prints "uictl: <what>" to stderr and answers exit code 2.
int usageError(const std::string& what);
