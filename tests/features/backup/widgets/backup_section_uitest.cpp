// The backup card in a real window: the export dialog's choices, the export
// sheet saving an owner-only file, and the import sheet refusing what it
// cannot read before restoring a file with "Reemplazar todo". Renders the
// dialogs and sheets under build/test-artifacts/, at the operator's three
// window sizes under the layout check.
#include <gtest/gtest.h>
#include <gtkmm.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <algorithm>
#include <functional>
#include <memory>

#include "src/features/account/data/memory_secret_store.h"
#include "src/features/account/presentation/accounts_notifier.h"
#include "src/features/backup/data/backup_files.h"
#include "src/features/backup/domain/backup_codec.h"
#include "src/features/backup/presentation/backup_texts.h"
#include "src/features/backup/widgets/backup_section.h"
#include "src/features/backup/widgets/json_import_sheet.h"
#include "src/features/centrals/data/centrals_notifier.h"
#include "src/features/contacts/data/contacts_notifier.h"
#include "src/features/feature_codes/data/feature_codes_notifier.h"
#include "tests/features/backup/codec/backup_fixtures.h"
#include "tests/support/app_container.h"
#include "tests/support/fake_sip_engine.h"
#include "tests/support/peer_process.h"
#include "tests/support/test_paths.h"
#include "tests/support/run_loop.h"
#include "tests/support/ui/ui_env.h"
#include "tests/support/ui/ui_find.h"
#include "tests/support/ui/ui_input.h"
#include "tests/support/ui/ui_render.h"
#include "tests/support/ui/ui_window.h"
#include "tests/velkira/storage/storage_test_env.h"
#include "velkira/src/ui/widgets/velkira_layer_host.h"
#include "velkira/src/ui/widgets/velkira_modal.h"
#include "velkira/src/ui/widgets/velkira_modal_layer.h"
#include "velkira/src/ui/widgets/velkira_toast_view.h"

using namespace tavrin;
using namespace testing_support;
namespace fs = std::filesystem;

namespace {

class BackupSectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(ensureUi()) << "no display (run under xvfb-run)";
    useEngine(container, std::make_shared<FakeSipEngine>());
    useKeyringOnly(container, keyring);
    container.overrideWith(
        backupFileChooserProvider,
        [c = chooser](platform::state::Ref&) -> std::shared_ptr<BackupFileChooser> { return c; });
    awaitTask(container.notifier(centralsProvider).firstLoad());
    awaitTask(container.notifier(contactsProvider).firstLoad());
    awaitTask(container.notifier(accountsProvider).bootstrap());
    scene = std::make_unique<Scene>();
    section = std::make_unique<BackupSection>(container);
    scene->content.pack_start(*section, false, false);
    scene->host.setContent(scene->content);
    scene->window.show(scene->host);
  }
  void TearDown() override {
    section.reset();
    scene.reset();
    settleApp();
    container.dispose();
    platform::drainMicrotasks();
  }

  void seedAccount() {
    const BackupData sample = sampleBackup();
    const AccountBackup& first = sample.accounts->front();
    // As a restore brings it: the account gets a central of its own.
    ASSERT_TRUE(awaitTask(container.notifier(accountsProvider)
                              .import({first.model}, {{first.model.id(), *first.password}}, false))
                    .isSuccess());
    ASSERT_TRUE(
        awaitTask(container.notifier(contactsProvider).save(sample.contacts->front())).isSuccess());
    settleApp();
  }

  Gtk::CheckButton& check(const std::string& name) {
    auto* w = dynamic_cast<Gtk::CheckButton*>(findByName(host(), name, true));
    EXPECT_NE(w, nullptr) << name;
    return *w;
  }
  void press(const std::string& name) {
    Gtk::Widget* w = findByName(host(), name);
    ASSERT_NE(w, nullptr) << name;
    click(*w);
    window().settle();
  }
  UiWindow& window() { return scene->window; }
  VelkiraLayerHost& host() { return scene->host; }
  std::string toastText() {
    return isShown(host().toastView()) ? host().toastView().message() : "";
  }

  StorageTestEnv env;
  std::shared_ptr<MemorySecretStore> keyring = std::make_shared<MemorySecretStore>();
  std::shared_ptr<AnsweringChooser> chooser = std::make_shared<AnsweringChooser>();
  platform::state::Container container;
  // Made once the display is there.
  struct Scene {
    UiWindow window{1280, 720};
    VelkiraLayerHost host;
    Gtk::Box content{Gtk::ORIENTATION_VERTICAL};
  };
  std::unique_ptr<Scene> scene;
  std::unique_ptr<BackupSection> section;
};

}  // namespace

TEST_F(BackupSectionTest, ExportDialogOffersWhatExistsAndTheSheetSavesAnOwnerOnlyFile) {
  seedAccount();
  writePng(host(), "backup_section_card");
  click(section->exportTile());
  window().settle();
  ASSERT_NE(findLabel(host(), "Qué incluir en el archivo:"), nullptr);
  EXPECT_TRUE(check("Centrales (1)").get_active());
  EXPECT_TRUE(check("Códigos de la central (28)").get_active());
  EXPECT_TRUE(check("Cuentas (1)").get_active());
  EXPECT_FALSE(check("Incluir las contraseñas SIP").get_active());
  EXPECT_EQ(findLabel(host(), std::string(backup_texts::kExportPasswordsWarning)), nullptr);

  click(check("Incluir las contraseñas SIP"));
  window().settle();
  EXPECT_NE(findLabel(host(), std::string(backup_texts::kExportPasswordsWarning)), nullptr);
  writePng(host(), "backup_export_dialog");
  click(check("Cuentas (1)"));
  window().settle();
  EXPECT_FALSE(check("Incluir las contraseñas SIP").get_sensitive());
  EXPECT_FALSE(check("Incluir las contraseñas SIP").get_active());
  EXPECT_EQ(findLabel(host(), std::string(backup_texts::kExportPasswordsWarning)), nullptr);
  click(check("Cuentas (1)"));
  window().settle();
  EXPECT_TRUE(check("Incluir las contraseñas SIP").get_active()) << "the earlier choice is back";

  press("Exportar");
  ASSERT_TRUE(runUntil(
      [&] {
        return findLabel(host(),
                         "Centrales (1) · Cuentas (1) · Agenda (1) · Códigos de la central (28) · "
                         "con contraseñas") != nullptr;
      },
      3000));
  window().settle();
  writePng(host(), "backup_export_sheet");
  const fs::path target = env.home.root() / "exportado.json";
  chooser->path = target.string();
  press("Guardar archivo…");
  ASSERT_TRUE(runUntil([&] { return toastText() == "Archivo guardado"; }, 3000)) << toastText();
  struct stat info {};
  ASSERT_EQ(::stat(target.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_TRUE(BackupCodec::decode(
                  std::string(std::istreambuf_iterator<char>(std::ifstream(target).rdbuf()), {}))
                  .hasPasswords());
  EXPECT_NE(findLabel(host(), "Exportar configuración"), nullptr) << "the sheet stays open";
}

TEST_F(BackupSectionTest, ExportingWithNothingToExportSaysSo) {
  click(section->exportTile());
  window().settle();
  for (BackupPart part : {BackupPart::centrals, BackupPart::accounts, BackupPart::contacts}) {
    EXPECT_FALSE(check(backup_texts::partLabel(part, 0)).get_sensitive());
  }
  click(check("Códigos de la central (28)"));
  window().settle();
  press("Exportar");
  ASSERT_TRUE(runUntil([&] { return toastText() == "No elegiste nada para exportar"; }, 3000))
      << toastText();
}

TEST_F(BackupSectionTest, ImportSheetRefusesWhatItCannotReadThenRestoresTheFile) {
  const fs::path file = env.home.root() / "copia.json";
  {
    FixedBackupClock clock;
    std::ofstream(file) << BackupCodec::encode(sampleBackup());
  }
  click(section->importTile());
  window().settle();
  auto* sheet = findFirst<JsonImportSheet>(host(), true);
  ASSERT_NE(sheet, nullptr);
  press("Importar");
  EXPECT_EQ(sheet->error().get_text(), "Pegá el JSON o abrí un archivo");
  sheet->field().get_buffer()->set_text(
      R"({"format": "tavrin-connect/backup", "version": 3, "sections": {}})");
  window().settle();
  EXPECT_FALSE(isShown(sheet->error())) << "editing clears the error";
  press("Importar");
  EXPECT_EQ(sheet->error().get_text(), "Versión de archivo no soportada: 3");
  writePng(host(), "backup_import_sheet_refused");

  chooser->path = file.string();
  press("Abrir archivo…");
  ASSERT_TRUE(runUntil(
      [&] {
        // The file's own text (read beside the main loop), not the one typed before.
        return sheet->field().get_buffer()->get_text().find("\"exportedAt\"") !=
               Glib::ustring::npos;
      },
      3000));
  press("Importar");
  ASSERT_TRUE(
      runUntil([&] { return findLabel(host(), "Qué importar del archivo:") != nullptr; }, 3000));
  window().settle();
  EXPECT_TRUE(check("Centrales (2)").get_active());
  EXPECT_TRUE(check("Importar las contraseñas SIP del archivo").get_active());
  EXPECT_NE(findLabel(host(), backup_texts::importPasswordsWarning(false)), nullptr);
  press("Reemplazar todo");
  writePng(host(), "backup_import_dialog");
  press("Importar");
  ASSERT_TRUE(runUntil([&] { return toastText().starts_with("Importado:"); }, 5000)) << toastText();
  EXPECT_EQ(toastText(), "Importado: 2 centrales, 3 cuentas, 3 contactos, 2 códigos.");
  EXPECT_EQ(container.read(accountsProvider).size(), 3u);
  EXPECT_EQ(container.read(featureCodesProvider).size(), 2u) << "replaced, not merged";
}

// Bounds that tell a refusal made at once, and a window that went on
// answering, from what the sheet did before (the whole text parsed and laid
// out: 10 s and more without a turn of the loop), with room for a loaded
// machine: on a quiet one the refusal comes within half a second, most of it
// the 20 MB crossing the X server, and the loop's longest stretch is about
// 200 ms. They are not speed goals (those are the benchmarks').
constexpr int kPasteRefusalMs = 5000;
constexpr gint64 kLongestLoopGapMs = 2000;

// The main loop's longest stretch without a turn, read off a high-priority
// timer that ticks every 5 ms while the loop runs: what the operator feels as
// a window that does not answer.
class BackupLoopGaps {
 public:
  BackupLoopGaps() {
    last_ = g_get_monotonic_time();
    source_ = g_timeout_add_full(G_PRIORITY_HIGH, 5, &BackupLoopGaps::tick, this, nullptr);
  }
  ~BackupLoopGaps() { g_source_remove(source_); }
  gint64 longestMs() const { return longest_ / 1000; }

 private:
  static gboolean tick(gpointer data) {
    auto* self = static_cast<BackupLoopGaps*>(data);
    const gint64 now = g_get_monotonic_time();
    self->longest_ = std::max(self->longest_, now - self->last_);
    self->last_ = now;
    return G_SOURCE_CONTINUE;
  }
  guint source_ = 0;
  gint64 last_ = 0;
  gint64 longest_ = 0;
};

// "Abrir archivo…" of a file larger than any backup is refused, with its
// size, before it is read; a large valid one (a backup with a filler field
// of megabytes on one line) is read and decoded while the window goes on
// answering, is not laid out in the field, and imports.
TEST_F(BackupSectionTest, ALargeFileKeepsTheWindowAnsweringAndAHugeOneIsRefused) {
  const fs::path huge = env.home.root() / "enorme.json";
  std::ofstream(huge) << "";
  fs::resize_file(huge, 60u * 1024 * 1024);
  const fs::path large = env.home.root() / "relleno.json";
  {
    FixedBackupClock clock;
    const std::string file = BackupCodec::encode(sampleBackup());
    std::ofstream(large) << "{\n  \"relleno\": \"" << std::string(6u * 1024 * 1024, 'x')
                         << "\"," << file.substr(1);
  }
  click(section->importTile());
  window().settle();
  auto* sheet = findFirst<JsonImportSheet>(host(), true);
  ASSERT_NE(sheet, nullptr);

  chooser->path = huge.string();
  press("Abrir archivo…");
  ASSERT_TRUE(runUntil([&] { return isShown(sheet->error()); }, 5000));
  EXPECT_EQ(sheet->error().get_text(),
            "No se pudo leer el archivo: es demasiado grande para ser una copia de la "
            "configuración (tiene 60 MB; el máximo es 8 MB)");
  EXPECT_EQ(sheet->field().get_buffer()->get_char_count(), 0);
  writePng(host(), "backup_import_sheet_huge_file");

  BackupLoopGaps gaps;
  chooser->path = large.string();
  press("Abrir archivo…");
  ASSERT_TRUE(runUntil(
      [&] { return isShown(sheet->fileNote()) || sheet->field().get_buffer()->get_char_count(); },
      30000));
  window().settle();
  EXPECT_TRUE(isShown(sheet->fileNote()));
  EXPECT_FALSE(isShown(sheet->error()));
  EXPECT_EQ(sheet->field().get_buffer()->get_char_count(), 0) << "megabytes are not laid out in the field";
  EXPECT_EQ(sheet->fileNote().get_text(),
            "Archivo de 6 MB, largo para mostrarlo acá: \"Importar\" lo toma tal cual.");
  writePng(host(), "backup_import_sheet_large_file");
  // The file kept aside counts as what the field holds: Escape keeps the
  // sheet with it.
  pressKey(sheet->field(), GDK_KEY_Escape);
  window().settle();
  ASSERT_EQ(findFirst<JsonImportSheet>(host(), true), sheet) << "Escape closed the sheet";
  EXPECT_TRUE(isShown(sheet->fileNote()));
  press("Importar");
  ASSERT_TRUE(
      runUntil([&] { return findLabel(host(), "Qué importar del archivo:") != nullptr; }, 30000));
  window().settle();
  EXPECT_LT(gaps.longestMs(), kLongestLoopGapMs) << "the window stopped answering for " << gaps.longestMs()
                                    << " ms while the file was read and decoded";
  EXPECT_TRUE(check("Centrales (2)").get_active());
  press("Importar");
  ASSERT_TRUE(runUntil([&] { return toastText().starts_with("Importado:"); }, 5000)) << toastText();
  EXPECT_EQ(container.read(accountsProvider).size(), 3u);

  // Typed text replaces an opened file's: the note goes, the field is what imports.
  click(section->importTile());
  window().settle();
  sheet = findFirst<JsonImportSheet>(host(), true);
  ASSERT_NE(sheet, nullptr);
  press("Abrir archivo…");
  ASSERT_TRUE(runUntil([&] { return isShown(sheet->fileNote()); }, 30000));
  sheet->field().get_buffer()->set_text("{");
  window().settle();
  EXPECT_FALSE(isShown(sheet->fileNote()));
  press("Importar");
  EXPECT_EQ(sheet->error().get_text(), "El archivo no es JSON válido");
}

TEST_F(BackupSectionTest, PasteTakesTheClipboardsTextOrSaysItIsEmpty) {
  click(section->importTile());
  window().settle();
  auto* sheet = findFirst<JsonImportSheet>(host(), true);
  ASSERT_NE(sheet, nullptr);
  Gtk::Clipboard::get()->set_text("   ");
  press("Pegar");
  ASSERT_TRUE(runUntil([&] { return toastText() == "El portapapeles está vacío"; }, 3000))
      << toastText();
  EXPECT_TRUE(sheet->field().get_buffer()->get_text().empty());

  Gtk::Clipboard::get()->set_text(R"({"format": "tavrin-connect/contacts", "contacts": []})");
  press("Pegar");
  ASSERT_TRUE(runUntil([&] { return !sheet->field().get_buffer()->get_text().empty(); }, 3000));
  press("Importar");
  EXPECT_EQ(sheet->error().get_text(), "El archivo no trae nada para importar");
  EXPECT_NE(findFirst<JsonImportSheet>(host(), true), nullptr) << "the sheet stays open";
}

// The export and import dialogs and sheets at the operator's three window
// sizes: each opened as the operator opens it, showing a control only it
// has, drawn and checked (writePng), then closed without a change.
TEST_F(BackupSectionTest, EveryDialogAndSheetAtTheOperatorsSizes) {
  seedAccount();
  std::string backup;
  {
    FixedBackupClock clock;
    backup = BackupCodec::encode(sampleBackup());
  }
  const auto importSheet = [this] {
    click(section->importTile());
    window().settle();
  };
  const struct {
    const char* picture;
    std::function<void()> open;
    const char* control;  // shown by this layer alone
  } layers[] = {
      {"backup-export-dialog",
       [this] {
         click(section->exportTile());
         window().settle();
       },
       "Incluir las contraseñas SIP"},
      {"backup-export-sheet",
       [this] {
         click(section->exportTile());
         window().settle();
         press("Exportar");
         ASSERT_TRUE(runUntil([&] { return findByName(host(), "Guardar archivo…") != nullptr; }));
         window().settle();
       },
       "Guardar archivo…"},
      {"backup-import-sheet", importSheet, "Abrir archivo…"},
      {"backup-import-sheet-refused",
       [&] {
         importSheet();
         press("Importar");
         ASSERT_NE(findLabel(host(), "Pegá el JSON o abrí un archivo"), nullptr);
       },
       "Pegar"},
      {"backup-import-dialog",
       [&] {
         importSheet();
         auto* sheet = findFirst<JsonImportSheet>(host(), true);
         ASSERT_NE(sheet, nullptr);
         sheet->field().get_buffer()->set_text(backup);
         window().settle();
         press("Importar");
         ASSERT_TRUE(runUntil(
             [&] { return findLabel(host(), "Qué importar del archivo:") != nullptr; }, 3000));
         window().settle();
       },
       "Reemplazar todo"},
  };
  for (const auto& [w, h] : {std::pair{1280, 720}, std::pair{1920, 1080}, std::pair{800, 600}}) {
    const std::string size = std::to_string(w) + "x" + std::to_string(h);
    window().resize(w, h);
    for (const auto& layer : layers) {
      SCOPED_TRACE(std::string(layer.picture) + " at " + size);
      layer.open();
      EXPECT_NE(findByName(host(), layer.control), nullptr) << layer.control;
      writePng(window().window(), std::string(layer.picture) + "-" + size);
      while (auto* open = findFirst<VelkiraModalLayer>(host(), true)) {
        ASSERT_TRUE(VelkiraModal::dismissFrom(open->surface()));
        window().settle();
      }
      settleApp();
    }
  }
  EXPECT_EQ(container.read(accountsProvider).size(), 1u) << "nothing was imported";
}

namespace {

// This process's resident memory in MB, as /proc/self/statm counts it.
long residentMb() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0;
  long resident = 0;
  statm >> pages >> resident;
  return resident * ::sysconf(_SC_PAGESIZE) / (1024 * 1024);
}

// A valid backup that a filler field of fillerBytes on one line makes long.
std::string paddedBackup(std::size_t fillerBytes) {
  FixedBackupClock clock;
  const std::string file = BackupCodec::encode(sampleBackup());
  return "{\n  \"relleno\": \"" + std::string(fillerBytes, 'x') + "\"," + file.substr(1);
}

}  // namespace

// A valid backup of 20 MB on another program's clipboard, pasted with "Pegar" and with
// Ctrl+V over a selection in the field: refused at once with the size and
// the file's limit, the field keeps what it held (the selection too), the
// window goes on answering, nothing is offered for import, and the memory
// comes back, after the refusals and after "Cancelar".
TEST_F(BackupSectionTest, AHugePasteIsRefusedAtOnceAndTheMemoryComesBack) {
  click(section->importTile());
  window().settle();
  auto* sheet = findFirst<JsonImportSheet>(host(), true);
  ASSERT_NE(sheet, nullptr);
  const std::string typed = R"({"format": "tavrin-connect/backup", "version": 3, "sections": {}})";
  sheet->field().get_buffer()->set_text(typed);
  // On the clipboard of another program: the text comes across the X
  // server, as from the operator's editor.
  const fs::path copied = env.home.root() / "copiado.json";
  std::ofstream(copied) << paddedBackup(20u * 1024 * 1024);
  PeerProcess holder({binaryDir() + "/bin/tavrin_clipboard_peer", copied.string()},
                     env.home.root().string(), "clipboard_peer.log");
  ASSERT_TRUE(waitUntil([&] { return holder.output().find("holds") != std::string::npos; }, 10000))
      << holder.output();
  window().settle();
  settleApp();
  const long before = residentMb();
  const std::string refusal =
      "No se pudo pegar: el texto es demasiado grande para ser una copia de la configuración "
      "(tiene 20 MB; el máximo es 8 MB)";

  BackupLoopGaps gaps;
  press("Pegar");
  EXPECT_TRUE(runUntil([&] { return isShown(sheet->error()); }, kPasteRefusalMs));
  EXPECT_EQ(sheet->error().get_text(), refusal);
  EXPECT_EQ(sheet->field().get_buffer()->get_text(), typed);
  EXPECT_FALSE(isShown(sheet->fileNote()));

  // Ctrl+V over the whole text, after an edit that clears the refusal.
  auto buffer = sheet->field().get_buffer();
  buffer->place_cursor(buffer->end());
  typeText(sheet->field(), " ");
  window().settle();
  ASSERT_FALSE(isShown(sheet->error()));
  const std::string edited = typed + " ";
  buffer->select_range(buffer->begin(), buffer->end());
  pressKey(sheet->field(), GDK_KEY_v, GDK_CONTROL_MASK);
  EXPECT_TRUE(runUntil([&] { return isShown(sheet->error()); }, kPasteRefusalMs));
  EXPECT_EQ(sheet->error().get_text(), refusal);
  EXPECT_EQ(buffer->get_text(), edited) << "the selection is not lost to a refused paste";
  EXPECT_LT(gaps.longestMs(), kLongestLoopGapMs) << "the window stopped answering for " << gaps.longestMs()
                                    << " ms on a paste it refuses";
  window().settle();
  writePng(host(), "backup_import_sheet_huge_paste");
  for (const auto& [w, h] : {std::pair{1280, 720}, std::pair{1920, 1080}}) {
    window().resize(w, h);
    window().settle();
    writePng(window().window(),
             "backup-import-sheet-huge-paste-" + std::to_string(w) + "x" + std::to_string(h));
  }

  // The window answers the next event, and what imports is the field's text.
  buffer->place_cursor(buffer->end());
  typeText(sheet->field(), " ");
  EXPECT_EQ(buffer->get_text(), edited + " ");
  press("Importar");
  EXPECT_EQ(sheet->error().get_text(), "Versión de archivo no soportada: 3");
  long now = 0;
  EXPECT_TRUE(runUntil([&] { return (now = residentMb()) <= before + 50; }, 5000))
      << "after the refusals: " << now << " MB, from " << before << " MB";

  press("Cancelar");
  ASSERT_TRUE(runUntil([&] { return findFirst<JsonImportSheet>(host(), true) == nullptr; }, 3000));
  EXPECT_EQ(findLabel(host(), "Qué importar del archivo:"), nullptr) << "nothing is offered";
  EXPECT_TRUE(runUntil([&] { return (now = residentMb()) <= before + 50; }, 5000))
      << "after \"Cancelar\": " << now << " MB, from " << before << " MB";
  holder.stop(3000);
}

// A long paste under the limit (a backup padded to 6 MB on one line) is not
// laid out in the field: it is kept aside, decoded while the window goes on
// answering, said in a note, and imports; at the limit a paste is taken, one
// byte over it is refused.
TEST_F(BackupSectionTest, ALongPasteIsKeptAsideAsALongFileIsAndImports) {
  click(section->importTile());
  window().settle();
  auto* sheet = findFirst<JsonImportSheet>(host(), true);
  ASSERT_NE(sheet, nullptr);
  Gtk::Clipboard::get()->set_text(paddedBackup(6u * 1024 * 1024));
  window().settle();

  BackupLoopGaps gaps;
  press("Pegar");
  ASSERT_TRUE(runUntil([&] { return isShown(sheet->fileNote()); }, 30000));
  window().settle();
  EXPECT_EQ(sheet->fileNote().get_text(),
            "Texto pegado de 6 MB, largo para mostrarlo acá: \"Importar\" lo toma tal cual.");
  EXPECT_EQ(sheet->field().get_buffer()->get_char_count(), 0);
  EXPECT_FALSE(isShown(sheet->error()));
  writePng(host(), "backup_import_sheet_long_paste");
  press("Importar");
  ASSERT_TRUE(
      runUntil([&] { return findLabel(host(), "Qué importar del archivo:") != nullptr; }, 30000));
  EXPECT_LT(gaps.longestMs(), kLongestLoopGapMs) << "the window stopped answering for " << gaps.longestMs()
                                    << " ms while the paste was decoded";
  window().settle();
  press("Importar");
  ASSERT_TRUE(runUntil([&] { return toastText().starts_with("Importado:"); }, 5000)) << toastText();
  EXPECT_EQ(container.read(accountsProvider).size(), 3u);

  // The bound itself, by Ctrl+V: the limit's bytes are taken (a text that is
  // no JSON, refused only on "Importar"), one more is refused at once.
  click(section->importTile());
  window().settle();
  sheet = findFirst<JsonImportSheet>(host(), true);
  ASSERT_NE(sheet, nullptr);
  sheet->field().grab_focus();
  Gtk::Clipboard::get()->set_text(std::string(kMaxBackupFileBytes, 'x'));
  pressKey(sheet->field(), GDK_KEY_v, GDK_CONTROL_MASK);
  ASSERT_TRUE(runUntil([&] { return isShown(sheet->fileNote()); }, 30000));
  EXPECT_FALSE(isShown(sheet->error()));
  Gtk::Clipboard::get()->set_text(std::string(kMaxBackupFileBytes + 1, 'x'));
  pressKey(sheet->field(), GDK_KEY_v, GDK_CONTROL_MASK);
  ASSERT_TRUE(runUntil([&] { return isShown(sheet->error()); }, 3000));
  EXPECT_EQ(sheet->error().get_text(),
            "No se pudo pegar: el texto es demasiado grande para ser una copia de la "
            "configuración (el máximo es 8 MB)");
  EXPECT_TRUE(isShown(sheet->fileNote())) << "the text taken before stays";
  press("Importar");
  EXPECT_EQ(sheet->error().get_text(), "El archivo no es JSON válido");
}
