#pragma once
// AppSection: the five sections of the navigation shell, in this order (their
// index is this order).
#include <array>
#include <string>

namespace tavrin {

enum class AppSection { lines, dialer, contacts, history, settings };

inline constexpr std::array<AppSection, 5> kAppSections{AppSection::lines, AppSection::dialer,
                                                        AppSection::contacts, AppSection::history,
                                                        AppSection::settings};

const char* nameOf(AppSection section);    // "dialer"
std::string toString(AppSection section);  // "AppSection.dialer"

}  // namespace tavrin
