#include "tavrin_linphone/src/server_sound_cards.h"

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "tavrin_linphone/src/server_sound_filters.h"
#include "tavrin_linphone/src/sound_server.h"

namespace tavrin {

// Named, so that its names stay its own in a unity batch.
namespace server_cards {
namespace {

// mediastreamer2's driver name for the sound server's cards, kept so that the
// cards' ids stay what the stored profiles name.
constexpr const char* kDriver = "PulseAudio";

struct CardFunctions {
  decltype(&::ms_snd_card_new_with_name) newCard = nullptr;
  decltype(&::ms_snd_card_manager_add_card) addCard = nullptr;
  decltype(&::ms_snd_card_get_factory) factoryOf = nullptr;
};
CardFunctions functions;

// The devices one card stands for, by the server's names, and its description.
struct CardDevices {
  std::string description;
  std::optional<SoundServerDevice> sink;
  std::optional<SoundServerDevice> source;
  // Which of the devices of its description each one is (0 first), in the
  // server's order: the way back to it if its name has changed.
  std::size_t sinkRank = 0;
  std::size_t sourceRank = 0;
};

CardDevices* devicesOf(MSSndCard* card) {
  return static_cast<CardDevices*>(card->data);
}

std::size_t rankIn(const std::vector<SoundServerDevice>& list, std::size_t at) {
  std::size_t rank = 0;
  for (std::size_t i = 0; i < at; ++i) rank += list[i].description == list[at].description;
  return rank;
}

// The card's device as the server lists it now: by its name, else the one of
// its description at its rank (a device plugged again may come back under
// another name). None when it is not there.
std::optional<std::string> currentName(const std::vector<SoundServerDevice>& now,
                                       const std::optional<SoundServerDevice>& device,
                                       std::size_t rank) {
  if (!device) return std::nullopt;
  for (const SoundServerDevice& d : now) {
    if (d.name == device->name) return d.name;
  }
  std::size_t seen = 0;
  for (const SoundServerDevice& d : now) {
    if (d.description == device->description && seen++ == rank) return d.name;
  }
  return std::nullopt;
}

// One side of a card: the microphone (its reader) or the output (its writer).
struct CardSide {
  std::vector<SoundServerDevice> SoundServerState::*listed;
  std::optional<SoundServerDevice> CardDevices::*device;
  std::size_t CardDevices::*rank;
  MSFilter* (*silent)(MSFactory*);
  MSFilter* (*onServer)(MSFactory*, ServerDeviceOf);
};
const CardSide kCapture{&SoundServerState::sources, &CardDevices::source, &CardDevices::sourceRank,
                        createSilentReader, createServerReader};
const CardSide kPlayback{&SoundServerState::sinks, &CardDevices::sink, &CardDevices::sinkRank,
                         createSilentWriter, createServerWriter};

MSFilter* createOn(MSSndCard* card, const CardSide& side) {
  const CardDevices* devices = devicesOf(card);
  MSFactory* factory = functions.factoryOf(card);
  const std::optional<SoundServerDevice> device = devices->*side.device;
  const std::size_t rank = devices->*side.rank;
  const SoundServerState now = SoundServer::get()->state();
  // A device that has gone is silence: the stream is never handed to
  // whatever the server would pick instead.
  if (!currentName(now.*side.listed, device, rank)) return side.silent(factory);
  // Asked again when the stream is made again on a new connection, where the
  // device may have another name; the card may be gone by then.
  return side.onServer(factory, [listed = side.listed, device, rank] {
    return currentName(SoundServer::get()->state().*listed, device, rank);
  });
}

MSFilter* createReader(MSSndCard* card) {
  return createOn(card, kCapture);
}
MSFilter* createWriter(MSSndCard* card) {
  return createOn(card, kPlayback);
}

void uninit(MSSndCard* card) {
  delete devicesOf(card);
  card->data = nullptr;
}

void detect(MSSndCardManager* manager);

MSSndCardDesc cardDesc = [] {
  MSSndCardDesc desc{};
  desc.driver_type = kDriver;
  desc.detect = detect;
  desc.create_reader = createReader;
  desc.create_writer = createWriter;
  desc.uninit = uninit;
  return desc;
}();

void addCard(MSSndCardManager* manager, CardDevices devices) {
  MSSndCard* card = functions.newCard(&server_cards::cardDesc, devices.description.c_str());
  if (!card) return;
  card->capabilities = (devices.sink ? MS_SND_CARD_CAP_PLAYBACK : 0u) |
                       (devices.source ? MS_SND_CARD_CAP_CAPTURE : 0u);
  card->data = new CardDevices(std::move(devices));
  // mediastreamer2 makes a card with no reference: the manager's is its only one.
  functions.addCard(manager, card);
}

void detect(MSSndCardManager* manager) {
  SoundServer* server = SoundServer::get();
  if (!server) return;
  const SoundServerState now = server->state();
  if (!now.connected) return;
  std::vector<bool> paired(now.sources.size(), false);
  for (std::size_t i = 0; i < now.sinks.size(); ++i) {
    CardDevices devices{now.sinks[i].description, now.sinks[i], std::nullopt, rankIn(now.sinks, i),
                        0};
    for (std::size_t j = 0; j < now.sources.size(); ++j) {
      if (paired[j] || now.sources[j].description != now.sinks[i].description) continue;
      paired[j] = true;
      devices.source = now.sources[j];
      devices.sourceRank = rankIn(now.sources, j);
      break;
    }
    addCard(manager, std::move(devices));
  }
  for (std::size_t j = 0; j < now.sources.size(); ++j) {
    if (paired[j]) continue;
    addCard(manager,
            {now.sources[j].description, std::nullopt, now.sources[j], 0, rankIn(now.sources, j)});
  }
}

}  // namespace
}  // namespace server_cards

void useServerSoundCards(const LinphoneBindings& lp, LinphoneCore* core) {
  if (!SoundServer::get()) {
    lp.ms_snd_card_manager_bypass_soundcard_detection(FALSE);
    return;
  }
  server_cards::functions = {lp.ms_snd_card_new_with_name, lp.ms_snd_card_manager_add_card,
                             lp.ms_snd_card_get_factory};
  setServerFilterFunctions(lp);
  MSFactory* factory = lp.linphone_core_get_ms_factory(core);
  MSSndCardManager* manager = factory ? lp.ms_factory_get_snd_card_manager(factory) : nullptr;
  if (!manager) return;
  // mediastreamer2's own description of the server's cards leaves: its cards
  // go at the next reload and it is never asked to detect again.
  std::vector<MSSndCardDesc*> theirs;
  for (const MSList* node = manager->descs; node; node = node->next) {
    auto* desc = static_cast<MSSndCardDesc*>(node->data);
    if (desc != &server_cards::cardDesc && desc->driver_type &&
        std::strcmp(desc->driver_type, server_cards::kDriver) == 0) {
      theirs.push_back(desc);
    }
  }
  for (MSSndCardDesc* desc : theirs) lp.ms_snd_card_manager_unregister_desc(manager, desc);
  // The core was made with the detection held (EngineCoreHost); with
  // mediastreamer2's description gone, the cards may be detected again.
  lp.ms_snd_card_manager_bypass_soundcard_detection(FALSE);
  lp.ms_snd_card_manager_register_desc(manager, &server_cards::cardDesc);
}

}  // namespace tavrin
