/* Stand-ins for liblinphone and bctoolbox: they export the names the engine
 * binds (from the same list the bindings are built from) and nothing works.
 * The test CMake builds several variants:
 *   - all names, with or without bctoolbox's two functions and the optional ones
 *     (without them, a function 5.1 names differently has only its older name);
 *   - one name left out, by defining it away on the command line
 *     (-Dlinphone_player_pause=tavrin_stub_left_out renames the definition);
 *   - bctoolbox alone (TAVRIN_STUB_ONLY_BCTBX);
 *   - the library's internals under their exported symbols
 *     (TAVRIN_STUB_WITH_INTERNALS).
 * linphone_core_get_version reports TAVRIN_STUB_VERSION (a string, or 0 for
 * none), since the bindings read it to decide on the internals.
 * bctbx_list_free_with_data really frees the list and counts what it did, so
 * the tests can see that a walked list is released with the right function. */
#include <stdlib.h>

#define STUB(name) \
  void name(void) {}

#ifndef TAVRIN_STUB_VERSION
#define TAVRIN_STUB_VERSION "0.0.0-stub"
#endif

/* Unless a variant leaves it out (-Dlinphone_core_get_version=…): written
 * here, and the list's plain stand-in renamed out of its way. */
#if !defined(TAVRIN_STUB_ONLY_BCTBX) && !defined(linphone_core_get_version)
const char* linphone_core_get_version(void) { return TAVRIN_STUB_VERSION; }
#define linphone_core_get_version tavrin_stub_plain_version
#endif

#if defined(TAVRIN_STUB_ONLY_BCTBX)
#define TAVRIN_LP_CALL(name)
#define TAVRIN_LP_RELEASE(name)
#define TAVRIN_LP_CHECK(name)
#define TAVRIN_LP_CHECK_OR(name, older)
#elif defined(TAVRIN_STUB_WITH_OPTIONAL)
#define TAVRIN_LP_CALL(name) STUB(name)
#define TAVRIN_LP_RELEASE(name) STUB(name)
#define TAVRIN_LP_CHECK(name) STUB(name)
/* A newer library: both names. */
#define TAVRIN_LP_CHECK_OR(name, older) STUB(name) STUB(older)
#else
#define TAVRIN_LP_CALL(name) STUB(name)
#define TAVRIN_LP_RELEASE(name) STUB(name)
#define TAVRIN_LP_CHECK(name) STUB(name)
/* As liblinphone 5.1: only the older name. */
#define TAVRIN_LP_CHECK_OR(name, older) STUB(older)
#endif

#if defined(TAVRIN_STUB_WITH_OPTIONAL)
#define TAVRIN_LP_OPTIONAL(name, result, params) STUB(name)
#else
#define TAVRIN_LP_OPTIONAL(name, result, params)
#endif

/* bctoolbox's functions are written below: the list pair by hand. */
/* The library's internals, under the symbols the library exports (a C++
 * name among them), only where asked for. */
#if defined(TAVRIN_STUB_WITH_INTERNALS)
#define TAVRIN_LP_INTERNAL(name, symbol, result, params) \
  void tavrin_stub_##name(void) __asm__(symbol);          \
  void tavrin_stub_##name(void) {}
#else
#define TAVRIN_LP_INTERNAL(name, symbol, result, params)
#endif
#define TAVRIN_LP_BCTBX(name)

#include "tavrin_linphone/src/linphone_functions.inc"

#if defined(TAVRIN_STUB_WITH_BCTBX) || defined(TAVRIN_STUB_ONLY_BCTBX)
struct stub_list {
  struct stub_list* next;
  struct stub_list* prev;
  void* data;
};

int tavrin_stub_lists_freed = 0;
int tavrin_stub_elements_freed = 0;
void (*tavrin_stub_last_release)(void*) = 0;

struct stub_list* bctbx_list_free_with_data(struct stub_list* list, void (*release)(void*)) {
  ++tavrin_stub_lists_freed;
  tavrin_stub_last_release = release;
  while (list) {
    struct stub_list* next = list->next;
    ++tavrin_stub_elements_freed;
    free(list);
    list = next;
  }
  return 0;
}

void bctbx_free(void* p) { free(p); }
STUB(bctbx_get_log_handlers)
STUB(bctbx_log_handler_get_user_data)
STUB(bctbx_remove_log_handler)
STUB(bctbx_logv_out)
#endif
