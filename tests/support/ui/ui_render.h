#pragma once
// Pictures of widgets: gtk_widget_draw into an image surface, which gives the
// exact colours the stylesheet paints (for pixel probes) and PNG files for a
// person to look at, kept under build/test-artifacts/.
#include <cairomm/surface.h>
#include <gtkmm/widget.h>

#include <string>

#include "velkira/src/ui/theme/velkira_color.h"

namespace testing_support {

// widget at its allocated size (a toplevel window draws its whole content).
Cairo::RefPtr<Cairo::ImageSurface> render(Gtk::Widget& widget);

// The colour at (x, y) of a rendered surface, as ARGB.
VelkiraColor pixelAt(const Cairo::RefPtr<Cairo::ImageSurface>& surface, int x, int y);
// The contrast ratio of two opaque colours, as WCAG defines it (1 to 21):
// 3 is what a control's outline or state needs to be seen, 4.5 a text.
double contrastRatio(VelkiraColor a, VelkiraColor b);
// The strongest contrast of any pixel of widget, margin pixels in from its
// edges, against the pixel at its top-left corner (inset by 4: its
// background), in a picture of the window it stands in: how much the
// widget's content stands out.
double strongestContrast(Gtk::Widget& widget, int margin = 6);

// build/test-artifacts/<name> (the folder is created).
std::string artifactPath(const std::string& name);

// Renders widget and writes <name>.png under build/test-artifacts; returns the
// path. The layout check runs on widget too: its faults fail the test.
std::string writePng(Gtk::Widget& widget, const std::string& name);

}  // namespace testing_support
