/*
 * Joins name, message and value into the what() text before moving each into its own member.
 */
#include "velkira/src/data/velkira_argument_error.h"

VelkiraArgumentError::VelkiraArgumentError(std::string name, std::string message, std::string value)
    : std::invalid_argument("Invalid argument (" + name + "): " + message + ": \"" + value + "\""),
      name_(std::move(name)),
      message_(std::move(message)),
      value_(std::move(value)) {}
