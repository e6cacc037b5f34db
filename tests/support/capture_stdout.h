// Captures what a piece of code writes to standard output (C stdio and the
// file descriptor alike), for tests that compare whole console texts.
#pragma once

#include <functional>
#include <string>

// Runs the body with standard output redirected to a temporary file and
// returns what it wrote. An exception from the body is rethrown after
// standard output has been restored; what it wrote until then is in *partial
// when given.
std::string capture_stdout(const std::function<void()>& body, std::string* partial = nullptr);
