#include "tavrin_linphone/src/server_sound_filters.h"

#include <mediastreamer2/msfilter.h>
#include <mediastreamer2/msticker.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "tavrin_linphone/src/sound_server.h"
#include "tavrin_linphone/src/sound_stream.h"

namespace tavrin {

// Named, so that its names stay its own in a unity batch.
namespace server_filters {
namespace {

// What the filters call of mediastreamer2 and oRTP: plain function pointers,
// set before the first filter exists and never cleared, so a filter running
// on a ticker's thread never reaches an engine object that may be gone.
struct MediaFunctions {
  decltype(&::ms_factory_create_filter_from_desc) createFromDesc = nullptr;
  decltype(&::ms_factory_create_filter) createFilter = nullptr;
  decltype(&::ms_filter_call_method) callMethod = nullptr;
  decltype(&::allocb) allocBlock = nullptr;
  decltype(&::putq) put = nullptr;
  decltype(&::getq) get = nullptr;
  decltype(&::freemsg) freeBlock = nullptr;
};
MediaFunctions functions;

// The most silence one tick makes up for: a ticker that stalled does not
// flood the call with it afterwards.
constexpr std::uint64_t kMostSilenceMs = 100;

struct Pipe {
  SoundStream::Direction direction;
  ServerDeviceOf device;
  int rate = 8000;
  int channels = 1;
  std::unique_ptr<SoundStream> stream;
  // The server's connection the stream was opened on (0: none answered).
  std::uint64_t openedOn = 0;
  // The reader's pace: when it began, and how many frames it has given.
  std::optional<std::uint64_t> startedAt;
  std::uint64_t framesGiven = 0;
  std::vector<std::uint8_t> recorded;
};

Pipe* pipeOf(MSFilter* f) {
  return static_cast<Pipe*>(f->data);
}

void open(Pipe* pipe) {
  pipe->stream.reset();
  pipe->openedOn = SoundServer::get()->connection();
  const std::optional<std::string> device = pipe->device();
  if (!device) return;
  pipe->stream = SoundStream::open(pipe->direction, device, pipe->rate, pipe->channels);
}

// A stream that went with its server (or that none was there for) is opened
// again once another connection is up, and only then: never again on the
// connection that refused or lost it.
void keepOpen(Pipe* pipe) {
  if (pipe->stream && !pipe->stream->over()) return;
  const std::uint64_t now = SoundServer::get()->connection();
  if (now == 0 || now == pipe->openedOn) return;
  open(pipe);
}

void preprocess(MSFilter* f) {
  Pipe* pipe = pipeOf(f);
  open(pipe);
  pipe->startedAt.reset();
  pipe->framesGiven = 0;
}

void postprocess(MSFilter* f) {
  pipeOf(f)->stream.reset();
}

void uninit(MSFilter* f) {
  delete pipeOf(f);
  f->data = nullptr;
}

void putBytes(MSFilter* f, const std::uint8_t* data, std::size_t size) {
  if (size == 0) return;
  mblk_t* block = functions.allocBlock(size, 0);
  if (!block) return;
  if (data) {
    std::memcpy(block->b_wptr, data, size);
  } else {
    std::memset(block->b_wptr, 0, size);
  }
  block->b_wptr += size;
  functions.put(&f->outputs[0]->q, block);
}

void readerProcess(MSFilter* f) {
  Pipe* pipe = pipeOf(f);
  keepOpen(pipe);
  const std::uint64_t now = f->ticker->time;
  if (!pipe->startedAt) pipe->startedAt = now;
  const std::size_t frameBytes = static_cast<std::size_t>(pipe->channels) * 2;
  if (pipe->stream && pipe->stream->ready()) {
    pipe->recorded.clear();
    pipe->stream->read(pipe->recorded);
    putBytes(f, pipe->recorded.data(), pipe->recorded.size());
    pipe->framesGiven += pipe->recorded.size() / frameBytes;
    return;
  }
  // No recording (yet, or any more): silence at the ticker's pace.
  const std::uint64_t due =
      (now - *pipe->startedAt) * static_cast<std::uint64_t>(pipe->rate) / 1000;
  if (due <= pipe->framesGiven) return;
  const std::uint64_t most = kMostSilenceMs * static_cast<std::uint64_t>(pipe->rate) / 1000;
  const std::uint64_t frames = std::min(due - pipe->framesGiven, most);
  pipe->framesGiven = due;
  putBytes(f, nullptr, static_cast<std::size_t>(frames) * frameBytes);
}

void writerProcess(MSFilter* f) {
  Pipe* pipe = pipeOf(f);
  keepOpen(pipe);
  const bool playing = pipe->stream && pipe->stream->ready();
  while (mblk_t* block = functions.get(&f->inputs[0]->q)) {
    for (mblk_t* part = block; playing && part; part = part->b_cont) {
      pipe->stream->write(part->b_rptr, static_cast<std::size_t>(part->b_wptr - part->b_rptr));
    }
    functions.freeBlock(block);
  }
}

int setRate(MSFilter* f, void* arg) {
  pipeOf(f)->rate = *static_cast<int*>(arg);
  return 0;
}
int getRate(MSFilter* f, void* arg) {
  *static_cast<int*>(arg) = pipeOf(f)->rate;
  return 0;
}
int setChannels(MSFilter* f, void* arg) {
  pipeOf(f)->channels = *static_cast<int*>(arg);
  return 0;
}
int getChannels(MSFilter* f, void* arg) {
  *static_cast<int*>(arg) = pipeOf(f)->channels;
  return 0;
}

MSFilterMethod methods[] = {{MS_FILTER_SET_SAMPLE_RATE, setRate},
                            {MS_FILTER_GET_SAMPLE_RATE, getRate},
                            {MS_FILTER_SET_NCHANNELS, setChannels},
                            {MS_FILTER_GET_NCHANNELS, getChannels},
                            {0, nullptr}};

// The reader and the writer differ only in their name, their one pin and
// what they do at each tick.
MSFilterDesc serverFilterDesc(const char* name, const char* text, int ninputs, int noutputs,
                              void (*process)(MSFilter*)) {
  MSFilterDesc desc{};
  desc.id = MS_FILTER_PLUGIN_ID;
  desc.name = name;
  desc.text = text;
  desc.category = MS_FILTER_OTHER;
  desc.ninputs = ninputs;
  desc.noutputs = noutputs;
  desc.preprocess = preprocess;
  desc.process = process;
  desc.postprocess = postprocess;
  desc.uninit = uninit;
  desc.methods = methods;
  return desc;
}

MSFilterDesc readerDesc = serverFilterDesc(
    "TavrinServerRead", "Records from a device of the desktop's sound server", 0, 1, readerProcess);
MSFilterDesc writerDesc = serverFilterDesc(
    "TavrinServerWrite", "Plays to a device of the desktop's sound server", 1, 0, writerProcess);

MSFilter* create(MSFactory* factory, MSFilterDesc* desc, SoundStream::Direction direction,
                 ServerDeviceOf device) {
  if (!functions.createFromDesc || !factory || !device || !SoundServer::get()) return nullptr;
  MSFilter* f = functions.createFromDesc(factory, desc);
  if (!f) return nullptr;
  auto* pipe = new Pipe;
  pipe->direction = direction;
  pipe->device = std::move(device);
  f->data = pipe;
  return f;
}

}  // namespace
}  // namespace server_filters

void setServerFilterFunctions(const LinphoneBindings& lp) {
  server_filters::functions = {lp.ms_factory_create_filter_from_desc,
                               lp.ms_factory_create_filter,
                               lp.ms_filter_call_method,
                               lp.allocb,
                               lp.putq,
                               lp.getq,
                               lp.freemsg};
}

MSFilter* createServerReader(MSFactory* factory, ServerDeviceOf device) {
  return server_filters::create(factory, &server_filters::readerDesc,
                                SoundStream::Direction::record, std::move(device));
}

MSFilter* createServerWriter(MSFactory* factory, ServerDeviceOf device) {
  return server_filters::create(factory, &server_filters::writerDesc,
                                SoundStream::Direction::playback, std::move(device));
}

MSFilter* createSilentReader(MSFactory* factory) {
  if (!server_filters::functions.createFilter || !factory) return nullptr;
  MSFilter* silence = server_filters::functions.createFilter(factory, MS_VOID_SOURCE_ID);
  if (silence) {
    // Without it the void source gives nothing at all, and a call would send no audio.
    bool_t sendSilence = TRUE;
    server_filters::functions.callMethod(silence, MS_VOID_SOURCE_SEND_SILENCE, &sendSilence);
  }
  return silence;
}

MSFilter* createSilentWriter(MSFactory* factory) {
  if (!server_filters::functions.createFilter || !factory) return nullptr;
  return server_filters::functions.createFilter(factory, MS_VOID_SINK_ID);
}

}  // namespace tavrin
