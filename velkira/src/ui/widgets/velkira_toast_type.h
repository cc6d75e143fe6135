#pragma once
// The kinds of toast, in order; each has its notification colours and icon.
#include "velkira/src/ui/widgets/velkira_icons.h"

enum class ToastType { info, success, warning, error };

// The kind's icon and its CSS class on .velkira-toast ("" for info).
VelkiraIcon iconOf(ToastType type);
const char* cssClassOf(ToastType type);
