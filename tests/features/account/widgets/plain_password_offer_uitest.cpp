// The offer to keep the passwords unencrypted, as drawn: every line of it is
// inside the part of the dialog that is on screen, with nothing to scroll to,
// at the sizes an operator's window has.
#include <gtest/gtest.h>
#include <gtkmm.h>

#include <memory>
#include <optional>
#include <string>

#include "platform/state/container.h"
#include "src/features/account/presentation/account_edit_model.h"
#include "src/features/account/widgets/plain_password_warning.h"
#include "tests/support/run_loop.h"
#include "tests/support/ui/ui_env.h"
#include "tests/support/ui/ui_find.h"
#include "tests/support/ui/ui_render.h"
#include "tests/support/ui/ui_window.h"
#include "tests/velkira/storage/storage_test_env.h"
#include "velkira/src/ui/widgets/velkira_layer_host.h"
#include "velkira/src/ui/widgets/velkira_modal.h"

namespace {

using namespace testing_support;

constexpr const char* kWayBack = "Se puede volver al llavero desde Ajustes → Contraseñas SIP.";

// How far below the visible part of its scroller the label ends (0: drawn whole).
int offerHiddenBelow(Gtk::Label& label) {
  // Climbs from the label to its nearest enclosing ScrolledWindow. A label with no scroller above
  // it has nothing to be cut off by, so the answer is 0.
  Gtk::Widget* scroller = label.get_parent();
  while (scroller && !dynamic_cast<Gtk::ScrolledWindow*>(scroller)) scroller = scroller->get_parent();
  if (!scroller) return 0;
  int x = 0, y = 0;
  // Takes the label's bottom edge, not its top, into the scroller's own coordinates, so a label
  // that is only half visible counts as hidden. With a scroller 400 high, a bottom edge at 430
  // gives 30; one at 390 gives -10, which is raised to 0.
  label.translate_coordinates(*scroller, 0, label.get_allocated_height(), x, y);
  return std::max(0, y - scroller->get_allocated_height());
}

TEST(PlainPasswordOffer, EveryLineIsDrawnInsideTheDialog) {
  ASSERT_TRUE(ensureUi()) << "no display (run under xvfb-run)";
  StorageTestEnv env;
  platform::state::Container container;
  struct Size {
    int width, height;
  } sizes[] = {{1280, 720}, {1920, 1080}};
  for (const Size& size : sizes) {
    for (const bool withReason : {true, false}) {
      SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height) +
                   (withReason ? " with the keyring's reason" : " from the switch"));
      UiWindow window(size.width, size.height);
      VelkiraLayerHost host;
      Gtk::Label content("Ajustes");
      host.setContent(content);
      window.show(host);
      auto alive = std::make_shared<int>(0);
      std::optional<std::string> reason;
      if (withReason) reason = tavrin::kKeyringRefusedReason;
      auto offer = tavrin::offerPlainPasswordStorage(content, container, alive, reason);
      // The label positions mean something only once the dialog has been laid out, so the loop
      // gets several turns before anything is measured.
      for (int i = 0; i < 5; ++i) {
        window.settle();
        runFor(30);
      }
      Gtk::Label* wayBack = findLabel(host, kWayBack);
      ASSERT_NE(wayBack, nullptr);
      // offerHiddenBelow can also return 0 for a label that was never laid out, so being drawable
      // and having a height are checked first.
      EXPECT_TRUE(wayBack->get_is_drawable());
      EXPECT_GT(wayBack->get_allocated_height(), 0);
      EXPECT_EQ(offerHiddenBelow(*wayBack), 0) << "the last line lies below the dialog's visible part";
      Gtk::Label* warning = findLabel(host, tavrin::PlainPasswordWarning::kText);
      ASSERT_NE(warning, nullptr);
      EXPECT_EQ(offerHiddenBelow(*warning), 0);
      writePng(window.window(), std::string("plain_password_offer_") +
                                    (withReason ? "reason_" : "") + std::to_string(size.width) +
                                    "x" + std::to_string(size.height));
      // The token is released before the dialog is dismissed. The offer must then finish while the
      // window, host and content it was given still exist, as they are destroyed at the end of
      // this pass.
      alive.reset();
      VelkiraModal::dismissFrom(*wayBack);
      window.settle();
      ASSERT_TRUE(runUntil([&] { return offer.isDone(); }));
    }
  }
}

}  // namespace
