#include "velkira/src/auth/velkira_auth_provider.h"

#include <cctype>

const char* nameOf(VelkiraAuthProvider provider) {
  switch (provider) {
    case VelkiraAuthProvider::guest:
      return "guest";
    case VelkiraAuthProvider::email:
      return "email";
    case VelkiraAuthProvider::google:
      return "google";
    case VelkiraAuthProvider::apple:
      return "apple";
    case VelkiraAuthProvider::supabase:
      return "supabase";
    case VelkiraAuthProvider::custom:
      return "custom";
  }
  return "guest";
}

std::string toString(VelkiraAuthProvider provider) {
  return std::string("VelkiraAuthProvider.") + nameOf(provider);
}

namespace {

bool isBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

std::string lower(std::string_view text) {
  std::string out(text);
  for (auto& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace

VelkiraAuthProvider velkiraAuthProviderFromString(std::optional<std::string_view> text) {
  if (!text) return VelkiraAuthProvider::guest;
  std::string_view t = *text;
  while (!t.empty() && isBlank(t.front())) t.remove_prefix(1);
  while (!t.empty() && isBlank(t.back())) t.remove_suffix(1);
  const std::string wanted = lower(t);
  for (auto p : kVelkiraAuthProviders) {
    if (lower(nameOf(p)) == wanted) return p;
  }
  return VelkiraAuthProvider::guest;
}
