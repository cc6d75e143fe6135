#pragma once
// How a user signed in. Stored by its member name ("google").
#include <array>
#include <optional>
#include <string>
#include <string_view>

enum class VelkiraAuthProvider { guest, email, google, apple, supabase, custom };

inline constexpr std::array<VelkiraAuthProvider, 6> kVelkiraAuthProviders = {
    VelkiraAuthProvider::guest, VelkiraAuthProvider::email,    VelkiraAuthProvider::google,
    VelkiraAuthProvider::apple, VelkiraAuthProvider::supabase, VelkiraAuthProvider::custom};

// The member name, "google".
const char* nameOf(VelkiraAuthProvider provider);
// The text form, "VelkiraAuthProvider.google".
std::string toString(VelkiraAuthProvider provider);

// Absent text gives guest; otherwise the text trimmed and in lower case is compared
// with each member's name in lower case, in member order; no match gives guest.
VelkiraAuthProvider velkiraAuthProviderFromString(std::optional<std::string_view> text);
