// An environment variable as the tool run by a test sees it, for the life of
// the object; the caller's value comes back after.
#pragma once
#include <optional>
#include <string>

class environment_variable {
 public:
  // `value` null: the variable is unset.
  environment_variable(const char* name, const char* value);
  ~environment_variable();
  environment_variable(const environment_variable&) = delete;
  environment_variable& operator=(const environment_variable&) = delete;

 private:
  std::string name_;
  std::optional<std::string> outer_;
};
