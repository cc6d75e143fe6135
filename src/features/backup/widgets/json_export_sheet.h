#pragma once
// The export sheet: the file's JSON to read, copy or save, with what it holds
// as the subtitle. It stays open after copying or saving, until closed.
#include <gtkmm/widget.h>

#include <memory>

#include "platform/async/task.h"
#include "src/features/backup/presentation/backup_flows.h"

namespace tavrin {

class JsonExportSheet {
 public:
  static constexpr double kMaxHeightFraction = 0.9;

  // Completes when the sheet closes. flows must outlive the sheet.
  static platform::Task<void> show(Gtk::Widget& context, std::shared_ptr<BackupFlows> flows,
                                   BackupExport file);
};

}  // namespace tavrin
