// The audio profiles screen and the profile editor as an operator meets them:
// the global choices, the list with its counts, the editor's controls and
// its waveform after a microphone test; PNGs at 1280×720 and 1920×1080.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <gtkmm.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "src/features/audio/data/audio_settings_notifier.h"
#include "src/features/audio/widgets/audio_profile_editor.h"
#include "src/features/audio/widgets/audio_profile_field.h"
#include "src/features/audio/widgets/audio_profiles_screen.h"
#include "src/features/audio/widgets/cascade_ringtone_field.h"
#include "src/features/autoanswer/data/audio_files_io.h"
#include "tests/support/app_container.h"
#include "tests/support/fake_sip_engine.h"
#include "tests/support/run_loop.h"
#include "tests/support/ui/ui_env.h"
#include "tests/support/ui/ui_find.h"
#include "tests/support/ui/ui_input.h"
#include "tests/support/ui/ui_render.h"
#include "tests/support/ui/ui_window.h"
#include "tests/velkira/storage/storage_test_env.h"
#include "velkira/src/ui/widgets/velkira_icon_view.h"

namespace fs = std::filesystem;

namespace tavrin {
namespace {

using namespace testing_support;

// Two seconds of a voice-like sound at 8 kHz, 16-bit mono.
void writeSpeechWav(const std::string& path) {
  const int n = 16000;
  std::string b = "RIFF____WAVEfmt ";
  auto u32 = [&b](std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
  };
  auto u16 = [&b](unsigned v) {
    b.push_back(static_cast<char>(v & 0xff));
    b.push_back(static_cast<char>((v >> 8) & 0xff));
  };
  u32(16), u16(1), u16(1), u32(8000), u32(16000), u16(2), u16(16);
  b += "data";
  u32(2 * n);
  for (int i = 0; i < n; ++i) {
    const double t = i / 8000.0;
    const double syllables = std::pow(std::fabs(std::sin(t * 7.0)), 2) * (0.5 + 0.5 * std::sin(t));
    u16(static_cast<std::uint16_t>(
        static_cast<std::int16_t>(30000 * syllables * std::sin(t * 2 * M_PI * 220))));
  }
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << b;
}

// The dropdown with that name (its label above it carries the same text).
Gtk::ComboBoxText* combo(Gtk::Widget& root, const std::string& name) {
  for (Gtk::Widget* w : findAllByName(root, name)) {
    if (auto* c = dynamic_cast<Gtk::ComboBoxText*>(w)) return c;
  }
  return nullptr;
}

// The texts of a drop-down's entries, in order (read, not chosen: choosing
// one stores it).
std::vector<std::string> entriesOf(Gtk::ComboBoxText& box) {
  std::vector<std::string> out;
  for (const Gtk::TreeRow& row : box.get_model()->children()) {
    Glib::ustring text;
    row.get_value(0, text);
    out.push_back(text);
  }
  return out;
}

// Chooses the entry showing text, as the operator would from the list.
bool chooseText(Gtk::ComboBoxText& box, const std::string& text) {
  const std::vector<std::string> entries = entriesOf(box);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (entries[i] == text) {
      box.set_active(static_cast<int>(i));
      return true;
    }
  }
  return false;
}

class AudioScreensTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(ensureUi()) << "no display (run under xvfb-run)";
    applyTestTheme();
    useEngine(container, engine);
    engine->devices = {{"pa:mic", "Micrófono de la vincha (USB)", true, false},
                       {"pa:spk", "Parlantes del escritorio", false, true},
                       {"pa:hs", "Auriculares de la vincha (USB)", false, true}};
    engine->ringtones = {"notes_of_the_optimistic.mkv", "oldphone-mono.wav"};
    auto& audio = container.notifier(audioSettingsProvider);
    awaitTask(
        audio.saveProfile({"ap-1", "Vincha", DeviceChoice{"pa:mic", "Micrófono de la vincha (USB)"},
                           DeviceChoice{"pa:hs", "Auriculares de la vincha (USB)"},
                           DeviceChoice{"pa:spk", "Parlantes del escritorio"}}));
    awaitTask(audio.saveProfile(
        {"ap-2", "Recepción", {}, {}, DeviceChoice{"pa:gone", "Timbre viejo (card 4)"}}));
    awaitTask(audio.assign(CascadeLevel::line, "acc-1", "ap-1"));
    awaitTask(audio.assign(CascadeLevel::central, "pbx-1", "ap-1"));
    awaitTask(audio.assign(CascadeLevel::global, std::nullopt, "ap-2"));
    settleApp();
  }
  void TearDown() override {
    settleApp();
    container.dispose();
    settleApp();
  }

  StorageTestEnv env;
  platform::state::Container container;
  std::shared_ptr<FakeSipEngine> engine = std::make_shared<FakeSipEngine>();
};

TEST_F(AudioScreensTest, ProfilesScreenListsTheProfilesAndOpensTheEditor) {
  std::vector<std::string> opened;
  AudioProfilesScreen screen(
      container, [&](std::optional<AudioProfile> p) { opened.push_back(p ? p->id : "nuevo"); });
  EXPECT_EQ(screen.stackTitle(), "Perfiles de audio");
  for (auto [w, h] : {std::pair{1280, 720}, std::pair{1920, 1080}}) {
    UiWindow window(w, h);
    window.show(screen);
    settle(screen);
    ASSERT_NE(findLabel(screen,
                        "Micrófono: Micrófono de la vincha · Salida: Auriculares de la "
                        "vincha · Timbre: Parlantes del escritorio · asignado en 2"),
              nullptr);
    ASSERT_NE(
        findLabel(screen, "Micrófono: del sistema · Salida: del sistema · Timbre: Timbre viejo"),
        nullptr);
    writePng(window.window(), "audio_profiles_" + std::to_string(w) + "x" + std::to_string(h));
    window.window().remove();
  }
  UiWindow window(1280, 720);
  window.show(screen);
  auto* global = combo(screen, "Perfil de audio general");
  ASSERT_NE(global, nullptr);
  EXPECT_EQ(global->get_active_text(), "Recepción");
  ASSERT_TRUE(chooseText(*global, "Automático"));  // "Automático" globally is no value
  settleApp();
  EXPECT_EQ(container.read(audioSettingsProvider).assignment.global(), std::nullopt);

  auto* ringtone = combo(screen, "Timbre general");
  ASSERT_NE(ringtone, nullptr);
  EXPECT_EQ(ringtone->get_active_text(), "Por defecto: Notas optimistas");

  Gtk::Widget* newProfile = findByName(screen, "Nuevo perfil");
  Gtk::Widget* vincha = findByName(screen, "Vincha");
  ASSERT_NE(newProfile, nullptr);
  ASSERT_NE(vincha, nullptr);
  click(*newProfile);
  click(*vincha);
  EXPECT_THAT(opened, testing::ElementsAre("nuevo", "ap-1"));
}

TEST_F(AudioScreensTest, TheProfilesScreenShowsARenameAtOnceInItsEntryAndTheGlobalField) {
  AudioProfilesScreen screen(container, [](std::optional<AudioProfile>) {});
  UiWindow window(1280, 720);
  window.show(screen);
  settle(screen);
  // The global choices are the editors' own fields, with their icons.
  auto* profileField = findFirst<AudioProfileField>(screen);
  auto* ringtoneField = findFirst<CascadeRingtoneField>(screen);
  ASSERT_NE(profileField, nullptr);
  ASSERT_NE(ringtoneField, nullptr);
  EXPECT_NE(findFirst<VelkiraIconView>(*profileField), nullptr);
  EXPECT_NE(findFirst<VelkiraIconView>(*ringtoneField), nullptr);
  EXPECT_NE(findByName(*ringtoneField, "Escuchar"), nullptr);
  auto* global = combo(screen, "Perfil de audio general");
  ASSERT_NE(global, nullptr);
  EXPECT_EQ(&profileField->dropdown(), global);
  EXPECT_EQ(global->get_active_text(), "Recepción");

  // Renamed in the editor's way: the same id, a new name.
  AudioProfile renamed = container.read(audioSettingsProvider).profiles[1];
  renamed.name = "Mostrador";
  awaitTask(container.notifier(audioSettingsProvider).saveProfile(renamed));
  settleApp();
  settle(screen);
  EXPECT_EQ(findByName(screen, "Recepción"), nullptr) << "the old name is gone";
  Gtk::Widget* entry = findByName(screen, "Mostrador");
  ASSERT_NE(entry, nullptr) << "the entry shows the new name";
  EXPECT_NE(findLabel(*entry, "Mostrador"), nullptr);
  EXPECT_EQ(global->get_active_text(), "Mostrador");
  EXPECT_THAT(entriesOf(*global), testing::ElementsAre("Automático", "Vincha", "Mostrador"));
  writePng(window.window(), "audio_profiles_renamed_1280x720");
}

TEST_F(AudioScreensTest, EditorShowsTheTestAndFollowsTheName) {
  int closed = 0;
  AudioProfileEditor editor(container, container.read(audioSettingsProvider).profiles[1],
                            [&] { ++closed; });
  EXPECT_EQ(editor.stackTitle(), "Editar perfil de audio");
  UiWindow window(1280, 720);
  window.show(editor);
  settle(editor);

  auto* ringer = combo(editor, "Timbre");
  ASSERT_NE(ringer, nullptr);
  EXPECT_EQ(ringer->get_active_text(), "Timbre viejo (desconectado)");
  Gtk::Widget* outputTest = findByName(editor, "Grabá primero una prueba con el micrófono");
  ASSERT_NE(outputTest, nullptr);
  EXPECT_FALSE(outputTest->get_sensitive());

  // A test: record, then stop; the recorded file's envelope is drawn.
  engine->micRecordingLength = std::chrono::milliseconds(2000);
  click(*findByName(editor, "Grabar una prueba con este micrófono"));
  settleApp();
  ASSERT_NE(findByName(editor, "Parar la grabación"), nullptr);
  writeSpeechWav(microphoneTestPath());
  click(*findByName(editor, "Parar la grabación"));
  settleApp();
  settle(editor);
  ASSERT_NE(findLabel(editor, "Prueba de 2.0 s: escuchala con ▶ en la salida"), nullptr);
  EXPECT_TRUE(findByName(editor, "Escuchar la prueba por esta salida")->get_sensitive());
  writePng(window.window(), "audio_profile_editor_1280x720");
  window.resize(1920, 1080);
  settle(editor);
  writePng(window.window(), "audio_profile_editor_1920x1080");

  Gtk::Entry* name = nullptr;
  for (Gtk::Widget* w : findAllByName(editor, "Nombre")) {
    if (auto* e = dynamic_cast<Gtk::Entry*>(w)) name = e;
  }
  ASSERT_NE(name, nullptr);
  name->set_text("   ");
  settle(editor);
  EXPECT_FALSE(findByName(editor, "Guardar")->get_sensitive());
  name->set_text(" Recepción 2 ");
  settle(editor);
  click(*findByName(editor, "Guardar"));
  settleApp();
  EXPECT_EQ(closed, 1);
  EXPECT_EQ(container.read(audioSettingsProvider).byId("ap-2").name, "Recepción 2");
}

}  // namespace
}  // namespace tavrin
