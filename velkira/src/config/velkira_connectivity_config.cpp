/*
 * Converts the connectivity switches from JSON and back, one key per field. Reading passes the
 * matching field of the fallback along with each key, and writing puts out both fields whatever
 * their value, so the output does not show which of them came from a document.
 */
#include "velkira/src/config/velkira_connectivity_config.h"

using namespace velkira_config;

// Takes the fallback by const reference and returns a new value, so the fallback can serve further
// reads unchanged.
VelkiraConnectivityConfig VelkiraConnectivityConfig::fromJson(
    const VelkiraJson& json, const VelkiraConnectivityConfig& fallback) {
  // The defaults set here are overwritten below; a new field that is not read here would keep its
  // header default and ignore the fallback.
  VelkiraConnectivityConfig c;
  // The key must be spelled as in toJson, or a written document would not read back to the same
  // value.
  c.enableBluetoothP2P = readBool(json, {"enableBluetoothP2P"}, fallback.enableBluetoothP2P);
  c.enableRealtimeBroadcast =
      readBool(json, {"enableRealtimeBroadcast"}, fallback.enableRealtimeBroadcast);
  // Reached only when both reads succeed; an exception from either one leaves no half-filled value
  // behind.
  return c;
}

// Writes plain booleans, the type fromJson asks for, so its output can be read again.
VelkiraJson VelkiraConnectivityConfig::toJson() const {
  // Starts from an explicit object, so the result is an object and not a null value.
  VelkiraJson j = VelkiraJson::object();
  j["enableBluetoothP2P"] = enableBluetoothP2P;
  j["enableRealtimeBroadcast"] = enableRealtimeBroadcast;
  return j;
}
