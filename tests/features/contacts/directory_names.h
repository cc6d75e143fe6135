#pragma once

#include <string>

namespace tavrin {

// The name of the i-th contact of a large made-up directory: surnames and
// first names that sort and search as a company's would (accents among them),
// each made unique by its number.
inline std::string directoryContactName(int i) {
  static const char* const first[] = {"Ana",   "Bruno", "Carla", "Diego", "Elena", "Fabián",
                                      "Gabi",  "Hugo",  "Inés",  "Juan",  "Karen", "Lucas",
                                      "María", "Nora",  "Óscar", "Paula", "Rocío", "Sergio"};
  static const char* const last[] = {"García",    "Martínez", "López",  "González", "Pérez",
                                     "Rodríguez", "Sánchez",  "Romero", "Díaz",     "Álvarez",
                                     "Torres",    "Ruiz",     "Flores", "Acosta",   "Benítez"};
  return std::string(last[i % 15]) + " " + first[(i / 15) % 18] + " " + std::to_string(i);
}

}  // namespace tavrin
