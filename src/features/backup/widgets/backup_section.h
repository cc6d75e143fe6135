#pragma once
// BackupSection: the settings card of the group "EXPORTAR E IMPORTAR" with
// its two tiles, "Exportar configuración" and "Importar configuración", each
// running its flow through dialogs and sheets of the window it stands in.
// A flow stops when the card is gone by the time a dialog or sheet closes;
// once a restore has started it runs to its end, only its toast is left out.
#include <gtkmm/button.h>

#include <memory>

#include "platform/async/task.h"
#include "platform/state/container.h"
#include "src/features/backup/presentation/backup_flows.h"
#include "velkira/src/ui/widgets/velkira_card.h"
#include "velkira/src/ui/widgets/velkira_element_scope.h"

namespace tavrin {

class BackupSection : public VelkiraCard {
 public:
  static constexpr const char* kGroupTitle = "EXPORTAR E IMPORTAR";

  explicit BackupSection(platform::state::Container& container);

  Gtk::Button& exportTile() { return export_; }
  Gtk::Button& importTile() { return import_; }

 private:
  platform::Task<void> runExport(VelkiraAliveToken alive);
  platform::Task<void> runImport(VelkiraAliveToken alive);
  void toast(const BackupToast& toast);

  std::shared_ptr<BackupFlows> flows_;
  Gtk::Box tiles_;
  Gtk::Button export_;
  Gtk::Button import_;
  VelkiraElementScope scope_;  // last
};

}  // namespace tavrin
