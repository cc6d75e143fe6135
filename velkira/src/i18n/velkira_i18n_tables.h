#pragma once
// The framework's built-in translation tables: 214 keys in Spanish and English,
// 129 of them in Portuguese, French, German, Italian, Japanese and Chinese. The
// texts live in the .cpp; this is only the way in.
#include <string_view>
#include <utility>
#include <vector>

struct VelkiraI18nBuiltInTable {
  std::string_view languageCode;
  // Key and text, in table order.
  std::vector<std::pair<std::string_view, std::string_view>> entries;

  // The eight tables in the order they are registered: es, en, pt, fr, de, it,
  // ja, zh.
  static const std::vector<VelkiraI18nBuiltInTable>& all();
};
