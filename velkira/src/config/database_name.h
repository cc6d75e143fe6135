#pragma once
// The one rule for database names: letters, digits and underscores, optionally one
// dot and an extension of the same characters ("tavrin_app.db"). A name that passes
// cannot leave the data directory ("../x", "a/b" and absolute paths fail).
#include <string_view>

bool isValidDatabaseName(std::string_view name);

#include <string>

// Refuses a configured database name that breaks the rule, with a configuration
// error naming key. The empty name is let through: it names no file, and the
// storage driver then takes its own default.
void checkConfiguredDatabaseName(const std::string& name, const std::string& key);
