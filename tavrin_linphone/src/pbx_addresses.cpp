#include "tavrin_linphone/src/pbx_addresses.h"

#include <arpa/inet.h>
#include <gio/gio.h>
#include <netinet/in.h>

#include <functional>
#include <utility>

#include "platform/async/clock.h"

namespace tavrin {

namespace {

// An IPv4 address in digits ("10.0.0.7"), in its canonical text form; empty
// for anything else (a host name).
std::string numericAddress(const std::string& host) {
  in_addr address{};
  if (inet_pton(AF_INET, host.c_str(), &address) != 1) return "";
  char text[INET_ADDRSTRLEN] = {};
  inet_ntop(AF_INET, &address, text, sizeof text);
  return text;
}

// The host of "wss://host:port/path" (or "[v6]:port"), or "" when there is none.
std::string hostOfUrl(const std::string& url) {
  std::string rest = url;
  if (const std::size_t scheme = rest.find("://"); scheme != std::string::npos) {
    rest = rest.substr(scheme + 3);
  }
  rest = rest.substr(0, rest.find_first_of("/?#"));
  if (const std::size_t at = rest.rfind('@'); at != std::string::npos) rest = rest.substr(at + 1);
  if (rest.starts_with('[')) {
    const std::size_t close = rest.find(']');
    return close == std::string::npos ? "" : rest.substr(1, close - 1);
  }
  return rest.substr(0, rest.find(':'));
}

// The SIP service and protocol of a transport's service records.
std::pair<const char*, const char*> serviceOf(SipTransport transport) {
  switch (transport) {
    case SipTransport::tcp:
      return {"sip", "tcp"};
    case SipTransport::tls:
    case SipTransport::wss:
      return {"sips", "tcp"};
    default:
      return {"sip", "udp"};
  }
}

}  // namespace

// What look-ups in flight share with the object: its cancellable, and whether
// the object is still there.
struct PbxAddresses::Lookups {
  PbxAddresses* owner = nullptr;
  GCancellable* cancellable = g_cancellable_new();
  ~Lookups() { g_object_unref(cancellable); }
};

namespace {

using Found = std::function<void(bool ok, std::set<std::string> addresses)>;

struct NameLookup {
  Found done;
};

void nameLookedUp(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<NameLookup> lookup(static_cast<NameLookup*>(data));
  GError* error = nullptr;
  GList* list =
      g_resolver_lookup_by_name_with_flags_finish(G_RESOLVER(source), result, &error);
  std::set<std::string> found;
  for (GList* node = list; node; node = node->next) {
    gchar* text = g_inet_address_to_string(G_INET_ADDRESS(node->data));
    found.insert(text);
    g_free(text);
  }
  if (list) g_resolver_free_addresses(list);
  const bool ok = error == nullptr;
  if (error) g_error_free(error);
  lookup->done(ok, std::move(found));
}

// Looks one name up (IPv4 only); done runs exactly once, on the main context.
void lookUpName(GCancellable* cancellable, const std::string& name, Found done) {
  GResolver* resolver = g_resolver_get_default();
  g_resolver_lookup_by_name_with_flags_async(resolver, name.c_str(),
                                             G_RESOLVER_NAME_LOOKUP_FLAGS_IPV4_ONLY, cancellable,
                                             &nameLookedUp, new NameLookup{std::move(done)});
  g_object_unref(resolver);
}

struct ServiceLookup {
  std::function<void(std::vector<std::string> targets)> done;
};

void serviceLookedUp(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<ServiceLookup> lookup(static_cast<ServiceLookup*>(data));
  GError* error = nullptr;
  GList* list = g_resolver_lookup_service_finish(G_RESOLVER(source), result, &error);
  std::vector<std::string> targets;
  for (GList* node = list; node; node = node->next) {
    targets.emplace_back(g_srv_target_get_hostname(static_cast<GSrvTarget*>(node->data)));
  }
  if (list) g_resolver_free_targets(list);
  if (error) g_error_free(error);
  lookup->done(std::move(targets));
}

// What one resolve waits on: the names still out, what they found, and the
// completion its caller awaits (at the end, or at the wait's end).
struct Resolution {
  int pending = 0;
  bool anyFound = false;
  std::set<std::string> found;
  platform::Completer<void> completer;
  platform::Timer giveUp;
  void finish() {
    if (!completer.isCompleted()) completer.complete();
  }
};

}  // namespace

PbxAddresses::PbxAddresses() : lookups_(std::make_shared<Lookups>()) { lookups_->owner = this; }

PbxAddresses::~PbxAddresses() {
  lookups_->owner = nullptr;
  g_cancellable_cancel(lookups_->cancellable);
}

std::vector<std::string> PbxAddresses::hostsOf(const SipAccount& account) {
  std::vector<std::string> hosts;
  if (!account.domain.empty()) hosts.push_back(account.domain);
  if (account.wsUrl) {
    const std::string host = hostOfUrl(*account.wsUrl);
    if (!host.empty() && host != account.domain) hosts.push_back(host);
  }
  return hosts;
}

platform::Task<void> PbxAddresses::resolve(std::string lineId, SipAccount account, int waitMs) {
  const unsigned generation = ++nextGeneration_;
  lines_[lineId].generation = generation;

  auto resolution = std::make_shared<Resolution>();
  std::vector<std::string> names;
  for (const std::string& host : hostsOf(account)) {
    const std::string digits = numericAddress(host);
    if (digits.empty()) {
      names.push_back(host);
    } else {
      resolution->found.insert(digits);
      resolution->anyFound = true;
    }
  }

  const std::shared_ptr<Lookups> lookups = lookups_;
  auto landDirect = [lookups, lineId, generation, resolution] {
    if (lookups->owner && resolution->anyFound) {
      lookups->owner->land(lineId, generation, false, resolution->found);
    }
    resolution->finish();
  };
  if (names.empty()) {
    landDirect();
    co_return;
  }

  resolution->pending = static_cast<int>(names.size());
  for (const std::string& name : names) {
    lookUpName(lookups->cancellable, name, [resolution, landDirect](bool ok, std::set<std::string> found) {
      if (ok && !found.empty()) {
        resolution->anyFound = true;
        resolution->found.merge(found);
      }
      if (--resolution->pending == 0) landDirect();
    });
  }

  // The domain's service records, as the library may follow them: their
  // targets' addresses are the PBX's too. Not waited for: a domain without
  // them may take a DNS time-out to say so.
  const auto [service, protocol] = serviceOf(account.transport);
  GResolver* resolver = g_resolver_get_default();
  auto* serviceLookup = new ServiceLookup{
      [lookups, lineId, generation](std::vector<std::string> targets) {
        if (!lookups->owner || targets.empty()) return;
        auto all = std::make_shared<std::set<std::string>>();
        auto left = std::make_shared<int>(static_cast<int>(targets.size()));
        for (const std::string& target : targets) {
          const std::string digits = numericAddress(target);
          if (!digits.empty()) {
            all->insert(digits);
            if (--*left == 0) lookups->owner->land(lineId, generation, true, *all);
            continue;
          }
          lookUpName(lookups->cancellable, target,
                     [lookups, lineId, generation, all, left](bool, std::set<std::string> found) {
                       all->merge(found);
                       if (--*left == 0 && lookups->owner && !all->empty()) {
                         lookups->owner->land(lineId, generation, true, *all);
                       }
                     });
        }
      }};
  g_resolver_lookup_service_async(resolver, service, protocol, names.front().c_str(),
                                  lookups->cancellable, &serviceLookedUp, serviceLookup);
  g_object_unref(resolver);

  if (!resolution->completer.isCompleted()) {
    std::weak_ptr<Resolution> weak = resolution;
    resolution->giveUp = platform::Timer::once(waitMs, [weak] {
      if (auto r = weak.lock()) r->finish();
    });
  }
  platform::Task<void> done = resolution->completer.task();
  resolution.reset();
  co_await done;
}

void PbxAddresses::land(const std::string& lineId, unsigned generation, bool fromServices,
                        std::set<std::string> found) {
  auto it = lines_.find(lineId);
  if (it == lines_.end() || it->second.generation != generation) return;
  (fromServices ? it->second.services : it->second.direct) = std::move(found);
  if (changed_) changed_();
}

void PbxAddresses::forget(const std::string& lineId) {
  if (lines_.erase(lineId) != 0 && changed_) changed_();
}

std::vector<std::uint32_t> PbxAddresses::allIPv4() const {
  std::set<std::uint32_t> all;
  for (const auto& [id, line] : lines_) {
    for (const auto* set : {&line.direct, &line.services}) {
      for (const std::string& text : *set) {
        in_addr address{};
        if (inet_pton(AF_INET, text.c_str(), &address) == 1) all.insert(address.s_addr);
      }
    }
  }
  return {all.begin(), all.end()};
}

bool PbxAddresses::trusts(const sockaddr_storage& from) const {
  if (lines_.empty()) return false;
  char text[INET6_ADDRSTRLEN] = {};
  if (from.ss_family == AF_INET) {
    inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in&>(from).sin_addr, text, sizeof text);
  } else if (from.ss_family == AF_INET6) {
    const in6_addr& v6 = reinterpret_cast<const sockaddr_in6&>(from).sin6_addr;
    // An IPv4 sender seen through a dual-stack socket.
    if (IN6_IS_ADDR_V4MAPPED(&v6)) {
      inet_ntop(AF_INET, &v6.s6_addr[12], text, sizeof text);
    } else {
      inet_ntop(AF_INET6, &v6, text, sizeof text);
    }
  } else {
    return false;
  }
  const std::string host = text;
  for (const auto& [id, line] : lines_) {
    if (line.direct.count(host) || line.services.count(host)) return true;
  }
  return false;
}

std::vector<std::string> PbxAddresses::addressesOf(const std::string& lineId) const {
  auto it = lines_.find(lineId);
  if (it == lines_.end()) return {};
  std::set<std::string> all = it->second.direct;
  all.insert(it->second.services.begin(), it->second.services.end());
  return {all.begin(), all.end()};
}

}  // namespace tavrin
