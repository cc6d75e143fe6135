#pragma once
// A screen's fixed stylesheet, added to the default screen once for the
// process, above the theme's sheet unless a priority is given. With no screen
// yet (no display) it does nothing and is tried again at the next call.
//
//   void installStyle() {
//     static bool installed = false;
//     installStylesheetOnce(installed, "label.my-title { font-weight: 700; }");
//   }
#include <gtk/gtk.h>

void installStylesheetOnce(bool& installed, const char* css,
                           int priority = GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 1);
