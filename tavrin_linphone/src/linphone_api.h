#pragma once
// The Debian liblinphone, mediastreamer2 and bctoolbox headers, included only
// for their types: every bound function is declared as decltype(&linphone_…)
// from them. Private to tavrin_linphone: nothing outside this folder includes it.
//
// Below them, the library's own objects that the internals it exports without
// declaring take (TAVRIN_LP_INTERNAL in linphone_functions.inc), declared as
// liblinphone 5.1.65 declares them and never defined here: a pointer to one is
// only ever handed back to the library.
#include <bctoolbox/list.h>
#include <bctoolbox/logging.h>
#include <bctoolbox/port.h>
#include <linphone/api/c-recorder-params.h>
#include <linphone/api/c-recorder.h>
#include <linphone/core.h>
#include <linphone/factory.h>
#include <linphone/logging.h>
#include <linphone/player.h>
#include <mediastreamer2/allfilters.h>
#include <mediastreamer2/msfactory.h>
#include <mediastreamer2/mssndcard.h>

struct SalAddress;
namespace LinphonePrivate {
class SalOp;
}  // namespace LinphonePrivate
