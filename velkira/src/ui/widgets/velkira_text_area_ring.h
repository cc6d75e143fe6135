#pragma once
// A multi-line text field (a GtkTextView in a framed scrolled window, as the
// contact's "Nota") shows the text inputs' focus ring while it has the
// focus: the frame is drawn over in the theme's primary colour, 2 px wide.
// The toolkit draws no focus at all on a text view, and its frame is the
// scrolled window's, which does not know where the focus is. Installed once
// per process, by the first window's layer host.
class VelkiraTextAreaRing {
 public:
  static void install();
};
